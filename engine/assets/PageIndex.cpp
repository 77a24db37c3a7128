/*
 * Turns the text of a texture page index into two maps, page sizes by file name and picture places
 * by picture name. readAll checks the header and the end line before it reads any entry, then
 * passes the lines in between to readLine, which hands part lines on to readPart. Entries build on
 * earlier ones: a picture needs its page listed above it, and a part its picture, because
 * checkPiece measures against what is already in the maps. Problems travel up as strings, with the
 * empty string meaning success.
 */
#include "engine/assets/PageIndex.h"

#include <charconv>
#include <cstdint>
#include <vector>

#include "engine/assets/EndLine.h"

namespace engine {

namespace {

// Splits off the first `count` words; the rest of the line is the last item (names hold spaces).
std::vector<std::string_view> words(std::string_view line, size_t count) {
    // The result has at most count + 1 items and fewer when the spaces run out, so callers compare
    // the size before they index. "page a.png 64 32" with count 3 gives four items. The items are
    // views into the line and own no text.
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
    // The whole word must be the number: "12x" stops early, "-1" is negative, and an empty or
    // overflowing word sets the error. The value may have been written even when the result is
    // false.
    return error == std::errc() && end == word.data() + word.size() && value >= 0;
}

constexpr int kMaxPageSide = 4096;
// As the largest picture the texture cache decodes from its own file.
constexpr int kMaxPictureSide = 4096;

// The eight numbers of a piece, from w[first]: its page rectangle, then its picture rectangle.
bool readPiece(const std::vector<std::string_view>& w, size_t first, PagePiece& piece) {
    // The pointers stand in the order of the fields on the line. The caller has already checked
    // that w reaches first + 7.
    int* numbers[] = {&piece.x,  &piece.y,  &piece.w,  &piece.h,
                      &piece.px, &piece.py, &piece.pw, &piece.ph};
    for (size_t i = 0; i < 8; ++i) {
        if (!readNumber(w[first + i], *numbers[i])) return false;
    }
    return true;
}

bool readKind(std::string_view word, bool& opaque) {
    // The result says whether the word is one of the two kinds; opaque says which.
    opaque = word == "opaque";
    return opaque || word == "alpha";
}

}  // namespace

// Empty when the piece lies on its page and within its picture. A picture drawn only in parts
// has no whole on the page: its line gives 0 0 0 0 as the place.
std::string PageIndex::checkPiece(const PagePiece& piece, const std::string& page, int fullWidth,
                                  int fullHeight, bool mayBeAbsent) const {
    auto size = pages_.find(page);
    if (size == pages_.end()) return "the page is not listed above";
    // In 64 bits: each number may be as large as an int holds, and their sums may not wrap.
    auto past = [](int at, int extent, int limit) {
        return int64_t{at} + int64_t{extent} > int64_t{limit};
    };
    // Four zeros pass only for a whole picture. Parts come with mayBeAbsent false, so a part needs
    // a real place.
    const bool absent = mayBeAbsent && piece.x == 0 && piece.y == 0 && piece.w == 0 && piece.h == 0;
    // A piece may touch the edge: on a page 64 wide, x 60 with w 4 ends at 64 and passes, while w
    // 5 is refused.
    if (!absent && (piece.w == 0 || piece.h == 0 || past(piece.x, piece.w, size->second.width) ||
                    past(piece.y, piece.h, size->second.height))) {
        return "the piece's place is not on its page";
    }
    // The page may store a piece smaller than the picture area it shows, but not larger. This
    // holds for an absent whole too, which still needs a picture rectangle that is not empty.
    if (piece.pw == 0 || piece.ph == 0 || piece.pw < piece.w || piece.ph < piece.h ||
        past(piece.px, piece.pw, fullWidth) || past(piece.py, piece.ph, fullHeight)) {
        return "the piece shows more than the picture or less than it stores";
    }
    return "";
}

bool PageIndex::readAll(std::string_view text, int& number, std::string& problem) {
    std::vector<std::string_view> lines = EndLine::split(text);
    number = 1;
    if (lines.empty() || lines.front() != kHeader) {
        problem = "not a texture page index";
        return false;
    }
    size_t between = 0;
    // Until the entries are read, problems concern the end line, so the last line's number is the
    // one reported.
    number = static_cast<int>(lines.size());
    // The size test keeps a lone header from being read as its own end line, and keeps the
    // subtraction of 2 below from wrapping.
    if (!EndLine::endsWithBreak(text) || lines.size() < 2 ||
        !EndLine::read(lines.back(), "lines", between)) {
        problem = "cut short: no end line";
        return false;
    }
    // Header and end line are not counted: five lines in all must declare 3. Blank lines between
    // them do count.
    if (between != lines.size() - 2) {
        problem = "the end line says " + std::to_string(between) + " lines, there are " +
                  std::to_string(lines.size() - 2);
        return false;
    }
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        // Reported line numbers start at 1, the index i at 0.
        number = static_cast<int>(i + 1);
        if (lines[i].empty()) continue;
        problem = readLine(lines[i]);
        if (!problem.empty()) return false;
    }
    if (places_.empty()) {
        problem = "no picture on any page";
        return false;
    }
    return true;
}

std::string PageIndex::readPart(std::string_view line) {
    // Ten words and the name: "part", eight numbers in w[1] to w[8], the kind in w[9], the name in
    // w[10]. The size test below comes first because the others index into w.
    auto w = words(line, 10);
    PagePiece part;
    if (w.size() != 11 || !readPiece(w, 1, part) || !readKind(w[9], part.opaque)) {
        return "a part line is 'part X Y W H PX PY PW PH opaque|alpha NAME'";
    }
    // The picture is found by name, so its line may stand anywhere above, not just directly
    // before.
    auto place = places_.find(std::string(w[10]));
    if (place == places_.end()) return "the part's picture is not listed above";
    PagePlace& p = place->second;
    std::string problem = checkPiece(part, p.page, p.fullWidth, p.fullHeight, false);
    if (!problem.empty()) return problem;
    p.parts.push_back(part);
    return "";
}

std::string PageIndex::readLine(std::string_view line) {
    if (line.substr(0, 5) == "part ") return readPart(line);
    if (line.substr(0, 5) == "page ") {
        auto w = words(line, 3);
        PageSize size;
        // The last item is the rest of the line, so an extra word after the height makes it fail
        // as a number.
        if (w.size() != 4 || !readNumber(w[2], size.width) || !readNumber(w[3], size.height) ||
            size.width == 0 || size.height == 0 || size.width > kMaxPageSide ||
            size.height > kMaxPageSide) {
            return "a page line is 'page FILE WIDTH HEIGHT'";
        }
        pages_[std::string(w[1])] = size;
        return "";
    }
    auto w = words(line, 12);
    // A line ending in a space after the twelfth field yields thirteen items with an empty name,
    // which is why the name is tested as well.
    if (w.size() != 13 || w[12].empty()) return "a picture line has twelve fields before the name";
    PagePlace place;
    place.page = std::string(w[0]);
    if (!readPiece(w, 1, place.whole) || !readNumber(w[9], place.fullWidth) ||
        !readNumber(w[10], place.fullHeight)) {
        return "a place or size is not a number";
    }
    if (!readKind(w[11], place.whole.opaque)) return "the twelfth field is 'opaque' or 'alpha'";
    if (place.fullWidth == 0 || place.fullHeight == 0 || place.fullWidth > kMaxPictureSide ||
        place.fullHeight > kMaxPictureSide) {
        return "the picture's full size is not a picture's";
    }
    std::string problem =
        checkPiece(place.whole, place.page, place.fullWidth, place.fullHeight, true);
    if (!problem.empty()) return problem;
    // A picture named twice keeps its last line; the parts gathered for the earlier one are
    // dropped with it.
    places_[std::string(w[12])] = std::move(place);
    return "";
}

}  // namespace engine
