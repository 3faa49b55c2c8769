# Shortcuts for the scripts the README names.
.PHONY: play test asan format clean

play:
	bash scripts/play.sh $(ARGS)

test:
	bash scripts/test.sh

asan:
	PRESET=asan bash scripts/test.sh

format:
	cmake --build --preset default --target format

clean:
	rm -rf build
