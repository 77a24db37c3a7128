/*
 * Decodes one character at a time and uses that check to build escaped text. printable steps
 * through its input by the length utf8CharLength reports, and by a single byte where it reports 0,
 * so it moves forward on bad input too.
 */
#include "engine/base/Utf8.h"

#include <cstdint>
#include <cstdio>

namespace engine {

// `at` must lie inside the text, since the first byte is read before any length check.
size_t utf8CharLength(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(at);
    if (first < 0x80) return 1;
    size_t length = 0;
    uint32_t code = 0, least = 0;
    if ((first & 0xE0) == 0xC0) {
        length = 2, code = first & 0x1F, least = 0x80;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3, code = first & 0x0F, least = 0x800;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4, code = first & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // C0 80 decodes to 0, below the 0x80 that needs two bytes, so it is refused as overlong.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char escaped[8];
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<uint8_t>(text[at]);
        const size_t length = utf8CharLength(text, at);
        if (length == 0 || c < 0x20 || c == 0x7F) {
            switch (c) {
                case '\r':
                    out += "\\r";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                    out += escaped;
            }
            ++at;
            continue;
        }
        // C1 controls (U+0080 to U+009F), which some terminals obey as escapes too.
        if (length == 2 && c == 0xC2 && static_cast<uint8_t>(text[at + 1]) < 0xA0) {
            // After C2 the second byte equals the code point: C2 9B is U+009B.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<uint8_t>(text[at + 1]));
            out += escaped;
        } else {
            out.append(text.substr(at, length));
        }
        at += length;
    }
    return out;
}

}  // namespace engine
