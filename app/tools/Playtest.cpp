/*
 * Plays levels headless with bots of graded skill and turns the outcomes into tables. Population
 * builds the bots, then RunPlaytest forks worker processes that call PlayGame for each level and
 * bot pair and send every GameResult back through a pipe as one line of text. Inside a game,
 * listeners on the event hub fill a shared GameWatch, which PlayGame reads once its stepping loop
 * ends. Game indices tie it together: index g means level g / botCount and bot g % botCount, in
 * workers and parent alike. Summarize, PrintTable and WriteCsv then work on the collected results,
 * matching each to its bot by index.
 */
#include "app/tools/Playtest.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "app/HeadlessLoop.h"
#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/render/CpuCount.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "gameplay/level/WinTrigger.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerMovement.h"
#include "tools/DebugDraw.h"

namespace app::tools {
namespace {

namespace fs = std::filesystem;
using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

constexpr int kMainSceneBuildIndex = 1;
// Shipped levels take under a minute; a game still running after three has a bot stuck on it.
constexpr int kGameFrameLimit = 60 * 180;

// The bots' ends of their ranges: the weakest reacts in 0.6 s and the best in 0.1 s.
constexpr float kSlowestReaction = 0.6f;
constexpr float kFastestReaction = 0.1f;
constexpr float kMostNoise = 0.25f;      // world units; the track is about 5 wide
constexpr float kMostWrongGates = 0.4f;  // share of gate pairs
// Given to the greedy bots as skill.greed; the others get 1.
constexpr float kGreed = 4.0f;

// Packs both values into 64 bits and runs the splitmix64 scramble over them, so neighbouring bot
// indices under one seed give unrelated results. The same pair gives the same number on each run,
// which is what makes a game repeatable.
std::uint32_t Mix(std::uint32_t a, std::uint32_t b) {
  std::uint64_t z = (static_cast<std::uint64_t>(a) << 32) | b;
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  // Keeps bits 16 to 47 of the scrambled value.
  return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 16);
}

// A data folder of the game's own: a design run keeps no progress there, but the session wants one.
struct ScratchData {
  ScratchData() {
    // mkdtemp overwrites the X's in place, so the pattern must be a writable string. On failure
    // path stays empty, and PlayGame reports that game as not started.
    std::string pattern = (fs::temp_directory_path() / "fingerfire-playtest-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchData() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
  // The destructor deletes the folder, so a copy would delete it while the other object still used
  // it.
  ScratchData(const ScratchData&) = delete;
  ScratchData& operator=(const ScratchData&) = delete;
  fs::path path;
};

// Takes the earliest error because later ones are often consequences of it; `otherwise` is
// returned when nothing was logged at that level.
std::string FirstError(const engine::LogCapture& log, const std::string& otherwise) {
  for (const engine::LogLine& line : log.lines()) {
    if (line.level == engine::LogLevel::Error) return line.text;
  }
  return otherwise;
}

// What a game watches of itself, shared with the hub's listeners (they outlive this frame).
struct GameWatch {
  bool started = false;
  bool ended = false;
  bool won = false;
  float startZ = 0.0f;
  float endZ = 0.0f;
  float trackLength = 0.0f;
  float money = 0.0f;
  int damage = 0;
  int fireRate = 0;
  int range = 0;
  int fingers = 0;
  std::string cause;
};

// Progress along the track is the player's z. Without a player this returns 0, so callers need no
// check.
float PlayerZ(engine::World& world) {
  const PlayerMovement* movement = world.FindFirstObjectByType<PlayerMovement>();
  return movement != nullptr ? movement->sceneObject().transform().position().z : 0.0f;
}

void OnStarted(engine::World& world, GameWatch& watch) {
  // Only the first start counts; a repeated event would move startZ and spoil every distance
  // measured from it.
  if (watch.started) return;
  watch.started = true;
  watch.startZ = PlayerZ(world);
  std::vector<WinTrigger*> wins;
  world.FindObjectsByType<WinTrigger>(wins);
  for (const WinTrigger* win : wins) {
    // The farthest win trigger sets the length. From a start at z 2, triggers at 150 and 180 give
    // 178; one behind the start gives a negative distance and leaves the length at 0 or more.
    watch.trackLength =
        std::max(watch.trackLength, win->sceneObject().transform().position().z - watch.startZ);
  }
}

void OnEnded(engine::World& world, GameWatch& watch, bool won) {
  // The first end decides the game, so a loss raised after a win, even within the same step,
  // changes nothing.
  if (watch.ended) return;
  watch.ended = true;
  watch.won = won;
  watch.endZ = PlayerZ(world);
  // Levels and fingers are read at the moment of the end event, before any later step can alter
  // the player. A component that is absent leaves its fields at 0.
  if (const PlayerMovement* movement = world.FindFirstObjectByType<PlayerMovement>()) {
    const engine::SceneObject& player = movement->sceneObject();
    if (const auto* upgrades = player.GetComponent<NailUpgradeManager>()) {
      watch.damage = upgrades->damageLevel;
      watch.fireRate = upgrades->fireRateLevel;
      watch.range = upgrades->rangeLevel;
    }
    if (const auto* shooter = player.GetComponent<NailShooter>())
      watch.fingers = shooter->fingerCount;
  }
  if (const CoreManager* core = CoreManager::Instance()) {
    watch.money = core->GameMoney();
    if (!won) watch.cause = core->lossCause();
  }
}

// One result per line between a worker and the parent: fields split by tabs.
std::string Clean(std::string text) {
  // A tab would add a field and a newline would end the record early, so free text has them
  // replaced by spaces before it is sent.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
  return text;
}

std::string Encode(std::size_t game, const GameResult& r) {
  std::ostringstream line;
  // Nine significant digits are enough for a float to come back from text unchanged. Level and bot
  // are not sent, since the parent works them out from the game index. Field order and count must
  // match Decode.
  line << std::setprecision(9) << game << '\t' << (r.won ? 1 : 0) << '\t' << r.money << '\t'
       << r.lossAt << '\t' << Clean(r.lossCause) << '\t' << r.trackLength << '\t' << r.damage
       << '\t' << r.fireRate << '\t' << r.range << '\t' << r.fingers << '\t' << Clean(r.error)
       << '\n';
  return line.str();
}

// Undoes Encode. On false, `game` and `r` may be partly filled, so the caller must discard them.
bool Decode(const std::string& line, std::size_t& game, GameResult& r) {
  std::vector<std::string> fields;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = line.find('\t', from);
    // Empty fields are kept: a won game has an empty cause and still yields its full eleven
    // fields.
    fields.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    if (tab == std::string::npos) break;
    from = tab + 1;
  }
  if (fields.size() != 11) return false;
  // The number parsers throw on text that is no number or is out of range; that becomes a plain
  // false here.
  try {
    game = std::stoul(fields[0]);
    r.won = fields[1] == "1";
    r.money = std::stof(fields[2]);
    r.lossAt = std::stof(fields[3]);
    r.lossCause = fields[4];
    r.trackLength = std::stof(fields[5]);
    r.damage = std::stoi(fields[6]);
    r.fireRate = std::stoi(fields[7]);
    r.range = std::stoi(fields[8]);
    r.fingers = std::stoi(fields[9]);
    r.error = fields[10];
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A pipe may accept only part of the text, so writing resumes at `done`; an interrupted call
    // is retried.
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The parent's view of one child. `fd` is the read end of its pipe and turns -1 at end of file;
// `pending` holds bytes received after the last complete line.
struct Worker {
  pid_t pid = -1;
  int fd = -1;
  std::string pending;
};

}  // namespace

const char* BandName(int band) {
  static constexpr const char* kNames[kBandCount + 1] = {"novice",  "casual", "median",
                                                         "skilled", "expert", "still"};
  // Clamping keeps odd band numbers inside the array; the extra last name is for the bot that does
  // not steer.
  return kNames[std::clamp(band, 0, kBandCount)];
}

std::vector<Bot> Population(int count, std::uint32_t seed, bool still) {
  std::vector<Bot> bots;
  for (int i = 0; i < count; ++i) {
    Bot bot;
    bot.index = i;
    // Skill runs evenly from 0 to 1. With five bots, bot 1 has skill 0.25, so its lack of 0.75
    // gives a reaction of 0.475 s, noise of 0.1875 and 0.3 wrong gates. A lone bot gets full
    // skill, which also avoids dividing by zero.
    bot.skillLevel = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 1.0f;
    // Full skill would land one past the last band, hence the min.
    bot.band = std::min(kBandCount - 1, static_cast<int>(bot.skillLevel * kBandCount));
    const float lack = 1.0f - bot.skillLevel;
    // Bots 1, 5, 9 and so on are greedy, but the last is left out so that the strongest bot plays
    // without that handicap.
    bot.greedy = i % 4 == 1 && i != count - 1;
    bot.skill.reactionSeconds = kFastestReaction + (kSlowestReaction - kFastestReaction) * lack;
    bot.skill.steeringNoise = kMostNoise * lack;
    bot.skill.wrongGateShare = kMostWrongGates * lack;
    bot.skill.greed = bot.greedy ? kGreed : 1.0f;
    bot.skill.seed = Mix(seed, static_cast<std::uint32_t>(i));
    bots.push_back(bot);
  }
  if (still) {
    Bot bot;
    // The still bot takes the next free index, so looking bots up by index stays unambiguous.
    bot.index = count;
    bot.skillLevel = 0.0f;
    bot.band = kStillBand;
    bot.steers = false;
    bots.push_back(bot);
  }
  return bots;
}

// Plays one game to its end in the calling process. It works with process-wide instances such as
// ActionManager, so parallel games need separate processes, which RunPlaytest provides.
GameResult PlayGame(const fs::path& content, const std::string& level, const Bot& bot,
                    std::uint32_t seed) {
  GameResult result;
  result.level = level;
  result.bot = bot.index;
  // The log capture and the scratch folder are declared before the session, so they are destroyed
  // after it and outlast its use of them.
  engine::LogCapture log;
  ScratchData data;
  CommandLine cl;
  cl.headless = true;
  cl.contentDir = content.string();
  cl.dataDir = data.path.string();
  // The xor keeps the game's random stream apart from the bot's own seed, which Population mixes
  // from the same seed and index. The level plays no part, so a bot meets the same seed on every
  // level.
  cl.seed = Mix(seed ^ 0x5bd1e995U, static_cast<std::uint32_t>(bot.index));
  const fs::path asGiven(level);
  // A path that exists as given wins over one under the content folder. When neither exists, the
  // given path is passed on unchanged.
  cl.levelFile = fs::exists(asGiven) || !fs::exists(content / asGiven)
                     ? asGiven.string()
                     : (content / asGiven).string();
  GameSession session(cl);
  // The order matters: each step runs only if the one before it succeeded, and the level check
  // needs startup to have run.
  if (data.path.empty() || !session.Start() || !session.RunStartup(kFixedFrameSeconds) ||
      session.designLevelFailed()) {
    result.error = FirstError(log, "the game did not start");
    return result;
  }
  engine::World& world = session.world();
  engine::Scene* scene = world.FindSceneByBuildIndex(kMainSceneBuildIndex);
  ActionManager* hub = ActionManager::Instance();
  if (scene == nullptr || hub == nullptr) {
    result.error = "the main scene has no event hub";
    return result;
  }
  world.CreateObject("PlaytestBot", *scene).AddComponentWith<Autopilot>([&bot](Autopilot& pilot) {
    pilot.steer = bot.steers;
    pilot.skill = bot.skill;
  });
  // The callbacks hold shared ownership because the hub may keep them after this function returns.
  auto watch = std::make_shared<GameWatch>();
  engine::World* w = &world;
  hub->AddListenerToAction("OnGameStarted",
                           ActionManager::Callback<>([w, watch] { OnStarted(*w, *watch); }));
  hub->AddListenerToAction("OnGameWin",
                           ActionManager::Callback<>([w, watch] { OnEnded(*w, *watch, true); }));
  hub->AddListenerToAction("OnGameLost",
                           ActionManager::Callback<>([w, watch] { OnEnded(*w, *watch, false); }));
  // The listeners are in place before this first step, so events raised by the steps are seen. The
  // loop ends at the first win or loss, or at the frame limit.
  for (int frame = 0; frame < kGameFrameLimit && !watch->ended; ++frame) {
    world.Step(kFixedFrameSeconds);
    if (auto* debug = world.FindService<Tools::DebugDraw>()) debug->Clear();
    if (session.designLevelFailed()) {
      result.error = FirstError(log, "the level did not build");
      return result;
    }
  }
  result.trackLength = watch->trackLength;
  result.money = watch->money;
  result.damage = watch->damage;
  result.fireRate = watch->fireRate;
  result.range = watch->range;
  result.fingers = watch->fingers;
  // Still running at the limit counts as a loss by "timeout". No end event set endZ then, so the
  // distance comes from the player's present position.
  if (!watch->ended) {
    result.lossCause = "timeout";
    result.lossAt = PlayerZ(world) - watch->startZ;
  } else if (watch->won) {
    result.won = true;
  } else {
    result.lossCause = watch->cause.empty() ? "other" : watch->cause;
    result.lossAt = watch->endZ - watch->startZ;
  }
  (void)session.Finish(FrameStats{});
  return result;
}

// Returns true when every game delivered a result. A game that could not start still delivers one,
// with its reason in GameResult::error, so callers must look at that too. On false, `results` may
// be partly filled.
bool RunPlaytest(const PlaytestOptions& options, const std::vector<Bot>& bots,
                 std::vector<GameResult>& results, std::string& error,
                 const PlaytestProgress& progress) {
  const std::size_t botCount = bots.size();
  const std::size_t games = options.levels.size() * botCount;
  results.assign(games, GameResult{});
  std::vector<bool> done(games, false);
  // Nothing to play is a success; leaving here also keeps the clamp below from getting an upper
  // bound of 0.
  if (games == 0) return true;
  int jobs = options.jobs > 0 ? options.jobs : engine::render::UsableCpuCount();
  // More workers than games would leave some with nothing to do.
  jobs = std::clamp(jobs, 1, static_cast<int>(games));

  // Flushes stdio before forking, otherwise each child would inherit a copy of unwritten output
  // that could be printed twice.
  std::fflush(nullptr);
  std::vector<Worker> workers;
  for (int k = 0; k < jobs; ++k) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
      error = std::string("cannot start a worker: ") + std::strerror(errno);
      break;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
      error = std::string("cannot start a worker: ") + std::strerror(errno);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      break;
    }
    if (pid == 0) {
      ::close(pipeFds[0]);
      // A child inherits the read ends of earlier workers' pipes. If it kept them, closing them in
      // the parent would not stop a worker that is blocked writing.
      for (const Worker& other : workers)
        ::close(other.fd);
      // Games are dealt round the workers; each one is fixed by its level and bot alone.
      for (std::size_t g = static_cast<std::size_t>(k); g < games;
           g += static_cast<std::size_t>(jobs)) {
        const GameResult r = PlayGame(options.content, options.levels[g / botCount],
                                      bots[g % botCount], options.seed);
        if (!WriteAll(pipeFds[1], Encode(g, r))) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end by now. Were it left open, end of file would never
    // arrive, and later children would inherit it as well.
    workers.push_back({pid, pipeFds[0], {}});
  }

  std::vector<int> levelLeft(options.levels.size(), static_cast<int>(botCount));
  int levelsDone = 0;
  int gamesDone = 0;
  bool badLine = false;
  std::size_t open = workers.size();
  // Runs until each pipe reaches end of file, even if starting a later worker failed, so the games
  // already dealt are still collected.
  while (open > 0) {
    std::vector<pollfd> fds;
    for (const Worker& w : workers) {
      if (w.fd >= 0) fds.push_back({w.fd, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      error = std::string("cannot follow the workers: ") + std::strerror(errno);
      break;
    }
    for (Worker& w : workers) {
      if (w.fd < 0) continue;
      // Matched by descriptor, not position, because closed workers are left out of `fds`. Any
      // event counts, including a hang-up, since the read then returns what remains or end of
      // file.
      const auto ready = std::find_if(
          fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == w.fd && p.revents != 0; });
      if (ready == fds.end()) continue;
      char buffer[4096];
      // One read per reported event: a second could block and hold up the other workers.
      const ssize_t n = ::read(w.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(w.fd);
        w.fd = -1;
        --open;
        continue;
      }
      w.pending.append(buffer, static_cast<std::size_t>(n));
      std::size_t newline;
      // A read can end mid-line or carry several lines, so only complete ones are taken and the
      // rest waits in `pending`.
      while ((newline = w.pending.find('\n')) != std::string::npos) {
        std::size_t g = 0;
        GameResult r;
        // An unreadable line, an index out of range or a second result for the same game marks the
        // run as failed, but reading goes on so that the workers can finish.
        if (!Decode(w.pending.substr(0, newline), g, r) || g >= games || done[g]) {
          badLine = true;
        } else {
          r.level = options.levels[g / botCount];
          r.bot = bots[g % botCount].index;
          results[g] = std::move(r);
          done[g] = true;
          ++gamesDone;
          // Workers finish games of different levels in mixed order, so each level counts down its
          // own remaining bots.
          if (--levelLeft[g / botCount] == 0) ++levelsDone;
          if (progress) progress(levelsDone, gamesDone, static_cast<int>(games));
        }
        w.pending.erase(0, newline + 1);
      }
    }
  }
  // Closing comes before waiting: after a poll failure a worker may be stuck on a full pipe, and
  // waitpid would then never return.
  for (Worker& w : workers) {
    if (w.fd >= 0) ::close(w.fd);
    int status = 0;
    while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The earliest error is kept. A worker that exits with a nonzero code is not reported here;
    // its undelivered games show up in the check for missing results.
    if (error.empty() && WIFSIGNALED(status)) {
      error = "a worker died of signal " + std::to_string(WTERMSIG(status));
    }
  }
  if (error.empty() && badLine) error = "a worker sent a result that does not read";
  if (error.empty()) {
    const auto missing = std::find(done.begin(), done.end(), false);
    if (missing != done.end()) {
      const auto g = static_cast<std::size_t>(missing - done.begin());
      error = "no result for " + options.levels[g / botCount] + " with bot " +
              std::to_string(bots[g % botCount].index) + " (its worker stopped)";
    }
  }
  return error.empty();
}

// Groups results by level in order of first appearance. Sums build up in the mean fields first and
// are divided at the end.
std::vector<LevelSummary> Summarize(const std::vector<GameResult>& results,
                                    const std::vector<Bot>& bots) {
  std::vector<LevelSummary> out;
  std::map<std::string, std::size_t> at;
  std::vector<std::map<std::string, LevelSummary::Cause>> causes;
  for (const GameResult& r : results) {
    auto [it, fresh] = at.try_emplace(r.level, out.size());
    if (fresh) {
      out.push_back({});
      out.back().level = r.level;
      causes.emplace_back();
    }
    LevelSummary& s = out[it->second];
    const auto bot =
        std::find_if(bots.begin(), bots.end(), [&](const Bot& b) { return b.index == r.bot; });
    // A result whose bot is not in the list counts towards band 0.
    const int band = bot != bots.end() ? std::clamp(bot->band, 0, kStillBand) : 0;
    ++s.bandGames[band];
    // The still bot gets its own column only; it stays out of the level's games, wins, money and
    // causes so that it does not drag down the overall figures.
    if (band == kStillBand) {
      s.bandWins[band] += r.won ? 1 : 0;
      continue;
    }
    ++s.games;
    s.meanMoney += r.money;
    s.trackLength = std::max(s.trackLength, r.trackLength);
    if (r.won) {
      ++s.wins;
      ++s.bandWins[band];
    } else {
      LevelSummary::Cause& c = causes[it->second][r.lossCause];
      c.name = r.lossCause;
      ++c.losses;
      c.meanAt += r.lossAt;
    }
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    LevelSummary& s = out[i];
    if (s.games > 0) s.meanMoney /= s.games;
    // An entry exists only once a loss was counted, so the division is never by zero.
    for (auto& [name, c] : causes[i]) {
      c.meanAt /= c.losses;
      s.causes.push_back(c);
    }
    // The map yields causes by name and the stable sort keeps that order among equal counts, so
    // output is the same from run to run.
    std::stable_sort(s.causes.begin(), s.causes.end(),
                     [](const auto& a, const auto& b) { return a.losses > b.losses; });
  }
  return out;
}

void PrintTable(const std::vector<LevelSummary>& summaries, std::ostream& out) {
  // Five is the length of the heading "level", the narrowest the column may be.
  std::size_t width = 5;
  for (const LevelSummary& s : summaries)
    width = std::max(width, s.level.size());
  // The still column appears for all levels as soon as one level has such a game.
  const bool still = std::any_of(summaries.begin(), summaries.end(),
                                 [](const LevelSummary& s) { return s.bandGames[kStillBand] > 0; });
  const int bands = still ? kBandCount + 1 : kBandCount;
  out << std::left << std::setw(static_cast<int>(width)) << "level";
  for (int b = 0; b < bands; ++b)
    out << std::right << std::setw(9) << BandName(b);
  out << std::setw(6) << "all" << std::setw(8) << "money" << std::setw(7) << "track"
      << "  losses: cause count (mean distance)\n";
  for (const LevelSummary& s : summaries) {
    out << std::left << std::setw(static_cast<int>(width)) << s.level << std::right;
    for (int b = 0; b < bands; ++b) {
      std::string cell = "-";
      // Adding half the divisor rounds to the nearest percent: 2 wins of 3 give (200 + 1) / 3 =
      // 67. A band without games shows "-" instead of dividing by zero.
      if (s.bandGames[b] > 0)
        cell = std::to_string((100 * s.bandWins[b] + s.bandGames[b] / 2) / s.bandGames[b]) + "%";
      out << std::setw(9) << cell;
    }
    const int all = s.games > 0 ? (100 * s.wins + s.games / 2) / s.games : 0;
    out << std::setw(6) << (std::to_string(all) + "%") << std::setw(8)
        << static_cast<long>(std::lround(s.meanMoney)) << std::setw(7)
        << static_cast<long>(std::lround(s.trackLength)) << " ";
    if (s.causes.empty()) out << " none";
    for (const LevelSummary::Cause& c : s.causes) {
      out << " " << c.name << " " << c.losses << " (" << std::lround(c.meanAt) << ")";
    }
    out << "\n";
  }
}

void WriteCsv(const std::vector<GameResult>& results, const std::vector<Bot>& bots,
              std::ostream& out) {
  out << "level,bot,band,skill,greedy,reaction_s,noise,wrong_gates,result,money,loss_at,"
         "loss_cause,track_length,damage,fire_rate,range,fingers\n";
  for (const GameResult& r : results) {
    const auto bot =
        std::find_if(bots.begin(), bots.end(), [&](const Bot& b) { return b.index == r.bot; });
    const Bot b = bot != bots.end() ? *bot : Bot{};
    // Level paths are the designer's: quoted, with any quote doubled.
    std::string level = r.level;
    // Moves on by two after each insertion, past both the new quote and the old one; a smaller
    // step would find the same quote again forever.
    for (std::size_t q = level.find('"'); q != std::string::npos; q = level.find('"', q + 2))
      level.insert(q, 1, '"');
    out << '"' << level << "\"," << r.bot << ',' << BandName(b.band) << ',' << b.skillLevel << ','
        << (b.greedy ? 1 : 0) << ',' << b.skill.reactionSeconds << ',' << b.skill.steeringNoise
        << ',' << b.skill.wrongGateShare << ',' << (r.won ? "won" : "lost") << ',' << r.money << ','
        << (r.won ? 0.0f : r.lossAt) << ',' << r.lossCause << ',' << r.trackLength << ','
        << r.damage << ',' << r.fireRate << ',' << r.range << ',' << r.fingers << '\n';
  }
}

// Reads the level list from the main scene, in the order it is written there. An empty return goes
// with a filled `error`.
std::vector<std::string> FunnelLevels(const fs::path& content, std::string& error) {
  const fs::path scene = content / "scenes" / "main.json";
  std::ifstream in(scene);
  // With exceptions turned off, a missing or malformed file gives a discarded value, which the
  // check below turns into an error.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> levels;
  if (doc.is_discarded() || !doc.contains("objects") || !doc["objects"].is_array()) {
    error = scene.string() + ": cannot read the main scene";
    return levels;
  }
  for (const nlohmann::json& object : doc["objects"]) {
    // Objects and components of another shape are passed over, so unrelated scene content does not
    // stop the search.
    if (!object.is_object() || !object.contains("components")) continue;
    for (const nlohmann::json& component : object["components"]) {
      if (!component.is_object() || component.value("type", "") != "LevelManager") continue;
      const auto list = component.find("Levels");
      if (list == component.end() || !list->is_array()) continue;
      for (const nlohmann::json& level : *list) {
        if (level.is_string()) levels.push_back(level.get<std::string>());
      }
    }
  }
  if (levels.empty()) error = scene.string() + ": the LevelManager lists no levels";
  return levels;
}

}  // namespace app::tools
