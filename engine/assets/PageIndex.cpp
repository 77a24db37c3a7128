#include "engine/assets/PageIndex.h"

#include <charconv>
#include <vector>

namespace engine {

namespace {

// Splits off the first `count` words; the rest of the line is the last item (names hold spaces).
std::vector<std::string_view> words(std::string_view line, size_t count) {
    std::vector<std::string_view> out;
    while (out.size() < count) {
        size_t space = line.find(' ');
        if (space == std::string_view::npos) break;
        out.push_back(line.substr(0, space));
        line.remove_prefix(space + 1);
    }
    out.push_back(line);
    return out;
}

bool readNumber(std::string_view word, int& value) {
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && value >= 0;
}

constexpr int kMaxPageSide = 4096;

}  // namespace

std::string PageIndex::readPart(std::string_view line) {
    auto w = words(line, 6);
    PagePart part;
    if (w.size() != 7 || !readNumber(w[1], part.x) || !readNumber(w[2], part.y) ||
        !readNumber(w[3], part.w) || !readNumber(w[4], part.h) ||
        (w[5] != "opaque" && w[5] != "alpha")) {
        return "a part line is 'part X Y W H opaque|alpha NAME'";
    }
    part.opaque = w[5] == "opaque";
    auto place = places_.find(std::string(w[6]));
    if (place == places_.end()) return "the part's picture is not listed above";
    const PagePlace& p = place->second;
    if (part.w == 0 || part.h == 0 || part.x < p.x || part.y < p.y || part.x + part.w > p.x + p.w ||
        part.y + part.h > p.y + p.h) {
        return "the part is not within its picture";
    }
    place->second.parts.push_back(part);
    return "";
}

std::string PageIndex::readLine(std::string_view line) {
    if (line.substr(0, 5) == "part ") return readPart(line);
    if (line.substr(0, 5) == "page ") {
        auto w = words(line, 3);
        PageSize size;
        if (w.size() != 4 || !readNumber(w[2], size.width) || !readNumber(w[3], size.height) ||
            size.width == 0 || size.height == 0 || size.width > kMaxPageSide ||
            size.height > kMaxPageSide) {
            return "a page line is 'page FILE WIDTH HEIGHT'";
        }
        pages_[std::string(w[1])] = size;
        return "";
    }
    auto w = words(line, 10);
    if (w.size() != 11 || w[10].empty()) return "a picture line has ten fields before the name";
    PagePlace place;
    place.page = std::string(w[0]);
    int* numbers[] = {&place.x,    &place.y,   &place.w,         &place.h,
                      &place.left, &place.top, &place.fullWidth, &place.fullHeight};
    for (size_t i = 0; i < 8; ++i) {
        if (!readNumber(w[i + 1], *numbers[i])) return "a place or size is not a number";
    }
    if (w[9] != "opaque" && w[9] != "alpha") return "the ninth field is 'opaque' or 'alpha'";
    place.opaque = w[9] == "opaque";
    auto page = pages_.find(place.page);
    if (page == pages_.end()) return "the page is not listed above";
    if (place.w == 0 || place.h == 0 || place.x + place.w > page->second.width ||
        place.y + place.h > page->second.height) {
        return "the picture's place is not on its page";
    }
    if (place.left + place.w > place.fullWidth || place.top + place.h > place.fullHeight) {
        return "the picture's trimmed part is larger than the picture";
    }
    places_[std::string(w[10])] = std::move(place);
    return "";
}

}  // namespace engine
