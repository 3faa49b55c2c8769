/*
 * Checks that a UIButton loaded from JSON calls the component methods its file names. Build turns
 * a panel into objects, a tap or a direct Click runs the calls, and each Door records what reached
 * it. A call that cannot be resolved at load makes Build return null with one logged error, while
 * a target lost later is passed over silently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UiTypes.h"

namespace engine {
namespace {

// A component with two methods a file may call, and one it may not.
struct Door : Component {
  // Each Door keeps its own list, which shows which of the two was reached.
  std::vector<std::string> calls;
  void Open() { calls.push_back("Open"); }
  void Close() { calls.push_back("Close"); }
  void Lock() { calls.push_back("Lock"); }
};

// A panel whose button opens the door on the panel (its parent), then closes the one on its own
// object (a call without a target).
constexpr const char* kPanel = R"({
  "name": "Canvas",
  "components": [ { "type": "Canvas" }, { "type": "Door" } ],
  "children": [ {
    "name": "Button",
    "components": [
      { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1] },
      { "type": "Door" },
      { "type": "UIButton", "calls": [
          { "target": "..", "component": "Door", "method": "Open" },
          { "component": "Door", "method": "Close" } ] } ] } ]
})";

class UiButtonCalls : public ::testing::Test {
 protected:
  UiButtonCalls() {
    // The fixture is constructed anew for each test, so these registrations are repeated. Lock is
    // left out on purpose below: a test expects files to be refused when they name it.
    RegisterUiTypes(Registry::Get());
    Registry::Get()
        .AddComponent<Door>("Door")
        .Method("Open", &Door::Open)
        .Method("Close", &Door::Close);
    world.settings().screenWidth = 540;
    world.settings().screenHeight = 960;
  }
  // Returns null when the panel is refused. The path given here is the one that starts the
  // expected error lines.
  SceneObject* Build(const nlohmann::json& node) {
    ObjectBuilder builder(world, world.Service<AssetStore>());
    return builder.Build(node, "scenes/panel.json", nullptr);
  }
  // The object must have a Door, as the result is dereferenced without a check.
  static Door& DoorOf(SceneObject& object) { return *object.GetComponent<Door>(); }

  World world;
};

TEST_F(UiButtonCalls, ATapCallsTheNamedMethodsInOrder) {
  SceneObject* root = Build(nlohmann::json::parse(kPanel));
  ASSERT_NE(root, nullptr);
  SceneObject& button = root->transform().Find("Button")->sceneObject();

  // The middle of the 540 by 960 screen. The button's anchors run from 0 to 1 on both axes, so it
  // spans its parent and the point lies on it.
  world.Service<UISystem>().PointerDown({270, 480});
  world.Service<UISystem>().PointerUp({270, 480});
  EXPECT_EQ(DoorOf(*root).calls, (std::vector<std::string>{"Open"}));
  EXPECT_EQ(DoorOf(button).calls, (std::vector<std::string>{"Close"}));

  // The call list is a field like any other: it writes back as it was read.
  const TypeInfo* type = Registry::Get().Find<UIButton>();
  ASSERT_NE(type, nullptr);
  const nlohmann::json written = WriteFields(*type, button.GetComponent<UIButton>())["calls"];
  EXPECT_EQ(written, nlohmann::json::parse(kPanel)["children"][0]["components"][2]["calls"]);
}

TEST_F(UiButtonCalls, ACallWhoseComponentIsGoneIsSkipped) {
  SceneObject* root = Build(nlohmann::json::parse(kPanel));
  ASSERT_NE(root, nullptr);
  SceneObject& button = root->transform().Find("Button")->sceneObject();
  // The door is removed only after Build has accepted the panel, so the call loses its target at
  // run time and not at load.
  world.DestroyNow(*root->GetComponent<Door>());

  LogCapture log;
  // Click still returns true, and the second call runs although the first had nothing to reach.
  EXPECT_TRUE(button.GetComponent<UIButton>()->Click());
  EXPECT_EQ(DoorOf(button).calls, (std::vector<std::string>{"Close"}));
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(UiButtonCalls, ABadCallRefusesThePanelAndSaysWhere) {
  struct Case {
    nlohmann::json call;
    std::string line;
  };
  // Index 1 counts from zero and means the second call, the one each case replaces.
  const std::string where = "scenes/panel.json: Canvas/Button: UIButton.calls[1]: ";
  // In the last case the Canvas node lists no UIRect, yet the method is what the error names: that
  // complaint comes before one about a component lacking on the target.
  const std::vector<Case> cases = {
      {{{"component", "Gate"}, {"method", "Open"}}, where + "no component type 'Gate'"},
      {{{"component", "UIButton"}, {"method", "Click"}},
       where + "UIButton has no method 'Click' that files may call"},
      {{{"component", "Door"}, {"method", "Lock"}},
       where + "Door has no method 'Lock' that files may call"},
      {{{"target", "Label"}, {"component", "Door"}, {"method", "Open"}},
       where + "no object at 'Label'"},
      {{{"target", "/Canvas"}, {"component", "UIRect"}, {"method", "Open"}},
       where + "UIRect has no method 'Open' that files may call"},
  };
  for (const Case& c : cases) {
    // Parsed afresh so that no case inherits the bad call of the one before.
    nlohmann::json panel = nlohmann::json::parse(kPanel);
    // The first call is fine; the bad second one refuses the whole file.
    panel["children"][0]["components"][2]["calls"][1] = c.call;
    LogCapture log;
    EXPECT_EQ(Build(panel), nullptr) << c.line;
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line)) << c.line;
    EXPECT_EQ(log.Count(), 1u) << c.line;
    // A refused panel leaves no half-built objects in the world, even without a Step.
    EXPECT_EQ(world.FindObject("Canvas"), nullptr) << c.line;
  }
}

TEST_F(UiButtonCalls, ATargetWithoutTheComponentRefusesThePanel) {
  nlohmann::json panel = nlohmann::json::parse(kPanel);
  // The first call still finds the Door on the parent. The second has no target and so looks on
  // the button itself, where none is left.
  panel["children"][0]["components"].erase(1);  // the button's own Door
  LogCapture log;
  EXPECT_EQ(Build(panel), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "scenes/panel.json: Canvas/Button: UIButton.calls[1]: object "
                      "'Canvas/Button' has no Door"));
  EXPECT_EQ(log.Count(), 1u);
}

}  // namespace
}  // namespace engine
