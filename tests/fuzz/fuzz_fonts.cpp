// Font bytes as the packaged font's reach the text rasterizer: checked, then used to draw a
// label of the game's with a shadow, as its title labels are. A damaged font gives a placeholder
// box or blank glyphs, never a read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/assets/TextRasterizer.h"
#include "tests/fuzz/FuzzQuiet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silenceEventLines();
    engine::LabelStyle style;
    style.fontName = "fuzz.ttf";
    style.fontSize = 24;
    style.shadow = true;
    engine::rasterizeTextWithFont(style.fontName, std::vector<uint8_t>(data, data + size),
                                  "Pop 5 Pink ballon\n0/5 Level", style);
    return 0;
}
