// The generator's two lists as a damaged package may hold them: the texture page index
// (pages.txt) and the list of packaged files (integrity.txt). The same bytes go to both readers;
// an index they accept keeps every piece on its page, in any arithmetic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/PageIndex.h"
#include "tests/fuzz/FuzzQuiet.h"

namespace {

// Every name the index could have placed: the rest of each line after its twelve fields.
void checkPlaces(const engine::PageIndex& index, std::string_view text) {
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        size_t at = 0;
        for (int field = 0; field < 12 && at != std::string_view::npos; ++field) {
            at = line.find(' ', at);
            if (at != std::string_view::npos) ++at;
        }
        if (at == std::string_view::npos) continue;
        const engine::PagePlace* place = index.find(std::string(line.substr(at)));
        if (!place) continue;
        const engine::PageIndex::PageSize* page = index.pageSize(place->page);
        if (!page) std::abort();
        auto onPage = [&](const engine::PagePiece& p) {
            return int64_t{p.x} + p.w <= page->width && int64_t{p.y} + p.h <= page->height &&
                   int64_t{p.px} + p.pw <= place->fullWidth &&
                   int64_t{p.py} + p.ph <= place->fullHeight;
        };
        if (!onPage(place->whole)) std::abort();
        for (const engine::PagePiece& part : place->parts) {
            if (!onPage(part)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silenceEventLines();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    int reports = 0;
    engine::PageIndex index =
        engine::PageIndex::parse(text, [&](int, const std::string&) { ++reports; });
    // One report at the most, and a reported index holds nothing.
    if (reports > 1 || (reports == 1 && !index.empty())) std::abort();
    checkPlaces(index, text);
    std::string problem;
    auto listed = engine::AssetLocator::parseIntegrity(text, problem);
    if (!problem.empty() && !listed.empty()) std::abort();
    return 0;
}
