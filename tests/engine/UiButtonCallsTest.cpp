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
  std::vector<std::string> calls;
  void Open() { calls.push_back("Open"); }
  void Close() { calls.push_back("Close"); }
  void Lock() { calls.push_back("Lock"); }
};

// A panel whose button opens the door on the panel, then closes the one on its own object.
constexpr const char* kPanel = R"({
  "name": "Canvas",
  "components": [ { "type": "Canvas" }, { "type": "Door" } ],
  "children": [ {
    "name": "Button",
    "components": [
      { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1] },
      { "type": "Door" },
      { "type": "UIButton", "calls": [
          { "target": ".", "component": "Door", "method": "Open" },
          { "component": "Door", "method": "Close" } ] } ] } ]
})";

class UiButtonCalls : public ::testing::Test {
 protected:
  UiButtonCalls() {
    RegisterUiTypes(Registry::Get());
    Registry::Get()
        .AddComponent<Door>("Door")
        .Method("Open", &Door::Open)
        .Method("Close", &Door::Close);
    world.settings().screenWidth = 540;
    world.settings().screenHeight = 960;
  }
  SceneObject* Build(const nlohmann::json& node) {
    ObjectBuilder builder(world, world.Service<AssetStore>());
    return builder.Build(node, "scenes/panel.json", nullptr);
  }
  static Door& DoorOf(SceneObject& object) { return *object.GetComponent<Door>(); }

  World world;
};

TEST_F(UiButtonCalls, ATapCallsTheNamedMethodsInOrder) {
  SceneObject* root = Build(nlohmann::json::parse(kPanel));
  ASSERT_NE(root, nullptr);
  SceneObject& button = root->transform().Find("Button")->sceneObject();

  world.Service<UISystem>().PointerDown({270, 480});
  world.Service<UISystem>().PointerUp({270, 480});
  EXPECT_EQ(DoorOf(*root).calls, (std::vector<std::string>{"Open"}));
  EXPECT_EQ(DoorOf(button).calls, (std::vector<std::string>{"Close"}));

  // The call list is a field like any other: it writes back as it was read.
  const TypeInfo* type = Registry::Get().Find<UIButton>();
  ASSERT_NE(type, nullptr);
  const nlohmann::json written = WriteFields(*type, button.GetComponent<UIButton>())["calls"];
  EXPECT_EQ(written[0]["target"], "Canvas");
  EXPECT_EQ(written[0]["method"], "Open");
  EXPECT_TRUE(written[1]["target"].is_null());
}

TEST_F(UiButtonCalls, ACallWhoseComponentIsGoneIsSkipped) {
  SceneObject* root = Build(nlohmann::json::parse(kPanel));
  ASSERT_NE(root, nullptr);
  SceneObject& button = root->transform().Find("Button")->sceneObject();
  world.DestroyNow(*root->GetComponent<Door>());

  LogCapture log;
  EXPECT_TRUE(button.GetComponent<UIButton>()->Click());
  EXPECT_EQ(DoorOf(button).calls, (std::vector<std::string>{"Close"}));
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(UiButtonCalls, AnUnknownNameBindsNothingAndSaysWhere) {
  struct Case {
    nlohmann::json call;
    std::string line;
  };
  const std::string where = "Canvas/Button: UIButton.calls[1]: ";
  const std::string unbound = "; the button's calls are not bound";
  const std::vector<Case> cases = {
      {{{"component", "Gate"}, {"method", "Open"}}, where + "no component type 'Gate'" + unbound},
      {{{"component", "UIButton"}, {"method", "Click"}},
       where + "UIButton has no method 'Click' that files may call" + unbound},
      {{{"component", "Door"}, {"method", "Lock"}},
       where + "Door has no method 'Lock' that files may call" + unbound},
      {{{"target", "."}, {"component", "UIButtonCall"}, {"method", "Open"}},
       where + "no component type 'UIButtonCall'" + unbound},
      {{{"component", "UIRect"}, {"method", "Open"}},
       where + "UIRect has no method 'Open' that files may call" + unbound},
  };
  for (const Case& c : cases) {
    nlohmann::json panel = nlohmann::json::parse(kPanel);
    // The first call is fine; the bad second one must keep it unbound too.
    panel["children"][0]["components"][2]["calls"][1] = c.call;
    LogCapture log;
    SceneObject* root = Build(panel);
    ASSERT_NE(root, nullptr) << c.line;
    auto* button = root->transform().Find("Button")->sceneObject().GetComponent<UIButton>();
    EXPECT_EQ(button->onClick.listenerCount(), 0u) << c.line;
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line)) << c.line;
    EXPECT_EQ(log.Count(), 1u) << c.line;
    world.DestroyNow(*root);
  }
}

TEST_F(UiButtonCalls, ATargetWithoutTheComponentBindsNothing) {
  nlohmann::json panel = nlohmann::json::parse(kPanel);
  panel["children"][0]["components"].erase(1);  // the button's own Door
  LogCapture log;
  SceneObject* root = Build(panel);
  ASSERT_NE(root, nullptr);
  auto* button = root->transform().Find("Button")->sceneObject().GetComponent<UIButton>();
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Canvas/Button: UIButton.calls[1]: object 'Canvas/Button' "
                      "has no Door; the button's calls are not bound"));
  EXPECT_EQ(log.Count(), 1u);
  button->Click();
  EXPECT_TRUE(DoorOf(*root).calls.empty());
}

}  // namespace
}  // namespace engine
