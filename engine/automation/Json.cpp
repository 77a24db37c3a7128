/*
 * Appends JSON text straight to one growing string as the caller announces each element. Opening a
 * container, naming a key and writing a value all go through separate() first, which decides from
 * afterKey_ and the top of hasElement_ whether a comma is due. Begin and end calls must balance,
 * and inside an object each key must be followed by one value or container, because the caller
 * alone keeps that order.
 */
#include "engine/automation/Json.h"

#include <cmath>
#include <cstdio>

#include "engine/base/Utf8.h"

namespace engine {

// A value right after its key takes no comma, as the key already placed it. For the array 1, 2 the
// first value finds false and only sets the flag; the second finds true and writes ", " first.
// Outside any container nothing is written.
void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!hasElement_.empty()) {
        if (hasElement_.back()) out_ += ", ";
        hasElement_.back() = true;
    }
}

JsonWriter& JsonWriter::beginObject() {
    // Must run before the push: the comma belongs to the enclosing container, not to the new one.
    separate();
    out_ += '{';
    hasElement_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    // Needs a matching begin, since popping an empty vector is undefined. The parent's flag was
    // already set when this container opened.
    hasElement_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray() {
    separate();
    out_ += '[';
    hasElement_.push_back(false);
    return *this;
}

JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    hasElement_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    quoted(name);
    out_ += ": ";
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(int64_t n) {
    separate();
    out_ += std::to_string(n);
    return *this;
}

JsonWriter& JsonWriter::value(uint64_t n) {
    separate();
    out_ += std::to_string(n);
    return *this;
}

JsonWriter& JsonWriter::value(float n) {
    separate();
    number(n, 6);
    return *this;
}

JsonWriter& JsonWriter::value(double n) {
    separate();
    number(n, 9);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    out_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    quoted(text);
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

void JsonWriter::number(double n, int significantDigits) {
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(n)) {
        out_ += "null";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*g", significantDigits, n);
    // "-0" is valid JSON but reads as a bug in a dump.
    out_ += std::string_view(buffer) == "-0" ? "0" : buffer;
}

void JsonWriter::quoted(std::string_view text) {
    out_ += '"';
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // Bytes that are not UTF-8 (a damaged settings key, a picture's file name) would make
        // the whole dump invalid JSON: each becomes the replacement character.
        if (static_cast<unsigned char>(c) >= 0x80) {
            const size_t length = utf8CharLength(text, at);
            if (length == 0) {
                out_ += "\\ufffd";
            } else {
                out_.append(text.substr(at, length));
                // The loop's own ++at adds the last step: a three-byte character at 5 moves at to
                // 7, then 8.
                at += length - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out_ += escaped;
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
}

}  // namespace engine
