/*
 * Offers the loader one component whose fields span scalars, text, glm values, an enum, lists and
 * object references, each bound to the name a document uses for it. RegisterFuzzTypes enters the
 * types in the shared registry, so it runs once, before a document is built.
 */
#pragma once
// Types the fuzz targets register so that inputs reach every kind of field codec.
#include <string>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace fuzz {

enum class Mood { Calm, Angry };

struct Point {
  int x = 0;
  float y = 0;
  static void RegisterFields(engine::TypeBuilder<Point>& t) {
    t.Field("x", &Point::x).Field("y", &Point::y);
  }
};

struct Sample : engine::Component {
  bool flag = false;
  int count = 0;
  float speed = 1;
  std::string text;
  glm::vec3 offset{0};
  glm::vec4 colour{1};
  // glm's quaternion constructor takes w first, so this is the identity rotation.
  glm::quat turn{1, 0, 0, 0};
  Mood mood = Mood::Calm;
  std::vector<Point> points;
  std::vector<std::string> words;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<Sample> other;
  static void RegisterFields(engine::TypeBuilder<Sample>& t) {
    t.Field("flag", &Sample::flag)
        .Field("count", &Sample::count)
        .Field("speed", &Sample::speed)
        .Field("text", &Sample::text)
        .Field("offset", &Sample::offset)
        .Field("colour", &Sample::colour)
        .Field("turn", &Sample::turn)
        .Field("mood", &Sample::mood)
        .Field("points", &Sample::points)
        .Field("words", &Sample::words)
        .Field("target", &Sample::target)
        .Field("other", &Sample::other);
  }
};

inline void RegisterFuzzTypes() {
  auto& registry = engine::Registry::Get();
  // The names stand in the enumerators' order, Calm 0 and Angry 1; keep both lists in step.
  registry.AddEnum<Mood>("Mood", {"Calm", "Angry"});
  registry.AddRecord<Point>("Point");
  registry.AddComponent<Sample>("Sample");
}

}  // namespace fuzz
