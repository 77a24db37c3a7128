/*
 * Builds a tree of Value objects from property list text by recursive descent, in one pass with
 * one cursor, pos_. parse() makes a Reader, runs document() once and then asks whether it failed.
 * valueFromTag() picks the branch for an element, and dict() and array() come back to it for their
 * children. Errors are not returned: the first one stays in the reader, the calls in progress
 * unwind with whatever they hold, and parse() drops that partial tree.
 */
#include "engine/particles/PlistParser.h"

#include <algorithm>
#include <cstdlib>

namespace engine::plist {

// Searches from the back, so with keys a, b, a a lookup of a gives items[2]. It relies on keys and
// items having equal length, which dict() keeps. The pointer leads into items and is good while
// that vector stays unchanged.
const Value* Value::find(std::string_view key) const {
    for (size_t i = keys.size(); i-- > 0;) {
        if (keys[i] == key) return &items[i];
    }
    return nullptr;
}

// The type decides, not the number field: a string holding 12 gives nothing rather than that
// field's default 0.
std::optional<double> Value::asNumber() const {
    if (type == Type::Real || type == Type::Integer) return number;
    if (type == Type::Boolean) return boolean ? 1.0 : 0.0;
    return std::nullopt;
}

namespace {

struct Tag {
    std::string name;
    bool closing = false;
    bool selfClosing = false;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// '/' is not in the set, so the name in <true/> ends at true and the slash is left for
// skipAttributes() to find.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == ':' || c == '.';
}

// The first byte carries the top bits and the sequence length, each later byte six more bits.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

class Reader {
  public:
    explicit Reader(std::string_view xml) : xml_(xml) {}

    // Unwraps <plist> and requires its closing tag; a different first tag is taken as the top
    // value itself. An empty <plist/> goes that second way and ends as an unknown element.
    Value document() {
        skipMisc();
        Tag tag = readTag();
        Value root;
        if (tag.name == "plist" && !tag.closing && !tag.selfClosing) {
            skipMisc();
            root = value(1);
            skipMisc();
            expectClose("plist");
        } else {
            root = valueFromTag(tag, 1);
        }
        skipMisc();
        if (pos_ < xml_.size()) fail("unexpected text after the end of the document");
        return root;
    }

    // The first error, if any: where it was met and what it was.
    bool failed() const { return failed_; }
    size_t errorOffset() const { return errorOffset_; }
    const std::string& errorMessage() const { return errorMessage_; }

    size_t lineAt(size_t offset) const {
        offset = std::min(offset, xml_.size());
        return 1 + static_cast<size_t>(std::count(xml_.begin(), xml_.begin() + offset, '\n'));
    }

  private:
    // The browser build has no exceptions, so an error is kept rather than thrown: the first one
    // is remembered and the reader jumps to the end, where every scan stops at once and every
    // loop sees failed() and returns.
    void fail(std::string message) {
        if (failed_) return;
        failed_ = true;
        // Taken before the cursor jumps to the end, or errors would be reported on the last line.
        errorOffset_ = pos_;
        errorMessage_ = std::move(message);
        pos_ = xml_.size();
    }

    bool startsWith(std::string_view s) const { return xml_.substr(pos_).starts_with(s); }

    void skipPast(std::string_view end, const char* what) {
        size_t found = xml_.find(end, pos_);
        // The cursor has not moved yet, so an unterminated comment is reported on the line where
        // it opens.
        if (found == std::string_view::npos) return fail(std::string("unterminated ") + what);
        pos_ = found + end.size();
    }

    // DOCTYPE may carry an internal subset in brackets, which can hold '>' characters.
    void skipDoctype() {
        int brackets = 0;
        for (; pos_ < xml_.size(); ++pos_) {
            char c = xml_[pos_];
            if (c == '[') ++brackets;
            if (c == ']') --brackets;
            if (c == '>' && brackets <= 0) {
                ++pos_;
                return;
            }
        }
        fail("unterminated <!DOCTYPE>");
    }

    void skipSpace() {
        while (pos_ < xml_.size() && isSpace(xml_[pos_])) ++pos_;
    }

    // Run where a comment may stand before a tag, because readTag() finds no name after "<!" or
    // "<?" and would fail. The loop accepts these pieces in any order and number.
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                skipPast("-->", "comment");
            } else if (startsWith("<?")) {
                skipPast("?>", "<?...?>");
            } else if (startsWith("<!DOCTYPE")) {
                skipDoctype();
            } else {
                return;
            }
        }
    }

    Tag readTag() {
        Tag tag;
        if (pos_ >= xml_.size()) {
            fail("unexpected end of file");
            return tag;
        }
        if (xml_[pos_] != '<') {
            fail("expected a tag");
            return tag;
        }
        ++pos_;
        if (pos_ < xml_.size() && xml_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        while (pos_ < xml_.size() && isNameChar(xml_[pos_])) tag.name += xml_[pos_++];
        if (tag.name.empty()) {
            fail("expected a tag name");
            return tag;
        }
        skipAttributes(tag);
        return tag;
    }

    // Attributes (plist version="1.0") carry nothing we need; quoted values may hold '>'.
    void skipAttributes(Tag& tag) {
        char quote = 0;
        for (; pos_ < xml_.size(); ++pos_) {
            char c = xml_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                tag.selfClosing = pos_ > 0 && xml_[pos_ - 1] == '/';
                ++pos_;
                return;
            }
        }
        fail("unterminated <" + tag.name + ">");
    }

    void expectClose(const std::string& name) {
        Tag tag = readTag();
        if (!tag.closing || tag.name != name) {
            fail("expected </" + name + "> but found <" + std::string(tag.closing ? "/" : "") +
                 tag.name + ">");
        }
    }

    Value value(int depth) { return valueFromTag(readTag(), depth); }

    Value valueFromTag(const Tag& tag, int depth) {
        if (failed()) return {};
        // The top value has depth 1 and each enclosing dict or array adds one. Leaves count too: a
        // string inside 64 nested arrays is at 65 and refused. The limit bounds the recursion and
        // so the stack it uses.
        if (depth > kMaxDepth) {
            fail("nested too deeply");
            return {};
        }
        // Met when a key has no value: in <dict><key>a</key></dict> the tag read as the value is
        // </dict>.
        if (tag.closing) {
            fail("unexpected </" + tag.name + ">");
            return {};
        }
        if (tag.name == "dict") return dict(tag, depth);
        if (tag.name == "array") return array(tag, depth);
        if (tag.name == "true" || tag.name == "false") return boolean(tag);
        // A new Value is a String, so string and date set no type, and a date is kept as its plain
        // text.
        Value v;
        if (tag.name == "string" || tag.name == "date") {
            v.text = content(tag);
        } else if (tag.name == "data") {
            v.type = Value::Type::Data;
            v.text = content(tag);
            std::erase_if(v.text, isSpace);
        } else if (tag.name == "real" || tag.name == "integer") {
            v.type = tag.name == "real" ? Value::Type::Real : Value::Type::Integer;
            v.number = number(content(tag));
        } else {
            fail("unknown element <" + tag.name + ">");
        }
        return v;
    }

    Value dict(const Tag& tag, int depth) {
        Value v;
        v.type = Value::Type::Dict;
        if (tag.selfClosing) return v;
        for (;;) {
            skipMisc();
            Tag next = readTag();
            if (failed() || (next.closing && next.name == "dict")) return v;
            if (next.name != "key" || next.closing) {
                fail("expected <key> in <dict>");
                return v;
            }
            v.keys.push_back(content(next));
            skipMisc();
            // Pushed right after its key, even when value() fails and returns an empty one, so
            // keys and items stay parallel.
            v.items.push_back(value(depth + 1));
        }
    }

    Value array(const Tag& tag, int depth) {
        Value v;
        v.type = Value::Type::Array;
        if (tag.selfClosing) return v;
        for (;;) {
            skipMisc();
            Tag next = readTag();
            // After an error the cursor stays at the end and no </array> can come, so without the
            // failed() test this loop would push empty values forever.
            if (failed() || (next.closing && next.name == "array")) return v;
            v.items.push_back(valueFromTag(next, depth + 1));
        }
    }

    Value boolean(const Tag& tag) {
        Value v;
        v.type = Value::Type::Boolean;
        v.boolean = tag.name == "true";
        if (!tag.selfClosing) {
            skipSpace();
            expectClose(tag.name);
        }
        return v;
    }

    double number(const std::string& text) {
        size_t begin = text.find_first_not_of(" \t\r\n");
        size_t end = text.find_last_not_of(" \t\r\n");
        if (begin == std::string::npos) {
            fail("empty number");
            return 0;
        }
        std::string trimmed = text.substr(begin, end - begin + 1);
        char* stop = nullptr;
        double n = std::strtod(trimmed.c_str(), &stop);
        // strtod stops at the first character it cannot use, so the whole text must be consumed:
        // "12px" stops after two characters and is refused.
        if (stop != trimmed.c_str() + trimmed.size()) fail("not a number: " + trimmed);
        return n;
    }

    // The text of a leaf element up to its closing tag.
    std::string content(const Tag& tag) {
        // There is no closing tag to read here. <string/> is thus an empty string, while <real/>
        // passes empty text to number() and fails there.
        if (tag.selfClosing) return {};
        std::string out;
        for (;;) {
            if (pos_ >= xml_.size()) {
                fail("unexpected end of file in <" + tag.name + ">");
                return out;
            }
            if (startsWith("<![CDATA[")) {
                size_t begin = pos_ + 9;
                skipPast("]]>", "CDATA section");
                if (failed()) return out;
                // skipPast() left the cursor behind "]]>", so its three characters are taken off
                // again. The section is copied as it stands, so &amp; inside it is not decoded.
                out.append(xml_.substr(begin, pos_ - 3 - begin));
            } else if (startsWith("<!--")) {
                skipPast("-->", "comment");
            } else if (xml_[pos_] == '<') {
                break;
            } else if (xml_[pos_] == '&') {
                entity(out);
            } else {
                out += xml_[pos_++];
            }
        }
        // A child element ends the text as well and is refused here: <string>a<b> reports that
        // </string> was expected.
        expectClose(tag.name);
        return out;
    }

    void entity(std::string& out) {
        size_t semicolon = xml_.find(';', pos_);
        // Keeps a stray '&' from pairing with a semicolon far away. The longest plain references
        // still fit: in &#1114111; the semicolon is 9 characters after the '&'.
        if (semicolon == std::string_view::npos || semicolon - pos_ > 10) return fail("bad entity");
        std::string_view name = xml_.substr(pos_ + 1, semicolon - pos_ - 1);
        static constexpr std::pair<std::string_view, char> kNamed[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        auto named = std::find_if(std::begin(kNamed), std::end(kNamed),
                                  [&](const auto& e) { return e.first == name; });
        if (named != std::end(kNamed)) {
            out += named->second;
        } else if (name.size() > 1 && name[0] == '#') {
            appendUtf8(out, characterReference(name.substr(1)));
        } else {
            return fail("unknown entity &" + std::string(name) + ";");
        }
        // Moving on to the semicolon would pull the cursor back from the end, and reading would
        // resume after the error.
        if (failed()) return;  // a bad character reference
        pos_ = semicolon + 1;
    }

    unsigned long characterReference(std::string_view digits) {
        int base = 10;
        // digits[0] exists because entity() calls this only when something follows the '#'.
        if (digits[0] == 'x' || digits[0] == 'X') {
            base = 16;
            digits.remove_prefix(1);
        }
        std::string text(digits);
        char* stop = nullptr;
        unsigned long cp = std::strtoul(text.c_str(), &stop, base);
        // For &#x; nothing is left after the prefix, and strtoul would stop at the terminator as
        // if all were well, so emptiness is tested by itself. The upper bound is Unicode's last
        // code point and keeps appendUtf8() within four bytes.
        if (text.empty() || *stop != '\0' || cp > 0x10FFFF) {
            fail("bad character reference");
            return 0;
        }
        return cp;
    }

    // Only a view: the text must outlive the reader. The finished values own copies of their
    // strings.
    std::string_view xml_;
    size_t pos_ = 0;
    bool failed_ = false;
    size_t errorOffset_ = 0;
    std::string errorMessage_;
};

}  // namespace

ParseResult parse(std::string_view xml) {
    Reader reader(xml);
    Value root = reader.document();
    if (!reader.failed()) return {std::move(root), {}};
    return {std::nullopt, "line " + std::to_string(reader.lineAt(reader.errorOffset())) + ": " +
                              reader.errorMessage()};
}

}  // namespace engine::plist
