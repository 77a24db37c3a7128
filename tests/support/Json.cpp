/*
 * Turns text into a tree of Json values in one forward pass and answers lookups on that tree. The
 * reader keeps a single position that its methods advance as they accept text; each returns false
 * at the first breach of the grammar, and that passes straight up to Json::read, which discards
 * the partly built value and reports the position. Lookups that find nothing return a reference to
 * one shared null value, so chained indexing works without checks.
 */
#include "tests/support/Json.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace testsupport {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The operators return references, so a miss needs an object that outlives the call; this static
// one serves them all.
const Json& nullJson() {
    static const Json null;
    return null;
}

// A recursive-descent reader that holds the text to the grammar: strings without raw control
// characters or unknown escapes, numbers as JSON writes them, one value and nothing after it.
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool read(Json& out) {
        if (!value(out)) return false;
        skipSpace();
        // Anything left after the value and its trailing space is an error, so "1 2" is refused.
        return pos_ == text_.size();
    }
    size_t position() const { return pos_; }

  private:
    bool value(Json& out) {
        skipSpace();
        if (atEnd()) return false;
        const char c = text_[pos_];
        if (c == '{') return object(out);
        if (c == '[') return array(out);
        if (c == '"') {
            out.kind_ = Json::Kind::String;
            return string(out.string_);
        }
        if (literal("true")) return set(out, Json::Kind::Bool, true);
        if (literal("false")) return set(out, Json::Kind::Bool, false);
        if (literal("null")) return set(out, Json::Kind::Null, false);
        // Whatever starts no other kind is tried as a number, so a stray letter or bracket fails
        // there.
        return number(out);
    }

    static bool set(Json& out, Json::Kind kind, bool flag) {
        out.kind_ = kind;
        out.boolean_ = flag;
        return true;
    }

    bool atEnd() const { return pos_ >= text_.size(); }
    bool at(char c) const { return !atEnd() && text_[pos_] == c; }

    // Only the prefix is compared: "trueish" passes here and is refused by the caller, which finds
    // "ish" where a separator or the end should be.
    bool literal(std::string_view word) {
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, then converted as a whole.
    bool number(Json& out) {
        const char* const first = text_.data() + pos_;
        const char* const end = text_.data() + text_.size();
        const char* p = first;
        if (p != end && *p == '-') ++p;
        // A leading zero stands alone, so "01" reads as 0 and the leftover 1 fails in the caller.
        if (p != end && *p == '0') {
            ++p;
        } else if (!skipDigits(p, end)) {
            return false;
        }
        if (p != end && *p == '.' && !skipDigits(++p, end)) return false;
        if (p != end && (*p == 'e' || *p == 'E')) {
            ++p;
            if (p != end && (*p == '+' || *p == '-')) ++p;
            if (!skipDigits(p, end)) return false;
        }
        // The position moves only once the whole form has matched, so a malformed number is
        // reported at its first character.
        pos_ += static_cast<size_t>(p - first);
        const auto [stop, error] = std::from_chars(first, p, out.number_);
        out.kind_ = Json::Kind::Number;
        // A well-formed number can still fail here: 1e999 is out of range for a double.
        return error == std::errc() && stop == p;
    }

    // Moves past one or more digits; false when there is none.
    static bool skipDigits(const char*& p, const char* end) {
        const char* const first = p;
        while (p != end && isDigit(*p)) ++p;
        return p != first;
    }

    bool string(std::string& out) {
        ++pos_;  // opening quote
        while (!atEnd()) {
            const char* const plain = text_.data() + pos_;
            const char* const end = text_.data() + text_.size();
            const char* p = plain;
            // A plain run is found first and appended in one go. The cast keeps UTF-8 bytes from
            // 0x80 up from counting as negative, and so as control characters, where char is
            // signed.
            while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
                ++p;
            }
            out.append(plain, p);
            pos_ += static_cast<size_t>(p - plain);
            if (atEnd() || static_cast<unsigned char>(text_[pos_]) < 0x20) return false;
            // The run stopped at a quote or a backslash, and either is consumed here; a backslash
            // goes on to escape.
            if (text_[pos_++] == '"') return true;
            if (!escape(out)) return false;
        }
        return false;
    }

    // After a backslash.
    bool escape(std::string& out) {
        if (atEnd()) return false;
        const char e = text_[pos_++];
        // The two strings are parallel and must keep the same order: 'n' is at index 5 in the
        // first, and the newline is at index 5 in the second.
        static constexpr std::string_view kFrom = "\"\\/bfnrt";
        static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
        if (const size_t i = kFrom.find(e); i != std::string_view::npos) {
            out += kTo[i];
            return true;
        }
        return e == 'u' && codePoint(out);
    }

    // Four hex digits; the dumps escape only control characters, so anything wider reads as '?'.
    bool codePoint(std::string& out) {
        unsigned code = 0;
        for (int i = 0; i < 4; ++i, ++pos_) {
            const int digit = atEnd() ? -1 : hexDigit(text_[pos_]);
            if (digit < 0) return false;
            code = code * 16 + static_cast<unsigned>(digit);
        }
        out += code < 0x80 ? static_cast<char>(code) : '?';
        return true;
    }

    // The items of an array or the members of an object, `item` reading each.
    template <class Item>
    bool listUntil(char close, Item item) {
        ++pos_;  // the opening bracket
        skipSpace();
        // An empty list is accepted only here, before any item. After a comma another item must
        // follow, so "[1,]" fails.
        if (at(close)) return ++pos_, true;
        while (true) {
            if (!item()) return false;
            skipSpace();
            if (atEnd()) return false;
            const char next = text_[pos_++];
            if (next == close) return true;
            if (next != ',') return false;
        }
    }

    bool array(Json& out) {
        out.kind_ = Json::Kind::Array;
        // Read in place: the element's own reading never touches its parent's vector.
        return listUntil(']', [&] { return value(out.items_.emplace_back()); });
    }

    bool object(Json& out) {
        out.kind_ = Json::Kind::Object;
        // Room for a dump node's two dozen keys: regrowing the vector was much of the parse.
        out.members_.reserve(24);
        return listUntil('}', [&] {
            skipSpace();
            std::string key;
            if (!at('"') || !string(key)) return false;
            skipSpace();
            if (!at(':')) return false;
            ++pos_;
            // Duplicate keys are all kept, in order. member returns the first match, so
            // {"a":1,"a":2} has size 2 and reads "a" as 1.
            return value(out.members_.emplace_back(std::move(key), Json()).second);
        });
    }

    void skipSpace() {
        while (!atEnd() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

std::optional<Json> Json::read(std::string_view text, std::string* why) {
    Json out;
    JsonReader reader(text);
    if (reader.read(out)) return out;
    // Counted from 1: "[1,]" stops at index 3, the closing bracket, and is reported as character
    // 4. Text that ends too early is reported one past its last character.
    if (why) *why = "not JSON at character " + std::to_string(reader.position() + 1);
    return std::nullopt;
}

Json Json::parse(std::string_view text) {
    std::optional<Json> value = read(text);
    // The text "null" and malformed text both come out as a null value; read or wellFormed tells
    // them apart.
    return value ? std::move(*value) : Json();
}

size_t Json::size() const {
    // Strings, numbers and the other scalars have no items, so their size is 0.
    return kind_ == Kind::Object ? members_.size() : items_.size();
}

const Json& Json::operator[](size_t index) const {
    // Only array items are indexed; a position in an object gives null, even when it is below
    // size().
    return index < items_.size() ? items_[index] : nullJson();
}

const Json* Json::member(std::string_view key) const {
    for (const auto& [name, value] : members_) {
        if (name == key) return &value;
    }
    return nullptr;
}

const Json& Json::operator[](std::string_view key) const {
    const Json* found = member(key);
    return found ? *found : nullJson();
}

}  // namespace testsupport
