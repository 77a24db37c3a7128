// A small streaming JSON writer for the automation dump: objects, arrays, numbers, booleans,
// null and properly escaped strings, written on one line. Commas are placed by the writer, so
// callers only say what comes next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The name of the next value inside an object.
    JsonWriter& key(std::string_view name);

    JsonWriter& value(int64_t number);
    JsonWriter& value(int number) { return value(static_cast<int64_t>(number)); }
    JsonWriter& value(uint64_t number);
    // Up to 6 significant digits (floats) or 9 (doubles); non-finite numbers become null.
    JsonWriter& value(float number);
    JsonWriter& value(double number);
    JsonWriter& value(bool flag);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& null();

    const std::string& str() const { return out_; }

  private:
    void separate();
    void number(double n, int significantDigits);
    void quoted(std::string_view text);

    std::string out_;
    // Per open container: whether it already holds an element.
    std::vector<bool> hasElement_;
    bool afterKey_ = false;
};

}  // namespace engine
