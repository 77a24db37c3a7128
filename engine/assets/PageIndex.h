// The index of the texture pages the asset generator writes (pages.txt): which page each
// picture lies on, where, and the picture's full size. A line that does not read is reported
// (naming the file and line) and left out; its picture then loads from its own file.
// After the header line:
//     page FILE WIDTH HEIGHT
//     PAGE X Y W H PX PY PW PH FULL_W FULL_H opaque|alpha NAME
//     part X Y W H PX PY PW PH opaque|alpha NAME       (a band of the picture above)
// X Y W H are page pixels, PX PY PW PH the picture pixels they show (from its top left), and
// NAME is the rest of the line (names hold spaces). A picture cut into parts may lie on the
// page only as its parts: its own place is then 0 0 0 0.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

struct PagePlace {
    std::string page;  // the page's file name
    PagePiece whole;   // the trimmed picture
    int fullWidth = 0, fullHeight = 0;
    std::vector<PagePiece> parts;  // empty: drawn whole
};

class PageIndex {
  public:
    static constexpr const char* kFile = "pages.txt";
    static constexpr const char* kHeader = "# booboo-clinic texture pages 2";

    // Problems go to report(line number, what); the text need not hold any page.
    template <typename Report>
    static PageIndex parse(std::string_view text, Report report);

    const PagePlace* find(const std::string& picture) const {
        auto it = places_.find(picture);
        return it == places_.end() ? nullptr : &it->second;
    }
    bool empty() const { return places_.empty(); }

  private:
    // Empty when the line is right; otherwise what is wrong with it.
    std::string readLine(std::string_view line);
    std::string readPart(std::string_view line);
    std::string checkPiece(const PagePiece& piece, const std::string& page, int fullWidth,
                           int fullHeight, bool mayBeAbsent) const;

    struct PageSize {
        int width = 0, height = 0;
    };
    std::map<std::string, PageSize> pages_;
    std::map<std::string, PagePlace> places_;
};

template <typename Report>
PageIndex PageIndex::parse(std::string_view text, Report report) {
    PageIndex index;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (number == 1) {
            if (line != kHeader) {
                report(number, "not a texture page index");
                return {};
            }
            continue;
        }
        if (line.empty()) continue;
        std::string problem = index.readLine(line);
        if (!problem.empty()) report(number, problem);
    }
    return index;
}

}  // namespace engine
