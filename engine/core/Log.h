#pragma once
// The engine log: error, warning and info lines with exact texts.
// Lines go to stderr as "[error] text"; a LogCapture records them instead (tests assert on them).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Error, Warning, Info };

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string text;
};

class Log {
 public:
  /// Writes one line; main thread only.
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Write(LogLevel level, std::string_view text);

  /// Silences info lines on stderr (headless runs); errors and warnings always print.
  static void SetInfoToStderr(bool enabled);

  static const char* LevelName(LogLevel level);
};

/// While alive, records every log line (the innermost capture wins). With `echo` the lines
/// still reach stderr as well.
class LogCapture {
 public:
  explicit LogCapture(bool echo = false);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& lines() const { return _lines; }
  /// True when a line of this level has exactly this text.
  bool Has(LogLevel level, std::string_view text) const;
  std::size_t Count(LogLevel level) const;
  std::size_t Count() const { return _lines.size(); }
  void Clear() { _lines.clear(); }

 private:
  friend class Log;
  std::vector<LogLine> _lines;
  LogCapture* _outer = nullptr;
  bool _echo = false;
};

}  // namespace engine
