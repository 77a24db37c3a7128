// Log lines and event lines.
// Everything a person would notice goes out as one event line "[T] kind: text", with T the
// virtual time of the current frame. The platform backend decides where lines go (stdout for
// the headless runner and the desktop window); tests can capture them.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

#include "engine/base/ProcessWide.h"

namespace engine {

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vformat(const char* fmt, va_list args);

class EventLog {
  public:
    using Sink = std::function<void(const std::string& line)>;
    using Clock = std::function<double()>;

    // Both default to: stdout, time 0.
    void setSink(Sink sink);
    void setClock(Clock clock);

    // Writes "[T] kind: text", or "[T] kind" when the text is empty.
    void emit(std::string_view kind, std::string_view text);

  private:
    Sink sink_;
    Clock clock_;
};

// The process-wide event log, and the slot the runtime's reset replaces it in.
inline constinit ProcessWide<EventLog> processEvents;
EventLog& events();

// A line of the game's log: "[T] log: TEXT".
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A diagnostic about bad input (missing asset, damaged file): "[T] warning: TEXT".
void warn(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
