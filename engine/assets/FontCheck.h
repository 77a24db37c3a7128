// Checks a TrueType font before stb_truetype reads it. stb_truetype trusts every offset, count
// and glyph index in the file, so a cut or damaged font would make it read outside the bytes,
// assert or recurse forever; the check covers everything the text rasterizer makes it read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct FontGlyph {
    // The outline lies inside the glyph table and stb_truetype can draw it. A glyph that is not
    // drawable keeps its advance but is not drawn.
    bool drawable = false;
    // False for a glyph without an outline, as for a space.
    bool outlined = false;
    // Font units around every point stb_truetype makes of the outline. The box stored in the
    // font may leave points out by a unit, and stb_truetype's rasterizer asserts on points above
    // its bitmap.
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

struct FontCheck {
    // Why stb_truetype must not read the font at all; empty when it may.
    std::string problem;
    // By glyph index.
    std::vector<FontGlyph> glyphs;

    int numGlyphs() const { return static_cast<int>(glyphs.size()); }
    int damagedGlyphs() const;
};

FontCheck checkFont(const uint8_t* data, size_t size);

}  // namespace engine
