#include "app/CommandLine.h"

#include <charconv>

namespace app {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

const char* UsageText() {
  return "Usage: fingerfire [options]\n"
         "Opens the game in a window; Escape or closing the window quits.\n"
         "  --headless            run without a window, stepping 1/60 s per frame\n"
         "  --autoplay            let the autopilot steer\n"
         "  --frames N            end after N frames of play (headless default: 600)\n"
         "  --levels N            end after N won levels (autoplay: at most 3N+10 games)\n"
         "  --level FILE          play one level file directly\n"
         "  --data-dir DIR        where preferences, caches and saved files live\n"
         "  --remote-config URL   where remote settings are fetched from\n"
         "  --seed S              seed of the random source\n"
         "  --report FILE         write a JSON report of the run\n"
         "  --replay FILE         play recorded touches and keys instead of live input\n"
         "  --record FILE         record touches and keys from the main scene on\n"
         "  --screenshot FILE     play --frames N (default 60) at 1/60 s in a hidden window and\n"
         "                        save the last frame as PNG\n"
         "  --help                show this text\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--headless") {
      cl.headless = true;
    } else if (arg == "--autoplay") {
      cl.autoplay = true;
    } else if (arg == "--help" || arg == "-h") {
      cl.help = true;
    } else if (arg == "--frames" || arg == "--levels" || arg == "--seed") {
      if (!value(text)) return std::nullopt;
      bool ok = false;
      if (arg == "--frames") {
        std::int64_t n = 0;
        ok = ParseNumber(text, n) && n >= 0;
        cl.frames = n;
      } else if (arg == "--levels") {
        int n = 0;
        ok = ParseNumber(text, n) && n >= 0;
        cl.levels = n;
      } else {
        std::uint32_t n = 0;
        ok = ParseNumber(text, n);
        cl.seed = n;
      }
      if (!ok) {
        error = arg + " takes a whole number, not '" + text + "'";
        return std::nullopt;
      }
    } else if (arg == "--data-dir") {
      if (!value(cl.dataDir)) return std::nullopt;
    } else if (arg == "--remote-config") {
      if (!value(cl.remoteConfigUrl)) return std::nullopt;
    } else if (arg == "--level") {
      if (!value(cl.levelFile)) return std::nullopt;
    } else if (arg == "--report") {
      if (!value(cl.reportFile)) return std::nullopt;
    } else if (arg == "--replay") {
      if (!value(cl.replayFile)) return std::nullopt;
    } else if (arg == "--record") {
      if (!value(cl.recordFile)) return std::nullopt;
    } else if (arg == "--screenshot") {
      if (!value(cl.screenshotFile)) return std::nullopt;
    } else {
      error = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  return cl;
}

}  // namespace app
