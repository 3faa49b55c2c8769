#pragma once
// LevelFileDeriver: fills in, on the JSON of a scene or object template, the values the editor
// would have derived while the designer worked, so files made by hand or by other tools are as
// the game expects them:
//   - each ActionTrigger record's eventType, from the kind of the event its eventName names;
//   - a HollowBox's wall objects (and the floor and ceiling it asks for), placed for its sizes;
//   - each GUIDGenerator's _guid: a fresh id where it is missing, malformed or already taken.
// It edits values in place and leaves every other key, and the order of keys, as it was. Each
// change comes back as a finding, so a checker can run it on a copy and report instead.
//
// Only what the file itself holds is derived: components and overrides written in it. Parts of a
// template that a file places are derived on the template's own file.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tools {

/// One derived value that was missing or stale.
struct FileFinding {
  /// "file: object path: Type.field", as the loader names places.
  std::string where;
  /// What is wrong with the value in the file.
  std::string problem;
  /// What was done about it; empty when nothing can be derived (e.g. an unknown event name).
  std::string fix;
};

class LevelFileDeriver {
 public:
  /// `nextWord` supplies the random words new ids are made of.
  explicit LevelFileDeriver(std::function<std::uint32_t()> nextWord)
      : _nextWord(std::move(nextWord)) {}

  /// Derives on `doc` (read from `file`): a scene ({"objects": [...]}) or an object node. Ids met
  /// in files this deriver has seen before count as taken, so one deriver spans a set of files.
  /// Anything that is not such a document is left alone and reported.
  std::vector<FileFinding> Derive(nlohmann::ordered_json& doc, const std::string& file);

 private:
  struct Walk;
  void DeriveNode(Walk& walk, nlohmann::ordered_json& node, const std::string& refPath,
                  const std::string& objectPath);
  void DeriveEvents(Walk& walk, nlohmann::ordered_json& events, const std::string& where);
  void DeriveGuid(Walk& walk, nlohmann::ordered_json& fields, const std::string& where);
  void DeriveHollowBox(Walk& walk, nlohmann::ordered_json& node, std::size_t componentIndex,
                       const std::string& refPath, const std::string& objectPath);

  std::function<std::uint32_t()> _nextWord;
  /// Ids handed out or kept so far, with where each one lives.
  std::map<std::string, std::string> _guids;
};

}  // namespace Tools
