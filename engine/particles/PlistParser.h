// Reads XML property lists, the format particle-designer files are saved in, into a tree of
// values: dict, array, string, real, integer, true, false, data (base64 text kept as text).
// Hand-written and small: comments and the <?xml?>/<!DOCTYPE> prolog are skipped, the five
// standard entities and numeric character references are decoded. Malformed input yields an
// error naming the line, never a crash; nesting deeper than kMaxDepth is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::plist {

inline constexpr int kMaxDepth = 64;

struct Value {
    enum class Type { String, Real, Integer, Boolean, Data, Array, Dict };

    Type type = Type::String;
    std::string text;   // string, and data as its base64 text with whitespace removed
    double number = 0;  // real and integer
    bool boolean = false;
    std::vector<Value> items;       // array items, or dict values in file order
    std::vector<std::string> keys;  // dict keys, parallel to items

    // The value under a dict key (the last one when a key repeats), or null.
    const Value* find(std::string_view key) const;
    // Real, integer and boolean values read as numbers.
    std::optional<double> asNumber() const;
};

struct ParseResult {
    std::optional<Value> root;
    std::string error;  // "line N: what is wrong" when root is empty
};

// The document's top value: the one inside <plist>, or a bare value.
ParseResult parse(std::string_view xml);

}  // namespace engine::plist
