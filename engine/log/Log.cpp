#include "engine/log/Log.h"

#include <cstdio>
#include <vector>

#include "engine/base/Utf8.h"

namespace engine {

EventLog& events() {
    return processEvents.get();
}

// Formats twice: the first pass writes nothing and returns the length, on a copy because reading a
// va_list uses it up. For "abc" the size is 3 and the second pass gets 4, leaving room for the
// terminator. An error or an empty result gives an empty string.
std::string vformat(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int size = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (size <= 0) return {};
    std::string out(static_cast<size_t>(size), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

void EventLog::setSink(Sink sink) {
    sink_ = std::move(sink);
}
void EventLog::setClock(Clock clock) {
    clock_ = std::move(clock);
}

void EventLog::emit(std::string_view kind, std::string_view text) {
    double t = clock_ ? clock_() : 0.0;
    std::string line = format("[%.3f] ", t);
    line.append(kind);
    if (!text.empty()) {
        line.append(": ");
        // One event per line, and nothing in it for the terminal to obey: a line break inside
        // the text is written as \n, other control bytes and bytes that are not UTF-8 escaped.
        line.append(printable(text));
    }
    if (sink_) {
        sink_(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
}

void log(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    events().emit("log", text);
}

void warn(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    events().emit("warning", text);
}

}  // namespace engine
