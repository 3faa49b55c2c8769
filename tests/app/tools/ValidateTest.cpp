/*
 * Writes a small content folder and runs the validator over levels built in it, checking the exact
 * findings, the summary lines and the exit status. Most tests start from one level that gives no
 * findings, change a copy of it and write it as JSON, so whatever is reported comes from that
 * change. The hand's reach is looked up in the same folder, through the build list, the main scene
 * and its player, and handed to the check of each file. The later tests go through the whole run
 * and the command line, where strictness decides whether a warning fails.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/tools/Commands.h"
#include "app/tools/Validate.h"
#include "tests/support/ScratchFolder.h"

namespace {

using app::tools::Finding;

// A content folder of its own: a player whose hand reaches x -3 to 3 (bounds 2.5, half width
// 0.5), and the few templates the levels below are made of.
void WriteContent(const testsupport::ScratchFolder& folder) {
  // The search for the hand's reach depends on this list: with no scene in it there is no player
  // to measure.
  folder.Write("build.json", R"({ "scenes": ["scenes/main.json"] })");
  // Flag starts inactive and belongs to the scene, not to a level. The test of level responses
  // uses it as a target outside the level's own tree.
  folder.Write("scenes/main.json", R"({ "name": "Main", "objects": [
    { "name": "Managers" },
    { "name": "Player", "template": "templates/player.json" },
    { "name": "Flag", "active": false } ] })");
  folder.Write("templates/player.json", R"({ "name": "Player", "components": [
    { "type": "BoxCollider", "isTrigger": true, "size": [1, 2, 1] },
    { "type": "PlayerMovement", "minSidewaysXMovementAmount": -2.5,
      "maxSidewaysXMovementAmount": 2.5 } ] })");
  // The box runs from y 0 to 2.6 (center 1.3, half height 1.3), so a gate placed at y 0 just
  // touches the floor and draws no "under the floor" warning.
  folder.Write("templates/gate.json", R"({ "name": "Gate", "layer": 11, "components": [
    { "type": "BoxCollider", "isTrigger": true, "center": [0, 1.3, 0], "size": [2.3, 2.6, 0.5] },
    { "type": "DoorScript" } ] })");
  // Two gates as one copy: their world positions come from the copy's place.
  folder.Write("templates/gate_pair.json", R"({ "name": "Pair", "children": [
    { "name": "Left", "template": "templates/gate.json", "position": [-1.3, 0, 0] },
    { "name": "Right", "template": "templates/gate.json", "position": [1.3, 0, 0] } ] })");
  // The radius of 0.6 at height 0.9 leaves the lowest point at y 0.3. A position given in a level
  // replaces this one, so a level that places a balloon at y 0 sinks it to y -0.6.
  folder.Write("templates/balloon.json", R"({ "name": "Balloon", "position": [0, 0.9, 0],
    "components": [ { "type": "SphereCollider", "isTrigger": true, "radius": 0.6 },
                    { "type": "BalloonPops", "balloonHealth": 5 } ] })");
  folder.Write("templates/pusher_gate.json", R"({ "name": "PusherGate", "components": [
    { "type": "BoxCollider", "isTrigger": true, "center": [0, 1.5, 0], "size": [2, 3, 1] },
    { "type": "FatPusherGate" } ] })");
  // The collider is not a trigger, which is what lets two walls at one spot be reported while two
  // balloons at one spot are not.
  folder.Write("templates/wall.json", R"({ "name": "Wall", "components": [
    { "type": "BoxCollider", "center": [0, 1, 0], "size": [1, 2, 1] } ] })");
  // An arm that swings 2.7 units around its hub: its place on the track is the hub's.
  folder.Write("templates/orbit.json", R"({ "name": "Orbit", "components": [
    { "type": "Rigidbody", "isKinematic": true } ], "children": [
    { "name": "Arm", "position": [1.55, 0.7, 0], "components": [
      { "type": "BoxCollider", "isTrigger": true, "size": [2.3, 0.6, 0.6] } ] } ] })");
  folder.Write("templates/win_zone.json", R"({ "name": "WinZone", "components": [
    { "type": "BoxCollider", "isTrigger": true, "center": [0, 2, 0], "size": [8, 4, 2] },
    { "type": "WinTrigger" } ] })");
  folder.Write("templates/aim_surface.json", R"({ "name": "AimSurface", "layer": 6,
    "components": [ { "type": "BoxCollider", "size": [14, 8, 1], "center": [0, 4, 0] } ] })");
}

// A level that keeps every rule; each case adds to it.
nlohmann::json GoodLevel() {
  // Several places here sit close to a limit on purpose of the rules staying silent. The gates are
  // 2.6 apart, inside the 3 units for partners. The balloon and the orbit stand at x 2.9, just
  // inside the reach of 3, though the orbit's arm has its center at x 4.45. The aim surface lies
  // at z 60, past the win zone at z 50, and still gives no warning. Tests rely on the order of the
  // children: the win zone must stay at index 4.
  return nlohmann::json::parse(R"({ "name": "Level", "children": [
    { "name": "GateL", "template": "templates/gate.json", "position": [-1.3, 0, 10] },
    { "name": "GateR", "template": "templates/gate.json", "position": [1.3, 0, 10] },
    { "name": "Balloon", "template": "templates/balloon.json", "position": [2.9, 0.9, 20] },
    { "name": "Orbit", "template": "templates/orbit.json", "position": [2.9, 0, 30] },
    { "name": "WinZone", "template": "templates/win_zone.json", "position": [0, 0, 50] },
    { "name": "AimSurface", "template": "templates/aim_surface.json", "position": [0, 0, 60] } ] })");
}

// Fixture that gives each test its own freshly written content, since GoogleTest builds a new
// fixture object for every test. A test may therefore overwrite build.json or a template without
// disturbing the next one.
class ValidateTest : public ::testing::Test {
 protected:
  ValidateTest() : folder("ff_validate") { WriteContent(folder); }

  std::string Path(const std::string& relative) const {
    return (folder.path() / relative).string();
  }
  // Returns the full path because findings repeat the file as it was passed in, and the expected
  // lines are built from it. A second call with the same relative path is meant to replace the
  // earlier level. The folder part matters too: under "levels" the level rules apply, under
  // "templates" they do not.
  std::string WriteLevel(const nlohmann::json& level,
                         const std::string& relative = "levels/case.json") {
    // nlohmann::json keeps object keys sorted by name, so the file's fields may stand in another
    // order than in the literal they came from. Arrays keep their order, so children stay where
    // the test put them.
    folder.Write(relative, level.dump(2));
    return Path(relative);
  }
  // Findings as printed lines, in the order the validator gives them. With asLevel set, a template
  // outside a levels folder is held to the level rules as well. The reach is looked up again on
  // each call, so it follows whatever the folder holds at that moment.
  std::vector<std::string> Lines(const std::string& file, bool asLevel = false) {
    std::vector<std::string> lines;
    for (const Finding& f : app::tools::ValidateFile(folder.path(), file, asLevel,
                                                     app::tools::FindTrackReach(folder.path())))
      lines.push_back(f.Line());
    return lines;
  }
  // Runs the whole validation over several files and hands back its exit status, with the two
  // output streams kept apart. The summaries arrive in out; a test can compare them exactly
  // because findings are not mixed in.
  int Run(const std::vector<std::string>& files, bool strict, std::string& out, std::string& err) {
    std::ostringstream o, e;
    const int status = app::tools::RunValidate({folder.path(), files, strict, false}, o, e);
    out = o.str();
    err = e.str();
    return status;
  }

  testsupport::ScratchFolder folder;
};

TEST_F(ValidateTest, TheHandsReachComesFromTheMainScenesPlayer) {
  const auto reach = app::tools::FindTrackReach(folder.path());
  // Stops the test here when there is no reach, since the next lines dereference it.
  ASSERT_TRUE(reach.has_value());
  EXPECT_FLOAT_EQ(reach->minX, -3.0f);
  EXPECT_FLOAT_EQ(reach->maxX, 3.0f);
  folder.Write("build.json", R"({ "scenes": [] })");
  EXPECT_FALSE(app::tools::FindTrackReach(folder.path()).has_value());
}

// Adds a few children to the good level for each case and compares the complete list of findings,
// so an extra, missing or reordered one fails too. An empty list is a case of its own: it proves
// that a rule stays quiet.
TEST_F(ValidateTest, EachLevelRuleNamesTheObjectAndWhatIsWrong) {
  struct Case {
    const char* name;
    const char* add;                    // children added to the good level, as JSON
    std::vector<std::string> expected;  // after "[severity] FILE: "
  };
  // The silent neighbours matter as much as the named objects. The pair at x 4 puts its gates at
  // 2.7 and 5.3, and just the right one is beyond 3. In the row of three, L and R are 5.2 apart
  // and have M as their single partner, so M alone is reported. Added gates stand at z 30 or 40,
  // far from the good level's pair at z 10, so they cannot become partners of it.
  const std::vector<Case> cases = {
      {"a good level", "[]", {}},
      {"balloon without health",
       R"([{ "name": "Empty", "template": "templates/balloon.json", "position": [0, 0.9, 25],
             "override": { "BalloonPops": { "balloonHealth": 0 } } }])",
       {"[error] Level/Empty: BalloonPops.balloonHealth: is 0; a balloon needs a health of 1 or "
        "more"}},
      {"pusher gate without health",
       R"([{ "name": "Broken", "template": "templates/pusher_gate.json", "position": [0, 0, 25],
             "override": { "FatPusherGate": { "health": -5 } } }])",
       {"[error] Level/Broken: FatPusherGate.health: is -5; a pusher gate needs a health of 1 or "
        "more"}},
      {"beyond the left side",
       R"([{ "name": "Far", "template": "templates/balloon.json", "position": [-3.5, 0.9, 25] }])",
       {"[warning] Level/Far: beyond the track's left side (x -3.5; the hand reaches x -3 to 3)"}},
      {"beyond the right side, in a template copy",
       R"([{ "name": "Pair", "template": "templates/gate_pair.json", "position": [4, 0, 30] }])",
       {"[warning] Level/Pair/Right: beyond the track's right side (x 5.3; the hand reaches x -3 "
        "to 3)"}},
      {"under the floor",
       R"([{ "name": "Sunk", "template": "templates/balloon.json", "position": [0, 0, 25] }])",
       {"[warning] Level/Sunk: under the floor (its collider reaches down to y -0.6)"}},
      {"past the win zone",
       R"([{ "name": "Late", "template": "templates/balloon.json", "position": [0, 0.9, 55] }])",
       {"[warning] Level/Late: past the win zone (z 55, the win zone at z 50): the hand stops "
        "before it"}},
      {"two solid objects at one spot",
       R"([{ "name": "Wall1", "template": "templates/wall.json", "position": [0, 0, 40] },
           { "name": "Wall2", "template": "templates/wall.json", "position": [0, 0, 40] }])",
       {"[warning] Level/Wall2: a solid collider at the same spot as Level/Wall1"}},
      {"two triggers at one spot are a designer's choice",
       R"([{ "name": "B1", "template": "templates/balloon.json", "position": [0, 0.9, 40] },
           { "name": "B2", "template": "templates/balloon.json", "position": [0, 0.9, 40] }])",
       {}},
      {"duplicate sibling names",
       R"([{ "name": "Twin", "template": "templates/balloon.json", "position": [-1, 0.9, 40] },
           { "name": "Twin", "template": "templates/balloon.json", "position": [1, 0.9, 40] }])",
       {"[warning] Level: 2 children named 'Twin': a path to 'Twin' finds only the first"}},
      {"a gate on its own",
       R"([{ "name": "Lonely", "template": "templates/gate.json", "position": [0, 0, 30] }])",
       {"[warning] Level/Lonely: a gate with no partner within 3 units: passing it takes no other "
        "gate, so there is no choice"}},
      // Reach is measured between gate positions: 4 apart is too far even though the 2.3 wide
      // colliders come within 1.7 of each other; 2.9 apart is a pair.
      {"gates 4 apart are not a pair",
       R"([{ "name": "A", "template": "templates/gate.json", "position": [-2, 0, 30] },
           { "name": "B", "template": "templates/gate.json", "position": [2, 0, 30] },
           { "name": "C", "template": "templates/gate.json", "position": [-1.45, 0, 40] },
           { "name": "D", "template": "templates/gate.json", "position": [1.45, 0, 40] }])",
       {"[warning] Level/A: a gate with no partner within 3 units: passing it takes no other gate, "
        "so there is no choice",
        "[warning] Level/B: a gate with no partner within 3 units: passing it takes no other gate, "
        "so there is no choice"}},
      {"three gates in a row",
       R"([{ "name": "L", "template": "templates/gate.json", "position": [-2.6, 0, 30] },
           { "name": "M", "template": "templates/gate.json", "position": [0, 0, 30] },
           { "name": "R", "template": "templates/gate.json", "position": [2.6, 0, 30] }])",
       {"[warning] Level/M: a gate with 2 partners within 3 units (L, R): passing it takes them "
        "all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so children added by one case do not leak into the next.
    nlohmann::json level = GoodLevel();
    for (const nlohmann::json& child : nlohmann::json::parse(c.add))
      level["children"].push_back(child);
    const std::string file = WriteLevel(level);
    std::vector<std::string> expected;
    for (const std::string& line : c.expected) {
      // The first space ends the severity tag, and the file path goes in right after it: "[error]
      // Level/Empty: ..." has its space at index 7, giving "[error] ", then the path and ": ",
      // then "Level/Empty: ...".
      const std::size_t space = line.find(' ');
      expected.push_back(line.substr(0, space + 1) + file + ": " + line.substr(space + 1));
    }
    EXPECT_EQ(Lines(file), expected);
  }
}

// The same JSON is judged by where it lies: an error under levels, nothing under templates, and
// one finding again once the caller asks for it to be treated as a level.
TEST_F(ValidateTest, ALevelNeedsAWinZoneATemplateElsewhereDoesNot) {
  nlohmann::json level = GoodLevel();
  level["children"].erase(4);  // the win zone
  const std::string file = WriteLevel(level);
  EXPECT_EQ(Lines(file),
            (std::vector<std::string>{"[error] " + file +
                                      ": Level: no win zone: nothing ends the level (it needs a "
                                      "WinTrigger, as templates/win_zone.json has)"}));
  // Outside a levels folder a template is a piece of a level, unless told otherwise.
  const std::string piece = WriteLevel(level, "templates/piece.json");
  EXPECT_TRUE(Lines(piece).empty());
  EXPECT_EQ(Lines(piece, true).size(), 1u);
}

// A data file is followed to the template it names, and the finding carries that template's
// content-relative path, not the path of the data file that was passed in.
TEST_F(ValidateTest, ALevelDataFileIsCheckedThroughItsTemplate) {
  nlohmann::json level = GoodLevel();
  level["children"].push_back(nlohmann::json::parse(
      R"({ "name": "Lonely", "template": "templates/gate.json", "position": [0, 0, 30] })"));
  WriteLevel(level, "templates/levels/one.json");
  folder.Write("levels/one.json",
               R"({ "type": "LevelData", "levelTemplate": "templates/levels/one.json" })");
  const std::vector<std::string> lines = Lines(Path("levels/one.json"));
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the beginning of the line
  // and leaves the rest of the wording open.
  EXPECT_EQ(lines[0].rfind("[warning] templates/levels/one.json: Level/Lonely: a gate with no "
                           "partner",
                           0),
            0u)
      << lines[0];

  // The levelTemplate of 3 is wrong as well, but an unknown type is the single finding expected:
  // the fields are not reported until the type is one the validator knows.
  folder.Write("levels/bad.json", R"({ "type": "LevelDta", "levelTemplate": 3 })");
  EXPECT_EQ(Lines(Path("levels/bad.json")),
            (std::vector<std::string>{"[error] " + Path("levels/bad.json") +
                                      ": type: 'LevelDta' is not an asset type; did you mean "
                                      "'LevelData'?"}));
  // With a known type both field faults are listed, and hasTutorail is expected before
  // levelTemplate although the text has them the other way round.
  folder.Write("levels/bad.json",
               R"({ "type": "LevelData", "levelTemplate": 3, "hasTutorail": true })");
  EXPECT_EQ(Lines(Path("levels/bad.json")),
            (std::vector<std::string>{
                "[error] " + Path("levels/bad.json") +
                    ": LevelData.hasTutorail: no such field; did you mean 'hasTutorial'?",
                "[error] " + Path("levels/bad.json") +
                    ": LevelData.levelTemplate: expected the path of an asset, got the number 3"}));
}

TEST_F(ValidateTest, ALevelsResponsesMayNameTheGameScenesObjects) {
  // The game places a level beside its scenes, so a call to "/Flag" plays; validate agrees.
  nlohmann::json level = GoodLevel();
  // Flag is inactive in the main scene and absent from the level, yet the target counts as found.
  level["children"].push_back(nlohmann::json::parse(R"({ "name": "Line", "position": [0, 1, 15],
    "components": [
    { "type": "BoxCollider", "isTrigger": true, "size": [6, 2, 0.5] },
    { "type": "OnTrigger", "tags": [{ "value": "Player" }], "triggerEnter": [
      { "target": "/Flag", "component": "SceneObject", "method": "SetActive", "argument": true }
    ] } ] })"));
  EXPECT_EQ(Lines(WriteLevel(level, "levels/wired.json")), std::vector<std::string>{});
  // The last child is the Line object just added, and its component 1 is the OnTrigger after the
  // collider. Changing one letter of the target leaves everything else valid, so the one finding
  // must come from the lookup.
  level["children"].back()["components"][1]["triggerEnter"][0]["target"] = "/Flgg";
  const std::string file = WriteLevel(level, "levels/miswired.json");
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Level/Line: OnTrigger.triggerEnter[0]: no object at '/Flgg'"),
            std::string::npos)
      << lines[0];
}

// Four load faults on three objects must all appear in one pass. The level also has no win zone
// and a gate without a partner, but neither is expected in the list, which shows that the level
// rules were skipped.
TEST_F(ValidateTest, EveryLoadFaultIsListedAndNoRuleRunsOnAFileThatDoesNotLoad) {
  const std::string file = WriteLevel(nlohmann::json::parse(R"({ "name": "Level", "children": [
    { "name": "Gate", "template": "templates/gate.json",
      "override": { "DoorScript": { "upgradeType": "dammage", "upgradeAmount": "lots" } } },
    { "name": "Balloon", "template": "templates/balloon.json",
      "override": { "BalloonPops": { "balloonHelth": 0 } } },
    { "name": "Post", "components": [ { "type": "BoxColider" } ] } ] })"));
  const std::string at = "[error] " + file + ": Level/";
  // The two faults on the gate are expected with upgradeAmount before upgradeType, and the objects
  // follow the order of the children.
  EXPECT_EQ(Lines(file),
            (std::vector<std::string>{
                at + "Gate: override DoorScript.upgradeAmount: expected a whole number, got the "
                     "string \"lots\"",
                at + "Gate: override DoorScript.upgradeType: 'dammage' is not a value of "
                     "NailUpgrades; valid values: damage, range, fireRate",
                at + "Balloon: override BalloonPops.balloonHelth: no such field; did you mean "
                     "'balloonHealth'?",
                at + "Post: BoxColider: unknown component type 'BoxColider'; did you mean "
                     "'BoxCollider'?"}));
}

// Pairs each kind of file with a status and an exact summary. A warning is counted either way, but
// turns "ok" into "FAILED" and 0 into 1 only under strict.
TEST_F(ValidateTest, ErrorsFailWarningsFailOnlyWhenStrict) {
  const std::string good = WriteLevel(GoodLevel(), "levels/good.json");
  nlohmann::json warned = GoodLevel();
  warned["children"].push_back(nlohmann::json::parse(
      R"({ "name": "Late", "template": "templates/balloon.json", "position": [0, 0.9, 55] })"));
  const std::string warning = WriteLevel(warned, "levels/warned.json");
  // Layer 99 is the one error counted for this file.
  const std::string broken =
      WriteLevel(nlohmann::json::parse(R"({ "name": "L", "layer": 99 })"), "templates/broken.json");
  struct Case {
    std::vector<std::string> files;
    bool strict;
    int status;
    std::string summary;
  };
  // The last case puts the broken file first: the good one after it is still checked and reported,
  // and its success does not bring the status back to 0.
  const std::vector<Case> cases = {
      {{good}, false, 0, good + ": ok\n"},
      {{good}, true, 0, good + ": ok\n"},
      {{warning}, false, 0, warning + ": ok, 1 warning\n"},
      {{warning}, true, 1, warning + ": FAILED, 1 warning (--strict)\n"},
      {{broken, good}, false, 1, broken + ": FAILED, 1 error\n" + good + ": ok\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::string out, err;
    EXPECT_EQ(Run(c.files, c.strict, out, err), c.status);
    EXPECT_EQ(out, c.summary);
  }
}

// Checks that the flag on the command line reaches the validation, by running one level with a
// lone gate both without and with it.
TEST_F(ValidateTest, TheCommandLineTakesStrict) {
  nlohmann::json warned = GoodLevel();
  warned["children"].push_back(nlohmann::json::parse(
      R"({ "name": "Lonely", "template": "templates/gate.json", "position": [0, 0, 30] })"));
  const std::string file = WriteLevel(warned);
  for (const bool strict : {false, true}) {
    CLI::App cli;
    // Starts at a value neither outcome uses, so a command that never ran could not pass for a
    // success.
    int status = -1;
    app::tools::AddValidateCommand(cli, status);
    std::vector<std::string> args = {"validate", "--content", folder.path().string(), file};
    // Goes in just after "validate", so that it is read as an option of that command. This has to
    // happen before the list is reversed.
    if (strict) args.insert(args.begin() + 1, "--strict");
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    cli.parse(args);
    // Ends the stdout capture and drops the text; the findings looked for below are on stderr.
    testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, strict ? 1 : 0);
    // The finding still reads "[warning]" in the strict run: strictness changes the status, not
    // the severity shown.
    EXPECT_NE(err.find("[warning] " + file + ": Level/Lonely: a gate with no partner"),
              std::string::npos)
        << err;
  }
}

}  // namespace
