/*
 * Routes each log line to the innermost LogCapture, to stderr, or to both. Captures form a stack:
 * gCapture points at the newest and each remembers the one it replaced, so they have to be
 * destroyed in reverse order of creation.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogCapture* gCapture = nullptr;
bool gInfoToStderr = true;
}  // namespace

const char* Log::LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Error:
      return "error";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Info:
      return "info";
  }
  return "info";
}

void Log::SetInfoToStderr(bool enabled) {
  gInfoToStderr = enabled;
}

void Log::Write(LogLevel level, std::string_view text) {
  bool print = true;
  if (gCapture != nullptr) {
    gCapture->_lines.push_back({level, std::string(text)});
    print = gCapture->_echo;
  }
  // Comes after the echo choice, so silenced info lines stay off stderr even under an echoing
  // capture, which still records them.
  if (level == LogLevel::Info && !gInfoToStderr) print = false;
  if (print) {
    // The precision bounds the print because a string_view need not end in a null.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()),
                 text.data());
  }
}

LogCapture::LogCapture(bool echo) : _outer(gCapture), _echo(echo) {
  gCapture = this;
}

LogCapture::~LogCapture() {
  gCapture = _outer;
}

bool LogCapture::Has(LogLevel level, std::string_view text) const {
  for (const LogLine& line : _lines) {
    if (line.level == level && line.text == text) return true;
  }
  return false;
}

std::size_t LogCapture::Count(LogLevel level) const {
  std::size_t n = 0;
  for (const LogLine& line : _lines)
    n += line.level == level ? 1 : 0;
  return n;
}

}  // namespace engine
