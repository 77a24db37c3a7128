// Text from files and command lines is bytes: these tell valid UTF-8 from the rest, so that a
// dump stays valid JSON and an error line stays one line that does nothing to the terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The length (1 to 4) of the valid UTF-8 character at `at`, or 0 when the bytes there are not
// one (a stray continuation byte, an overlong form, a surrogate, a cut character).
size_t utf8CharLength(std::string_view text, size_t at);

// The text as one printable line: control characters (C0, DEL, C1) and bytes that are not UTF-8
// are shown escaped, "\r", "\n", "\t", "\x1b", "\u009b"; everything else is kept.
std::string printable(std::string_view text);

}  // namespace engine
