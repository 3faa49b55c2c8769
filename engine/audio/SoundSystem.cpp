/*
 * Keeps a table of sounds, indexed by SoundId, and decides for each request whether it reaches the
 * backend. Load adds an entry and its unpitched clip, and ClipFor adds pitched clips when they are
 * first needed. Play then checks in order that the sound is loaded, its interval has passed and
 * mute is off, picks the pitch and starts the clip. Each path through Play ends in Record. Entries
 * are never removed, so an id stays good for the life of the system.
 */
#include "engine/audio/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// Empty when `name` may name a file of the sounds folder, else why not.
std::string CheckName(std::string_view name) {
  if (name.empty()) return "an empty sound name";
  if (name.size() > SoundSystem::kMaxNameLength) return "a sound name over 64 characters";
  if (!std::all_of(name.begin(), name.end(), IsNameCharacter)) {
    return "bad sound name '" + std::string(name) +
           "' (letters, digits, '_' and '-' only, without the extension)";
  }
  return "";
}

}  // namespace

SoundSystem::SoundSystem(World& world) : _world(world) {
  // Record never lets the list pass this size, so adding to it does not reallocate.
  _plays.reserve(kRecordCapacity);
}

SoundSystem::~SoundSystem() {
  // An attached device must not keep mixing clips of a table that is gone.
  if (_backend != &_silence) {
    _backend->StopAll();
    _backend->UnloadAll();
  }
}

std::filesystem::path SoundSystem::folder() const {
  return _world.Service<AssetStore>().root() / "sounds";
}

void SoundSystem::SetBackend(AudioBackend* backend) {
  if (backend == nullptr) backend = &_silence;
  if (backend == _backend) return;
  _backend->StopAll();
  _backend->UnloadAll();
  _backend = backend;
  for (Sound& sound : _sounds) {
    if (!sound.loaded) continue;
    std::vector<std::pair<int, int>> previous = std::move(sound.clips);
    sound.clips.clear();
    // Walks the saved list because LoadClip appends to sound.clips, and empties it on failure. The
    // old handles are dropped and only the semitone offsets are reused, so pitches prepared
    // earlier are ready on the new backend too.
    for (const std::pair<int, int>& clip : previous) {
      if (!LoadClip(sound, clip.first)) break;
    }
  }
}

SoundId SoundSystem::Load(std::string_view name) {
  for (std::size_t i = 0; i < _sounds.size(); ++i) {
    if (_sounds[i].name == name) return SoundId{static_cast<int>(i)};
  }
  // The index is taken before the entry is added, so it is the new entry's own. A refused name
  // keeps its entry as well: the search above finds it next time, and the error is not written
  // again.
  const SoundId id{static_cast<int>(_sounds.size())};
  Sound& sound = _sounds.emplace_back();
  sound.name = std::string(name);
  if (const std::string fault = CheckName(name); !fault.empty()) {
    Log::Error("SoundSystem: " + fault + "; it stays silent");
    return id;
  }
  sound.path = folder() / (sound.name + ".wav");
  std::error_code ec;
  if (!std::filesystem::is_regular_file(sound.path, ec)) {
    Log::Error("SoundSystem: no sound '" + sound.name + "' (no file " + sound.path.string() +
               "); it stays silent");
    return id;
  }
  // Set before LoadClip, which clears it again if decoding fails.
  sound.loaded = true;
  LoadClip(sound, 0);
  return id;
}

bool SoundSystem::LoadClip(Sound& sound, int semitones) {
  std::string error;
  const int handle = _backend->Load(sound.path, semitones, error);
  if (handle < 0) {
    Log::Error("SoundSystem: cannot load sound '" + sound.name + "' from " + sound.path.string() +
               ": " + error + "; it stays silent");
    // A failure at any pitch silences the whole sound, including clips already made, so later
    // plays stop at the IsLoaded check without trying to decode again.
    sound.loaded = false;
    sound.clips.clear();
    return false;
  }
  sound.clips.emplace_back(semitones, handle);
  return true;
}

int SoundSystem::ClipFor(Sound& sound, int semitones) {
  for (const auto& [offset, handle] : sound.clips) {
    if (offset == semitones) return handle;
  }
  if (!LoadClip(sound, semitones)) return -1;
  return sound.clips.back().second;
}

void SoundSystem::PreparePitch(SoundId id, int semitones) {
  if (!IsLoaded(id)) return;
  ClipFor(_sounds[static_cast<std::size_t>(id.index)],
          std::clamp(semitones, -kMaxSemitones, kMaxSemitones));
}

SoundOutcome SoundSystem::Play(SoundId id, const SoundPlay& play) {
  // NaN or infinity becomes 0 before the clamp, so the backend and the record only get values from
  // 0 to 1.
  const float volume = std::isfinite(play.volume) ? std::clamp(play.volume, 0.0f, 1.0f) : 0.0f;
  if (!IsLoaded(id)) {
    // Refused at load with its line already; an id naming nothing is the caller's fault.
    if (!id.valid() || static_cast<std::size_t>(id.index) >= _sounds.size()) {
      Log::Error("SoundSystem: play of a sound that was never loaded");
    }
    Record(id, SoundOutcome::Silent, 0, volume);
    return SoundOutcome::Silent;
  }
  Sound& sound = _sounds[static_cast<std::size_t>(id.index)];
  const double now = _world.time().unscaledTimeAsDouble();
  // A first play counts as infinitely long after the last one, so no finite minInterval drops it
  // and no finite window puts it in a run.
  const double since =
      sound.playedBefore ? now - sound.lastPlayed : std::numeric_limits<double>::infinity();
  if (since < static_cast<double>(play.minInterval)) {
    Record(id, SoundOutcome::TooSoon, 0, volume);
    return SoundOutcome::TooSoon;
  }
  const PitchRise& rise = play.rise;
  const bool inRun = rise.semitonesPerStep != 0 && since <= static_cast<double>(rise.window);
  // With 2 semitones per step and 3 steps, five quick plays use steps 0, 1, 2, 3, 3 and so sound
  // at 0, 2, 4, 6, 6. Negative steps count as 0.
  const int step = inRun ? std::min(sound.runStep + 1, std::max(rise.steps, 0)) : 0;
  // The same limits as in PreparePitch, so a clip prepared for this offset is the one ClipFor
  // finds.
  const int semitones = std::clamp(step * rise.semitonesPerStep, -kMaxSemitones, kMaxSemitones);
  if (_muted) {
    Record(id, SoundOutcome::Muted, semitones, volume);
    return SoundOutcome::Muted;
  }
  // A muted or too-soon play leaves the run and the rate limit where they were.
  sound.playedBefore = true;
  // Stored before the clip is started, so a play that finds no free voice still counts towards the
  // interval and the run.
  sound.lastPlayed = now;
  sound.runStep = step;
  const int clip = ClipFor(sound, semitones);
  if (clip < 0) {
    Record(id, SoundOutcome::Silent, semitones, volume);
    return SoundOutcome::Silent;
  }
  const SoundOutcome outcome =
      _backend->Play(clip, volume) ? SoundOutcome::Played : SoundOutcome::NoVoice;
  Record(id, outcome, semitones, volume);
  return outcome;
}

std::string_view SoundSystem::NameOf(SoundId id) const {
  if (!id.valid() || static_cast<std::size_t>(id.index) >= _sounds.size()) return {};
  // The view points into the table entry; copy the name if it must outlast a later Load, which may
  // move the entries.
  return _sounds[static_cast<std::size_t>(id.index)].name;
}

bool SoundSystem::IsLoaded(SoundId id) const {
  // The sign is tested first because a negative index would turn into a huge unsigned number in
  // the cast.
  return id.valid() && static_cast<std::size_t>(id.index) < _sounds.size() &&
         _sounds[static_cast<std::size_t>(id.index)].loaded;
}

void SoundSystem::SetMuted(bool muted) {
  _muted = muted;
  if (muted) _backend->StopAll();
}

void SoundSystem::Record(SoundId id, SoundOutcome outcome, int semitones, float volume) {
  // Drop the oldest rather than grow: a long run must not fill memory.
  if (_plays.size() == kRecordCapacity) _plays.erase(_plays.begin());
  _plays.push_back({id, outcome, semitones, volume, _world.time().unscaledTimeAsDouble(),
                    _world.time().frameCount()});
  // Counts on after the list is full: 300 requests leave 256 records and a count of 300.
  ++_requestCount;
}

void SoundSystem::ClearRecord() {
  _plays.clear();
  _requestCount = 0;
}

}  // namespace engine
