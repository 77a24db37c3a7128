// The index of the texture pages the asset generator writes (pages.txt): which page each
// picture lies on, where, and the picture's full size. It is hostile input like any file: a line
// that does not read, a number past a page, or a cut index (without its end line) is one report
// (naming the line) and no index at all, so every picture loads from its own file.
// After the header line, and before the end line "# end: N lines" (N the lines between them):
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

    // The first problem goes to report(line number, what), and then the index is empty.
    template <typename Report>
    static PageIndex parse(std::string_view text, Report report);

    // The size the index gives a page, or nothing for a page it does not list.
    struct PageSize {
        int width = 0, height = 0;
    };
    const PageSize* pageSize(const std::string& file) const {
        auto it = pages_.find(file);
        return it == pages_.end() ? nullptr : &it->second;
    }

    const PagePlace* find(const std::string& picture) const {
        auto it = places_.find(picture);
        return it == places_.end() ? nullptr : &it->second;
    }
    bool empty() const { return places_.empty(); }

  private:
    // False, with the line and what is wrong, at the first problem.
    bool readAll(std::string_view text, int& number, std::string& problem);
    // Empty when the line is right; otherwise what is wrong with it.
    std::string readLine(std::string_view line);
    std::string readPart(std::string_view line);
    std::string checkPiece(const PagePiece& piece, const std::string& page, int fullWidth,
                           int fullHeight, bool mayBeAbsent) const;

    std::map<std::string, PageSize> pages_;
    std::map<std::string, PagePlace> places_;
};

template <typename Report>
PageIndex PageIndex::parse(std::string_view text, Report report) {
    PageIndex index;
    int number = 0;
    std::string problem;
    if (index.readAll(text, number, problem)) return index;
    report(number, problem);
    return {};
}

}  // namespace engine
