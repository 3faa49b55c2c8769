#pragma once
// StatsManager: the statistics overlay. From its second frame on it writes, every frame, the
// texts of every statistics reporter (IStats) found then, each followed by a separator line, into
// one text block in the lower right corner. Remote "isStatsEnabled" false removes it at start.
#include <string>
#include <utility>
#include <vector>

#include "core/IStats.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UIText.h"

namespace UI {

class StatsManager : public engine::Component {
 public:
  static constexpr const char* kEnabledKey = "isStatsEnabled";
  /// Written after every reporter's text: a line break, 33 hyphens, a line break.
  static constexpr const char* kSeparator = "\n---------------------------------\n";

  /// The overlay's text block (nullptr before the second frame or once removed).
  engine::UIText* Text() const { return _text.Get(); }

 protected:
  void Start() override;
  void Update() override;

 private:
  engine::Routine Setup();
  void TakeText();
  void GatherStats();
  void Refresh();

  engine::Ref<engine::UIText> _text;
  // The component keeps the reporter alive-checked: a destroyed one is skipped, never called.
  std::vector<std::pair<engine::Ref<engine::Component>, Core::Interfaces::IStats*>> _allStats;
  bool _gathered = false;
  std::string _buffer;
};

}  // namespace UI
