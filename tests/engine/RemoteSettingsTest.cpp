/*
 * Checks which of three sources the remote settings serve, a fresh payload, the cached copy of an
 * earlier one or the shipped defaults, and what they log when they fall back. The fixture gives a
 * test its own folder, log capture and world; Settings configures the service and records
 * completions, and FetchAndWait steps frames until one arrives. A loopback server plays the
 * endpoint. Its handlers run on other threads, so a test stops the server before it reads what
 * they recorded, while completions arrive on the thread that steps the world.
 */
#include "engine/services/RemoteSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "tests/engine/RemoteLoopbackServer.h"
#include "tests/support/FileBytes.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using ::testing::ElementsAre;

// The defaults and the cache each hold a key of their own, so reading fromDefaults or fromCache
// tells which source served.
constexpr char kSettingsDefaults[] = R"({"fromDefaults": 1, "repeatStartLevelIndex": 0})";
constexpr char kCached[] = R"({"fromCache": 2})";

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Finds moved files by the marker in their names, because the rest of the name is not known
// beforehand. The order of directory entries is unspecified, so callers rely only on there being
// one match or none.
std::vector<fs::path> SettingsSetAside(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
      found.push_back(entry.path());
    }
  }
  return found;
}

// Keeps the order of logging and drops the other levels. Tests compare the whole list, so a second
// error line fails them just as a missing one does.
std::vector<std::string> ErrorLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const LogLine& line : log.lines()) {
    if (line.level == LogLevel::Error) lines.push_back(line.text);
  }
  return lines;
}

class RemoteSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Parameterized tests have a slash in their names, which would make the path below two folders
    // deep instead of one.
    std::replace(name.begin(), name.end(), '/', '-');
    _folder = fs::temp_directory_path() /
              ("fingerfire-remote-" + std::to_string(::getpid()) + "-" + name);
    // The process id keeps parallel test processes apart, but ids are reused: clear whatever an
    // interrupted run may have left under the same name.
    fs::remove_all(_folder);
    fs::create_directories(_folder);
    cacheFile = _folder / "remote_cache.json";
    defaultsFile = _folder / "remote_defaults.json";
    // Only the defaults exist at first. A test that needs a cache writes it or fetches one.
    WriteBytes(defaultsFile, kSettingsDefaults);
  }
  void TearDown() override { fs::remove_all(_folder); }

  // May be called again within a test to configure the service anew. The timeout is in seconds.
  RemoteSettings& Settings(std::string url, float timeout = 2.0f) {
    RemoteSettings& settings = world.Service<RemoteSettings>();
    settings.Configure({std::move(url), timeout, cacheFile, defaultsFile});
    // Subscribe once for each fixture: a second listener would record every completion twice, and
    // FetchAndWait, which expects exactly one more than before, would fail in tests that call
    // Settings in a loop.
    if (!_listening) {
      settings.OnFetchCompleted.Add([this](ConfigOrigin origin) {
        completions.push_back(origin);
        completionThreads.push_back(std::this_thread::get_id());
      });
      _listening = true;
    }
    return settings;
  }

  // Fetches and steps frames until the completion arrives (at most a few real seconds).
  void FetchAndWait(RemoteSettings& settings) {
    // Counting from here, not from zero, lets a test fetch several times. A failed ASSERT in this
    // helper leaves only the helper; the calling test runs on.
    const std::size_t before = completions.size();
    settings.FetchConfigs(nullptr, nullptr);
    ASSERT_EQ(completions.size(), before) << "the completion must wait for a frame";
    // The limit is wall-clock time, not frames, because the answer comes from a real server while
    // the simulated frames pass almost instantly.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (completions.size() == before && std::chrono::steady_clock::now() < limit) {
      world.Step(1.0f / 60.0f);
      // Gives the fetch real time to progress between frames; skipped once the completion is in.
      if (completions.size() == before) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(completions.size(), before + 1) << "the fetch never completed";
    EXPECT_FALSE(settings.isFetching());
  }

  fs::path cacheFile;
  fs::path defaultsFile;
  // Declared before the world, so it is constructed first and destroyed after it: lines logged
  // while the world is built or torn down fall within its lifetime.
  LogCapture log;
  World world;
  std::vector<ConfigOrigin> completions;
  std::vector<std::thread::id> completionThreads;

 private:
  fs::path _folder;
  // Set once the completion listener is attached; see Settings.
  bool _listening = false;
};

TEST_F(RemoteSettingsTest, FreshFetchIsRemoteAndWritesTheCache) {
  // The order and the overlap matter: zeta before alpha shows that keys keep the payload's order
  // instead of being sorted, and repeatStartLevelIndex is also in the defaults, so its 3 must win
  // over the shipped 0.
  constexpr char kPayload[] = R"({"zeta": 1, "alpha": "two", "repeatStartLevelIndex": 3})";
  LoopbackServer endpoint;
  // Plain strings written on a server thread. They may be read only after Stop has joined it; the
  // counter is atomic.
  std::string body;
  std::string environment;
  std::atomic<int> requests = 0;
  endpoint.server().Post("/config", [&](const httplib::Request& request, httplib::Response& reply) {
    body = request.body;
    environment = request.get_param_value("environmentId");
    ++requests;
    reply.set_content(kPayload, "application/json");
  });
  endpoint.Start();

  RemoteSettings& settings = Settings(endpoint.Url("/config"));
  // The space and the ampersand test the escaping of the query: a bare ampersand would end the
  // parameter, and the server would see only the part before it.
  settings.SetEnvironmentID("production & 2");
  const nlohmann::json user = {{"expansionFlag", false}};
  const nlohmann::json app = {{"level", 0}, {"score", 0}, {"appVersion", ""}};
  settings.FetchConfigs(user, app);
  settings.FetchConfigs(user, app);  // refused: the running fetch answers both
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "Remote settings fetch is already running; this request is answered by it"));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (completions.empty() && std::chrono::steady_clock::now() < limit) {
    world.Step(1.0f / 60.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Extra frames give a wrongly queued second completion the chance to show up; without them the
  // single-element check below could pass too early.
  for (int frame = 0; frame < 5; ++frame)
    world.Step(1.0f / 60.0f);
  endpoint.Stop();  // joins the handler threads: what they recorded is ours to read

  EXPECT_THAT(completions, ElementsAre(ConfigOrigin::Remote));
  // The listener must run on the thread that steps the world, so that game code needs no locking
  // of its own.
  EXPECT_THAT(completionThreads, ElementsAre(std::this_thread::get_id()));
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(environment, "production & 2");
  // Compared as parsed JSON, so the order of keys and the spacing of the body do not matter.
  EXPECT_EQ(nlohmann::json::parse(body),
            (nlohmann::json{{"userAttributes", user}, {"appAttributes", app}}));
  EXPECT_EQ(settings.origin(), ConfigOrigin::Remote);
  // Laid over the shipped defaults: what the payload lacks keeps its shipped value.
  EXPECT_THAT(settings.GetKeys(),
              ElementsAre("zeta", "alpha", "repeatStartLevelIndex", "fromDefaults"));
  EXPECT_EQ(settings.GetInt("zeta", -1), 1);
  EXPECT_EQ(settings.GetString("alpha", ""), "two");
  EXPECT_EQ(settings.GetInt("repeatStartLevelIndex", -1), 3);
  EXPECT_EQ(settings.GetInt("fromDefaults", -1), 1);
  EXPECT_EQ(ReadBytes(cacheFile), kPayload);  // as fetched, not merged
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(RemoteSettingsTest, CachedValuesServeOnceTheServerIsGone) {
  LoopbackServer endpoint;
  endpoint.server().Post("/config", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(R"({"lives": 5})", "application/json");
  });
  endpoint.Start();
  const std::string url = endpoint.Url("/config");
  RemoteSettings& settings = Settings(url);
  FetchAndWait(settings);
  ASSERT_EQ(settings.origin(), ConfigOrigin::Remote);
  // Closes the listening socket, so the next fetch to the same URL is refused at once and fails as
  // "cannot connect", not as a timeout.
  endpoint.Stop();
  // A new build ships other defaults: they show through wherever the cached payload is silent.
  WriteBytes(defaultsFile, R"({"lives": 1, "fromDefaults": 7})");

  // Configure is not called again, so this passes only if the fetch itself reads the defaults file
  // anew. The cached 5 for lives wins over the new 1, while fromDefaults, absent from the cache,
  // shows the new 7.
  FetchAndWait(settings);
  EXPECT_THAT(completions, ElementsAre(ConfigOrigin::Remote, ConfigOrigin::Cached));
  EXPECT_EQ(settings.GetInt("lives", 0), 5);
  EXPECT_EQ(settings.GetInt("fromDefaults", 0), 7);
  EXPECT_THAT(ErrorLines(log), ElementsAre("Remote settings fetch from " + url +
                                           " failed (cannot connect); using cached values"));
}

// Broken defaults must not spoil a good payload: the origin stays Remote, and the one error line
// tells that keys missing from the payload now have no value.
TEST_F(RemoteSettingsTest, FreshValuesServeAloneWhenTheDefaultsAreUnusable) {
  LoopbackServer endpoint;
  endpoint.server().Post("/config", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(R"({"lives": 5})", "application/json");
  });
  endpoint.Start();
  // Valid JSON, but an array at the top, so it is refused for its shape and not for its syntax.
  WriteBytes(defaultsFile, "[1, 2]");
  RemoteSettings& settings = Settings(endpoint.Url("/config"));
  FetchAndWait(settings);
  EXPECT_EQ(settings.origin(), ConfigOrigin::Remote);
  EXPECT_THAT(settings.GetKeys(), ElementsAre("lives"));
  EXPECT_THAT(ErrorLines(log), ElementsAre("Remote settings defaults " + defaultsFile.string() +
                                           " is not a JSON object; keys the payload lacks have "
                                           "no value"));
}

TEST_F(RemoteSettingsTest, FirstRunOfflineUsesTheDefaultsInTheNextFrame) {
  RemoteSettings& settings = Settings("");
  settings.FetchConfigs(nullptr, nullptr);
  // Even without a server to wait for, the completion is held back until a frame, so callers see
  // the same order of events in either case. Until then the service reports that it is fetching.
  EXPECT_TRUE(completions.empty());
  EXPECT_TRUE(settings.isFetching());
  world.Step(1.0f / 60.0f);

  EXPECT_THAT(completions, ElementsAre(ConfigOrigin::Default));
  EXPECT_EQ(settings.GetInt("fromDefaults", 0), 1);
  EXPECT_FALSE(fs::exists(cacheFile));
  // A missing cache is the normal state of a first run, so not even a warning is logged.
  EXPECT_EQ(log.Count(), 0u);
}

// A server that answers badly, and the reason the error line gives.
struct BadServer {
  const char* name;
  // Runs on a server thread. It receives the server as well as the reply so that it can hold the
  // answer back.
  std::function<void(LoopbackServer&, httplib::Response&)> answer;
  // The exact text expected between the parentheses of the error line.
  const char* reason;
  // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
  // raw bytes of the struct.
  friend void PrintTo(const BadServer& server, std::ostream* out) { *out << server.name; }
};

// Builds a document of exactly `depth` levels: the object counts as one and the arrays make up the
// rest, so 65 gives 64 nested arrays. The depth must be at least 2: 1 leaves the key without a
// value, and 0 turns into a huge string length.
std::string Nested(int depth) {
  return R"({"deep": )" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

const BadServer kBadServers[] = {
    {"SlowPastTheTimeout",
     [](LoopbackServer& server, httplib::Response& reply) {
       // Outlasts the 0.3 s the test allows. The test's Stop releases the handler early, so the
       // full 3 s are not spent.
       server.HoldUntilReleased(std::chrono::seconds(3));
       reply.set_content(R"({"late": 1})", "application/json");
     },
     "timed out after 0.3 s"},
    {"ServerError",
     [](LoopbackServer&, httplib::Response& reply) {
       reply.status = 500;
       reply.set_content(R"({"late": 1})", "application/json");
     },
     "HTTP status 500"},
    {"MalformedJson",
     [](LoopbackServer&, httplib::Response& reply) {
       // The text is 11 bytes long and ends after the comma; the error is reported one past the
       // end, at byte 12.
       reply.set_content(R"({"late": 1,)", "application/json");
     },
     "the payload is not valid JSON (error at byte 12)"},
    {"NotAnObject",
     [](LoopbackServer&, httplib::Response& reply) {
       reply.set_content(R"([{"late": 1}])", "application/json");
     },
     "the payload is not a JSON object"},
    {"DeclaredOversize",
     [](LoopbackServer&, httplib::Response& reply) {
       // Two mebibytes of text, twice the limit, sent with the length known in advance.
       reply.set_content(R"({"late": ")" + std::string(2 << 20, 'x') + "\"}", "application/json");
     },
     "the payload is larger than 1048576 bytes"},
    {"StreamedFiftyMegabytes",
     [](LoopbackServer&, httplib::Response& reply) {
       // Chunked replies carry no Content-Length, so the limit can be enforced only while reading.
       // With chunks of 64 KiB, 16 reach 1048576 bytes exactly and the 17th goes past it, long
       // before the 50 MiB end.
       reply.set_chunked_content_provider("application/json",
                                          [](std::size_t offset, httplib::DataSink& sink) {
                                            static const std::string chunk(64 * 1024, ' ');
                                            if (offset >= (50u << 20)) {
                                              sink.done();
                                              return true;
                                            }
                                            // A failed write returns false and ends the stream, so
                                            // the handler does not keep sending once the client
                                            // has hung up.
                                            return sink.write(chunk.data(), chunk.size());
                                          });
     },
     "the payload is larger than 1048576 bytes"},
    {"NestedTooDeep",
     [](LoopbackServer&, httplib::Response& reply) {
       // One level past the limit; DeepestAllowedNestingIsAccepted covers the other side with 64.
       reply.set_content(Nested(65), "application/json");
     },
     "the payload nests deeper than 64 levels"},
    {"NestedTooDeepInsideAString",
     [](LoopbackServer&, httplib::Response& reply) {
       // The game parses and prints the level funnel's text: 400 000 levels would be its stack.
       const std::string deep = std::string(400000, '[') + std::string(400000, ']');
       // The payload itself is a single level deep and some 800 KB long, under the size limit, so
       // only a check of the text inside the string can refuse it.
       reply.set_content(R"({"levelFunnel": "{\"levelKeys\": [)" + deep + "]}\"}",
                         "application/json");
     },
     "the payload has a string that nests deeper than 64 levels"},
    {"RawNewlineInKey",
     [](LoopbackServer&, httplib::Response& reply) {
       // JSON forbids a raw control character inside a string. The newline is the 18th byte: 12
       // bytes up to the second key's opening quote, the quote itself and the four letters of
       // "line".
       reply.set_content("{\"late\": 1, \"line\nbreak\": 2}", "application/json");
     },
     "the payload is not valid JSON (error at byte 18)"},
    {"EscapedControlCharacterInKey",
     [](LoopbackServer&, httplib::Response& reply) {
       // The escaped form is valid JSON, so the parser accepts it; the decoded key still contains
       // a newline and needs a rule of its own.
       reply.set_content(R"({"late": 1, "line\u000abreak": 2})", "application/json");
     },
     "the payload has a key with a control character"},
    {"NumberOutOfRange",
     [](LoopbackServer&, httplib::Response& reply) {
       // The syntax is valid, but the value exceeds the largest double. Compare 1e300 in
       // ReadsFollowTheTypeOfEachValue, which is accepted and refused only when read as a narrower
       // type.
       reply.set_content(R"({"late": 1e999})", "application/json");
     },
     "the payload holds a number out of range"},
};

class RemoteSettingsBadServerTest : public RemoteSettingsTest,
                                    public ::testing::WithParamInterface<BadServer> {};

// One body for all bad answers: whatever goes wrong, the cache must serve, one error line must
// give the reason, and the cache file must stay as it was.
TEST_P(RemoteSettingsBadServerTest, FallsBackToTheCacheWithOneErrorLine) {
  WriteBytes(cacheFile, kCached);
  LoopbackServer endpoint;
  endpoint.server().Post("/config", [&](const httplib::Request&, httplib::Response& reply) {
    GetParam().answer(endpoint, reply);
  });
  endpoint.Start();
  const std::string url = endpoint.Url("/config");
  // The short timeout is tied to the "0.3 s" in the reason of the slow case: change both together.
  RemoteSettings& settings = Settings(url, 0.3f);
  FetchAndWait(settings);
  endpoint.Stop();

  EXPECT_THAT(completions, ElementsAre(ConfigOrigin::Cached));
  EXPECT_EQ(settings.GetInt("fromCache", 0), 2);
  // Several bad payloads carry this key, some with otherwise usable content; finding it would mean
  // that part of a refused answer got through.
  EXPECT_FALSE(settings.HasKey("late"));
  EXPECT_THAT(ErrorLines(log), ElementsAre("Remote settings fetch from " + url + " failed (" +
                                           GetParam().reason + "); using cached values"));
  // Byte for byte: a refused payload must not replace the last good one on disk.
  EXPECT_EQ(ReadBytes(cacheFile), kCached);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(RemoteSettings, RemoteSettingsBadServerTest,
                         ::testing::ValuesIn(kBadServers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteSettingsTest, DeepestAllowedNestingIsAccepted) {
  LoopbackServer endpoint;
  endpoint.server().Post("/config", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content(Nested(64), "application/json");
  });
  endpoint.Start();
  RemoteSettings& settings = Settings(endpoint.Url("/config"));
  FetchAndWait(settings);
  EXPECT_EQ(settings.origin(), ConfigOrigin::Remote);
  // The object takes one of the 64 levels, which leaves 63 arrays.
  EXPECT_EQ(settings.GetJson("deep", ""), std::string(63, '[') + std::string(63, ']'));
}

TEST_F(RemoteSettingsTest, DamagedCacheIsSetAsideAndTheDefaultsServe) {
  // Cut off after 9 bytes, hence "error at byte 10" in the log.
  WriteBytes(cacheFile, "{\"half\": ");
  RemoteSettings& settings = Settings("");
  FetchAndWait(settings);

  EXPECT_THAT(completions, ElementsAre(ConfigOrigin::Default));
  EXPECT_EQ(settings.GetInt("fromDefaults", 0), 1);
  EXPECT_FALSE(fs::exists(cacheFile));
  const std::vector<fs::path> aside = SettingsSetAside(cacheFile.parent_path());
  // An ASSERT, because the lines below index the first element.
  ASSERT_EQ(aside.size(), 1u);
  // The damaged bytes are moved, not rewritten, so they can still be examined.
  EXPECT_EQ(ReadBytes(aside[0]), "{\"half\": ");
  EXPECT_THAT(ErrorLines(log), ElementsAre("Remote settings cache " + cacheFile.string() +
                                           " is not valid JSON (error at byte 10); moved it to " +
                                           aside[0].string() + " and using the defaults"));
}

// A directory stands at the cache path, so there are no bytes to judge. That is kept apart from a
// damaged file, which is moved.
TEST_F(RemoteSettingsTest, CacheOutOfReachStaysWhereItIsAndTheDefaultsServe) {
  // A read that fails is the disk's fault, not the file's: nothing is moved aside.
  fs::create_directories(cacheFile / "inner");
  RemoteSettings& settings = Settings("");
  FetchAndWait(settings);

  EXPECT_THAT(completions, ElementsAre(ConfigOrigin::Default));
  EXPECT_EQ(settings.GetInt("fromDefaults", 0), 1);
  // Moving the directory away would have taken this entry with it.
  EXPECT_TRUE(fs::exists(cacheFile / "inner"));
  EXPECT_TRUE(SettingsSetAside(cacheFile.parent_path()).empty());
  EXPECT_THAT(ErrorLines(log), ElementsAre("Remote settings cache " + cacheFile.string() +
                                           " cannot be read (not a regular file); using the "
                                           "defaults"));
}

// With neither a payload, a cache nor usable defaults, the fetch still completes: the origin is
// Default and there are no keys.
TEST_F(RemoteSettingsTest, UnusableDefaultsGiveAnEmptyConfiguration) {
  const struct {
    const char* content;  // nullptr: no file
    std::string reason;
  } cases[] = {
      {nullptr, "cannot be read (No such file or directory)"},
      {"[1, 2]", "is not a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Both rounds share one fixture, so the lines of the first must go before the second is
    // compared.
    log.Clear();
    // Removing the file first makes the null case a truly missing file, since SetUp has written
    // one.
    fs::remove(defaultsFile);
    if (c.content != nullptr) WriteBytes(defaultsFile, c.content);
    RemoteSettings& settings = Settings("");
    FetchAndWait(settings);
    EXPECT_EQ(settings.origin(), ConfigOrigin::Default);
    EXPECT_TRUE(settings.GetKeys().empty());
    EXPECT_THAT(ErrorLines(log),
                ElementsAre("Remote settings defaults " + defaultsFile.string() + " " + c.reason +
                            "; starting with an empty configuration"));
  }
}

TEST_F(RemoteSettingsTest, ReadsFollowTheTypeOfEachValue) {
  // The values sit on or past the edges of the types: 3000000000 is above the largest 32-bit int,
  // -2147483649 is one below the smallest, and 1e300 fits a double but not a float.
  WriteBytes(defaultsFile, R"({
    "int": 42, "negative": -7, "float": 2.5, "wholeFloat": 3.0, "beyondInt": 3000000000,
    "beyondFloat": 1e300, "text": "hello", "funnel": "{\"levelKeys\":[\"a\"]}", "flag": true,
    "object": {"x": 1, "y": 2}, "array": [1, "a"], "nothing": null,
    "beyondInt64": 123456789012345678901234567890, "belowInt64": -9223372036854775809,
    "underflow": 1e-400, "hugeWhole": 1e300, "belowInt": -2147483649})");
  RemoteSettings& settings = Settings("");
  FetchAndWait(settings);
  // Loading alone reports nothing about ranges; a warning comes only when a value is read as a
  // type that cannot hold it.
  ASSERT_EQ(log.Count(), 0u);

  // A present value of another type gives that type's zero, not the caller's default: GetInt on
  // "hello" is 0 although -1 was passed. The default is for missing keys and numbers out of range.
  // A fraction such as 2.5 reads as integer 0, a whole 3.0 as 3.
  const struct {
    const char* key;
    int asInt;
    float asFloat;
    const char* asString;
    bool asBool;
    const char* asText;
  } rows[] = {
      // key, GetInt, GetFloat (-1 is the default: unreadable or out of range), GetString,
      // GetBool, GetJson text
      {"int", 42, 42.0f, "", false, "42"},
      {"negative", -7, -7.0f, "", false, "-7"},
      {"float", 0, 2.5f, "", false, "2.5"},
      {"wholeFloat", 3, 3.0f, "", false, "3.0"},
      {"beyondInt", -1, 3e9f, "", false, "3000000000"},
      {"beyondFloat", -1, -1.0f, "", false, "1e+300"},
      {"text", 0, -1.0f, "hello", false, "hello"},
      {"funnel", 0, -1.0f, R"({"levelKeys":["a"]})", false, R"({"levelKeys":["a"]})"},
      {"flag", 0, -1.0f, "", true, "true"},
      {"object", 0, -1.0f, "", false, R"({"x":1,"y":2})"},
      {"array", 0, -1.0f, "", false, R"([1,"a"])"},
      {"nothing", 0, -1.0f, "", false, "null"},
      // Past the 64-bit integers a number is read as a double; below the doubles, as zero.
      {"beyondInt64", -1, 1.2345679e29f, "", false, "1.2345678901234568e+29"},
      {"belowInt64", -1, -9.223372e18f, "", false, "-9.223372036854776e+18"},
      {"underflow", 0, 0.0f, "", false, "0.0"},
      {"hugeWhole", -1, -1.0f, "", false, "1e+300"},
      {"belowInt", -1, -2.147483649e9f, "", false, "-2147483649"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_TRUE(settings.HasKey(row.key));
    EXPECT_EQ(settings.GetInt(row.key, -1), row.asInt);
    EXPECT_EQ(settings.GetFloat(row.key, -1.0f), row.asFloat);
    EXPECT_EQ(settings.GetString(row.key, "absent"), row.asString);
    // Asked with true as the default, so a false here shows that the default was not used for a
    // value of another type.
    EXPECT_EQ(settings.GetBool(row.key, true), row.asBool);
    // Strings come back without their quotes, so JSON kept in a string, as in "funnel", reads as
    // ready JSON text; objects and arrays are printed compactly.
    EXPECT_EQ(settings.GetJson(row.key, "absent"), row.asText);
    EXPECT_EQ(settings.GetValueText(row.key), row.asText);
  }
  EXPECT_THAT(settings.GetKeys(),
              ElementsAre("int", "negative", "float", "wholeFloat", "beyondInt", "beyondFloat",
                          "text", "funnel", "flag", "object", "array", "nothing", "beyondInt64",
                          "belowInt64", "underflow", "hugeWhole", "belowInt"));
  // One warning for each read past a type's range, naming the key, the value and the default.
  EXPECT_EQ(log.Count(LogLevel::Warning), 8u);
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "Remote value hugeWhole = 1e+300 is out of the integer range; using the "
                      "default -1"));
  EXPECT_TRUE(log.Has(LogLevel::Warning,
                      "Remote value beyondFloat = 1e+300 is out of the float range; using the "
                      "default -1"));
  // Drops the range warnings, so the final count covers only the missing-key reads, which must
  // stay silent.
  log.Clear();

  EXPECT_FALSE(settings.HasKey("missing"));
  EXPECT_EQ(settings.GetInt("missing", -1), -1);
  EXPECT_EQ(settings.GetFloat("missing", 2.5f), 2.5f);
  EXPECT_EQ(settings.GetString("missing", "fallback"), "fallback");
  EXPECT_TRUE(settings.GetBool("missing", true));
  EXPECT_EQ(settings.GetJson("missing", "{}"), "{}");
  EXPECT_EQ(settings.GetValueText("missing"), "");
  EXPECT_EQ(log.Count(), 0u);
}

TEST_F(RemoteSettingsTest, WorldEndingMidFetchAbandonsItQuietly) {
  LoopbackServer endpoint;
  endpoint.server().Post("/config", [&](const httplib::Request&, httplib::Response& reply) {
    // Keeps the reply back until Stop, well past the end of the world below.
    endpoint.HoldUntilReleased(std::chrono::seconds(3));
    reply.set_content(R"({"late": 1})", "application/json");
  });
  endpoint.Start();
  // Declared outside the block because the listener refers to it and must not outlive it.
  int completed = 0;
  {
    // A world of its own, since the fixture's lives until the test is over and this one must end
    // during a fetch.
    World doomed;
    RemoteSettings& settings = doomed.Service<RemoteSettings>();
    settings.Configure({endpoint.Url("/config"), 2.0f, cacheFile, defaultsFile});
    settings.OnFetchCompleted.Add([&](ConfigOrigin) { ++completed; });
    settings.FetchConfigs(nullptr, nullptr);
    doomed.Step(1.0f / 60.0f);
  }
  // Releases the held reply only now, when the world that asked for it is gone, and joins the
  // server before the checks.
  endpoint.Stop();
  EXPECT_EQ(completed, 0);
  // An abandoned fetch must leave no trace on disk either.
  EXPECT_FALSE(fs::exists(cacheFile));
}

}  // namespace
}  // namespace engine
