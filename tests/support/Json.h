// The tests' one JSON reader: the game's dumps, the engine's writer's output, anything a test
// wants to read or hold to being exactly one well-formed value.
//
//     const Json dump = Json::parse(line);          // a null value when it is not JSON
//     EXPECT_TRUE(Json::wellFormed(text)) << text;  // one value, nothing after it
//     const std::optional<Json> value = Json::read(text, &why);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testsupport {

// A parsed JSON value; reading a missing key or index gives a null value, never a throw.
class Json {
  public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // The one value `text` holds (white space around it allowed), or nothing when the text is
    // not exactly one well-formed value; `why` then says where the reading stopped.
    static std::optional<Json> read(std::string_view text, std::string* why = nullptr);
    static Json parse(std::string_view text);  // a null value when the text is not JSON
    static bool wellFormed(std::string_view text) { return read(text).has_value(); }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    bool boolean() const { return boolean_; }
    double number() const { return number_; }
    const std::string& string() const { return string_; }
    size_t size() const;
    const Json& operator[](size_t index) const;
    const Json& operator[](std::string_view key) const;
    bool has(std::string_view key) const { return member(key) != nullptr; }
    // The value under `key`, or null when there is no such key.
    const Json* member(std::string_view key) const;
    const std::vector<Json>& items() const { return items_; }
    // An object's keys and values, in the order written.
    const std::vector<std::pair<std::string, Json>>& members() const { return members_; }

  private:
    friend class JsonReader;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<Json> items_;
    // In the order written; a dump's objects have a few dozen keys, so a search is cheap, and
    // one vector costs far fewer allocations than a tree (parsing dumps is most of a test's
    // time in a sanitizer build).
    std::vector<std::pair<std::string, Json>> members_;
};

// The null value that missing keys and indexes read as.
const Json& nullJson();

}  // namespace testsupport
