/*
 * Builds a level from a file on disk and builds it again when that file, or the level template it
 * names, changes. ReadContents takes a snapshot of the bytes, Build keeps it and places the level
 * from it, and Update takes a new one at intervals to compare. Whether a difference restarts the
 * level at once depends on whether the last build failed or a game has started on it. Restart does
 * not build by itself: it goes through the game's managers, which call back into Build. A failed
 * build puts its error on an overlay that the next good build hides.
 */
#include "app/DesignLevel.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/CappedRead.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "ui/StartUIController.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The error screen: over every other canvas, text in canvas units of the default 1080-wide
// reference, lines short enough to fit it.
constexpr int kOverlaySortingOrder = 1000;
constexpr int kMessageFontSize = 36;
// The message box is 1080 - 120 = 960 units wide, which leaves about 22 units per character.
constexpr std::size_t kMessageLineChars = 42;
constexpr const char* kRetryHint = "Save a fix and it plays; R tries again.";

// `error` may be null for callers that need only the yes or no. Files above the asset store's size
// limit are refused like unreadable ones.
bool ReadBytes(const fs::path& path, std::string& out, std::string* error) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    if (error != nullptr) *error = "is a folder, not a level file";
    return false;
  }
  std::string why;
  if (!engine::ReadCapped(path, engine::AssetStore::kMaxFileBytes, out, why)) {
    if (error != nullptr) *error = why;
    return false;
  }
  return true;
}

// For anything but an object `type` is doc.end(), so arrays and plain values give false without a
// lookup.
bool IsLevelData(const nlohmann::json& doc) {
  const auto type = doc.is_object() ? doc.find("type") : doc.end();
  return type != doc.end() && *type == "LevelData";
}

// Breaks `text` into lines of at most `width` characters, at spaces where it can.
std::string Wrap(const std::string& text, std::size_t width) {
  // `width` must be at least 1, or the inner loop would never shorten the word. `column` counts
  // what is already on the current line.
  std::string out;
  std::size_t column = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\n') {
      out += '\n';
      column = 0;
      ++i;
      continue;
    }
    std::size_t end = text.find_first_of(" \n", i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    // Steps over one space but stays on a newline, which the top of the loop then handles. A
    // second space in a row yields an empty word, so runs of spaces shrink to one.
    i = end < text.size() && text[end] == ' ' ? end + 1 : end;
    while (!word.empty()) {
      // The 1 is the joining space: at width 42, a 6-letter word after 36 characters needs 43 and
      // moves to the next line.
      if (column > 0 && column + 1 + word.size() > width) {
        out += '\n';
        column = 0;
      }
      if (column > 0) {
        out += ' ';
        ++column;
      }
      // Only a word that starts a line can be longer than the room left; 50 characters at width 42
      // are cut into 42 and 8.
      const std::size_t take = std::min(word.size(), width - column);
      out += word.substr(0, take);
      column += take;
      word.erase(0, take);
      if (!word.empty()) {
        out += '\n';
        column = 0;
      }
    }
  }
  return out;
}

}  // namespace

std::string DesignLevel::Label() const {
  // levels/cave.json gives "cave".
  return fs::path(file).stem().string();
}

// Building -----------------------------------------------------------------------------------

DesignLevel::Contents DesignLevel::ReadContents() const {
  // Each early return leaves the remaining fields at their defaults, so two reads of the same
  // broken file compare equal. Nothing is logged here, since this runs at every check; BuildFrom
  // works out the reason when a build needs it.
  Contents contents;
  contents.fileRead = ReadBytes(file, contents.file, nullptr);
  if (!contents.fileRead) return contents;
  // With exceptions turned off, bad JSON comes back as a discarded value. The file's bytes are
  // already stored, so a later edit still shows as a change.
  const nlohmann::json doc = nlohmann::json::parse(contents.file, nullptr, false);
  if (doc.is_discarded() || !IsLevelData(doc)) return contents;
  const auto tmpl = doc.find("levelTemplate");
  if (tmpl == doc.end() || !tmpl->is_string()) return contents;
  std::string error;
  contents.templatePath = engine::AssetStore::NormalizePath(tmpl->get<std::string>(), error);
  if (contents.templatePath.empty()) return contents;
  const fs::path root = world().Service<engine::AssetStore>().root();
  contents.templateRead = ReadBytes(root / contents.templatePath, contents.levelTemplate, nullptr);
  return contents;
}

bool DesignLevel::Build(engine::Transform& parent) {
  _sinceCheck = 0.0f;
  _playedSinceBuild = false;
  _changeAnnounced = false;
  // Kept even if the build then fails: CheckForChange compares against it, so a broken file is not
  // tried again until its bytes differ.
  _built = ReadContents();
  _error.clear();
  if (!BuildFrom(_built, parent, _error)) {
    _failed = true;
    ShowError();
    return false;
  }
  _failed = false;
  HideError();
  engine::Log::Info("Playing the level file " + file);
  return true;
}

// Works from the snapshot, not from a fresh read, so that what is placed is exactly what later
// checks compare against. Each failure sets `error` for the overlay and returns false.
bool DesignLevel::BuildFrom(const Contents& contents, engine::Transform& parent,
                            std::string& error) {
  const std::string where = "--level " + file;
  std::string problem;
  if (!contents.fileRead) {
    ReadBytes(file, problem, &problem);  // read again only for the reason
    error = where + ": " + problem;
    engine::Log::Error(error);
    return false;
  }
  nlohmann::json doc;
  if (!engine::AssetStore::ParseJson(contents.file, file, doc, error)) {
    engine::Log::Error(error);
    return false;
  }
  // `node` is what gets built and `nodeFile` the name it is built under. templateDoc is declared
  // outside the block below because `node` may still point to it afterwards.
  const nlohmann::json* node = &doc;
  std::string nodeFile = file;
  nlohmann::json templateDoc;
  if (IsLevelData(doc)) {
    const auto tmpl = doc.find("levelTemplate");
    if (tmpl == doc.end() || !tmpl->is_string() || tmpl->get<std::string>().empty()) {
      error = file + ": levelTemplate: a LevelData played with --level names its level template";
      engine::Log::Error(error);
      return false;
    }
    // The name is a non-empty string here but gave no usable path, so NormalizePath is run again
    // just for its reason.
    if (contents.templatePath.empty()) {
      engine::AssetStore::NormalizePath(tmpl->get<std::string>(), problem);
      error = file + ": levelTemplate: " + problem;
      engine::Log::Error(error);
      return false;
    }
    if (!contents.templateRead) {
      const fs::path root = world().Service<engine::AssetStore>().root();
      ReadBytes(root / contents.templatePath, problem, &problem);
      error = file + ": levelTemplate: " + contents.templatePath + " " + problem;
      engine::Log::Error(error);
      return false;
    }
    if (!engine::AssetStore::ParseJson(contents.levelTemplate, contents.templatePath, templateDoc,
                                       error)) {
      engine::Log::Error(error);
      return false;
    }
    node = &templateDoc;
    nodeFile = contents.templatePath;
  }
  engine::ObjectBuilder builder(world(), world().Service<engine::AssetStore>());
  if (builder.Build(*node, nodeFile, &parent) == nullptr) {
    error = builder.error();  // the builder has written it to the log
    return false;
  }
  return true;
}

// Every frame ----------------------------------------------------------------------------------

void DesignLevel::Update() {
  if (world().Service<engine::InputSystem>().GetKeyDown(engine::KeyCode::R)) {
    Restart();
    return;
  }
  // Stays set until the next Build, even after the game has ended, so an edit made between games
  // waits for the next start.
  if (const auto* core = Core::Managers::CoreManager::Instance(); core && core->IsGameStarted())
    _playedSinceBuild = true;
  // Unscaled time keeps the checks going while game time is slowed or stopped. At 60 frames a
  // second the file is read about every 15 frames.
  _sinceCheck += time().unscaledDeltaTime();
  if (_sinceCheck < kCheckSeconds) return;
  _sinceCheck = 0.0f;
  CheckForChange();
}

void DesignLevel::CheckForChange() {
  // Undoing an edit before the next start makes the snapshots equal again, and nothing happens.
  if (ReadContents() == _built) return;
  // With a failed build or no game yet, there is no play to interrupt. Otherwise the change is
  // announced once per build and left for the next start.
  if (_failed || !_playedSinceBuild) {
    engine::Log::Info(file + " changed on disk: playing it anew");
    Restart();
  } else if (!_changeAnnounced) {
    engine::Log::Info(file + " changed on disk: it plays from the next start (R: now)");
    _changeAnnounced = true;
  }
}

void DesignLevel::Restart() {
  // The start panel shows again for the new build; waiting for a tap, it is showing already, and
  // showing twice would start two games from one tap.
  if (auto* start = world().FindFirstObjectByType<UI::StartUIController>();
      start != nullptr && start->IsActive()) {
    start->Deactivate();
  }
  if (auto* core = Core::Managers::CoreManager::Instance()) {
    // A running game is ended before the reload, so it is closed as lost and not left open across
    // the new build.
    if (core->IsGameStarted()) core->LostGame();
    core->ReloadLevel();  // as the Retry button does: the level manager builds the file again
  } else if (auto* levels = ::Managers::LevelManager::Instance()) {
    levels->LoadLevel(0);
  }
}

// The error screen ---------------------------------------------------------------------------

void DesignLevel::ShowError() {
  // The overlay is made on the first failure and then reused; later failures only replace the text
  // and show it again.
  if (!_overlay) {
    engine::SceneObject& overlay = world().CreateObject("DesignLevelError", &transform());
    overlay.AddComponentWith<engine::Canvas>(
        [](engine::Canvas& c) { c.sortingOrder = kOverlaySortingOrder; });
    // The shade takes the touches: nothing under it can be started while the file is broken.
    world()
        .CreateObject("Shade", &overlay.transform())
        .AddComponentWith<engine::UIImage>([](engine::UIImage& image) {
          image.color = {0.08f, 0.08f, 0.1f, 0.92f};
        });
    engine::SceneObject& message = world().CreateObject("Message", &overlay.transform());
    // The anchors span the whole parent, and the negative sizeDelta takes 120 units off the width
    // and 320 off the height as margins.
    message.AddComponentWith<engine::UIRect>([](engine::UIRect& rect) {
      rect.anchorMin = {0.0f, 0.0f};
      rect.anchorMax = {1.0f, 1.0f};
      rect.sizeDelta = {-120.0f, -320.0f};
    });
    message.AddComponentWith<engine::UIText>([](engine::UIText& text) {
      text.fontSize = kMessageFontSize;
      text.color = {1.0f, 0.82f, 0.78f, 1.0f};
      text.alignment = engine::TextAlignment::MiddleLeft;
      text.raycastTarget = false;
    });
    _overlay = &overlay;
    _message = &message;
  }
  if (auto* text = _message ? _message->GetComponent<engine::UIText>() : nullptr) {
    // Wrap starts a new count at each newline, so the blank lines between title, error and hint
    // survive.
    text->SetText(Wrap(
        "Cannot play " + fs::path(file).filename().string() + "\n\n" + _error + "\n\n" + kRetryHint,
        kMessageLineChars));
  }
  _overlay->SetActive(true);
}

void DesignLevel::HideError() {
  // There is no overlay until a build has failed, so a first good build has nothing to hide.
  if (_overlay) _overlay->SetActive(false);
}

}  // namespace app
