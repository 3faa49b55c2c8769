// Where the game finds its content: what was asked for wins and is never second-guessed; else
// the first guess that is a content folder.
#include "app/ContentFolder.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Builds small folders under one scratch folder. The two helpers differ in whether build.json is
// there, which is what decides if a folder counts as content.
class ContentFolderTest : public ::testing::Test {
 protected:
  fs::path Content(const std::string& name) {
    scratch.Write(name + "/build.json", "{ \"scenes\": [] }");
    return scratch.path() / name;
  }
  // The folder does exist, so a refusal comes from the absent build.json and not from an absent
  // folder.
  fs::path NotContent(const std::string& name) {
    scratch.Write(name + "/readme.txt", "no build.json here");
    return scratch.path() / name;
  }

  testsupport::ScratchFolder scratch{"content_folder"};
};

TEST_F(ContentFolderTest, TheFolderAskedForWinsOverEveryGuess) {
  app::ContentLookup lookup{Content("asked"), "--content", {Content("installed")}};
  std::string error;
  EXPECT_EQ(app::FindContentFolder(lookup, error), scratch.path() / "asked");
}

TEST_F(ContentFolderTest, AFolderAskedForThatIsNotContentIsAnErrorNotAGuess) {
  // A good guess is offered on purpose: falling back to it would hide the mistyped path.
  app::ContentLookup lookup{NotContent("typo"), "FINGERFIRE_CONTENT", {Content("installed")}};
  std::string error;
  EXPECT_FALSE(app::FindContentFolder(lookup, error));
  EXPECT_EQ(error, "FINGERFIRE_CONTENT " + (scratch.path() / "typo").string() +
                       ": not a content folder (it has no build.json)");
}

TEST_F(ContentFolderTest, TheFirstGuessThatIsContentIsTaken) {
  // Nothing is asked for, so the guesses are tried in order: "installed" is passed over, "build"
  // is taken, and "src" is not reached although it would do.
  app::ContentLookup lookup{{}, {}, {NotContent("installed"), Content("build"), Content("src")}};
  std::string error;
  EXPECT_EQ(app::FindContentFolder(lookup, error), scratch.path() / "build");
}

TEST_F(ContentFolderTest, NoContentAnywhereNamesEveryPlaceLookedAndHowToNameOne) {
  // One guess exists without build.json and the other does not exist at all; the message must list
  // both.
  app::ContentLookup lookup{{}, {}, {NotContent("a"), scratch.path() / "missing"}};
  std::string error;
  EXPECT_FALSE(app::FindContentFolder(lookup, error));
  EXPECT_NE(error.find((scratch.path() / "a").string()), std::string::npos) << error;
  EXPECT_NE(error.find((scratch.path() / "missing").string()), std::string::npos) << error;
  EXPECT_NE(error.find("--content DIR or FINGERFIRE_CONTENT"), std::string::npos) << error;
}

TEST_F(ContentFolderTest, TheProgramLooksNextToItselfAfterTheOptionAndTheVariable) {
  const fs::path variable = Content("variable");
  // The environment belongs to the whole process, so the variable is set only around the two
  // lookups that need it and removed before the bare one.
  setenv(app::kContentVariable, variable.c_str(), 1);
  const app::ContentLookup withVariable = app::DefaultContentLookup("");
  const app::ContentLookup withOption = app::DefaultContentLookup("/given");
  unsetenv(app::kContentVariable);
  const app::ContentLookup bare = app::DefaultContentLookup("");

  // This lookup was made while the variable was still set, so it shows the option winning over it.
  EXPECT_EQ(withOption.asked, "/given");
  EXPECT_EQ(withOption.askedBy, "--content");
  EXPECT_EQ(withVariable.asked, variable);
  EXPECT_EQ(withVariable.askedBy, app::kContentVariable);
  EXPECT_TRUE(bare.asked.empty());
  // Installed layout first, then the build tree's, both from this program's own folder (the
  // tests' folder sits beside the game's in the build tree, so the same way leads to the
  // checkout's content).
  const fs::path here = app::ExecutablePath().parent_path();
  const fs::path checkout = fs::path(FINGERFIRE_TEST_CHECKOUT);
  // Fatal, because the lines below index the first two guesses.
  ASSERT_GE(bare.guesses.size(), 2u);
  // Compared as text, since an installed folder need not exist on the test machine.
  EXPECT_EQ(bare.guesses[0], (here / "../share/fingerfire/content").lexically_normal());
  std::error_code ec;
  // Asks whether both paths lead to the same folder on disk, however they are spelled. With ec a
  // missing path gives false, and so a failed check, instead of an exception.
  EXPECT_TRUE(fs::equivalent(bare.guesses[1], checkout / "content", ec)) << bare.guesses[1];
}

}  // namespace
