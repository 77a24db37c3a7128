// The last line of the generator's lists (integrity.txt, pages.txt): "# end: N files". A list cut
// anywhere, at a line break too, has lost it, so a cut list reads as damaged, not as a shorter
// list that checks less.
#pragma once

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace engine::EndLine {

inline bool endsWithBreak(std::string_view text) {
    return !text.empty() && text.back() == '\n';
}

// The lines without their breaks; a text ending with a break has no empty line after it.
inline std::vector<std::string_view> split(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

inline std::string make(size_t count, std::string_view noun) {
    return "# end: " + std::to_string(count) + " " + std::string(noun);
}

// Whether the line is "# end: N NOUN", and N.
inline bool read(std::string_view line, std::string_view noun, size_t& count) {
    constexpr std::string_view kStart = "# end: ";
    if (line.substr(0, kStart.size()) != kStart) return false;
    line.remove_prefix(kStart.size());
    auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), count);
    if (error != std::errc() || end == line.data()) return false;
    line.remove_prefix(static_cast<size_t>(end - line.data()));
    return line.size() == noun.size() + 1 && line[0] == ' ' && line.substr(1) == noun;
}

}  // namespace engine::EndLine
