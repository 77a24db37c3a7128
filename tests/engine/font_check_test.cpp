// The font check on a small font the test builds byte by byte, so every field the check reads is
// set on purpose: each table at the least size that holds what stb_truetype reads passes, a byte
// less is refused with its own reason; and the glyph boxes of the packaged font, checked against
// the points stb_truetype itself makes of every outline.
#include <gtest/gtest.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/assets/FontCheck.h"

namespace engine {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits of v, high byte first, the byte order of the multi-byte fields in a
// TrueType file. Higher bits are dropped, so negative numbers go in as two's complement: -500 is
// stored as FE 0C.
void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
// Overwrites two bytes that must already be there: at() throws std::out_of_range past the end
// instead of growing the table, so a case that edits a wrong offset fails loudly.
void set16(Bytes& b, size_t at, uint32_t v) {
    b.at(at) = static_cast<uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<uint8_t>(v);
}
void set32(Bytes& b, size_t at, uint32_t v) {
    set16(b, at, v >> 16);
    set16(b, at + 2, v & 0xFFFF);
}
uint32_t get16(const Bytes& b, size_t at) {
    return uint32_t{b.at(at)} << 8 | b.at(at + 1);
}
// Each byte is widened to uint32_t before its shift, since a top byte of 0x80 or more shifted as
// an int would run into the sign bit.
uint32_t get32(const Bytes& b, size_t at) {
    return uint32_t{b.at(at)} << 24 | uint32_t{b.at(at + 1)} << 16 | uint32_t{b.at(at + 2)} << 8 |
           b.at(at + 3);
}
Bytes zeros(size_t n) {
    return Bytes(n, 0);
}

// Outlines of the small font, glyph by glyph.
//  1: a square 0..500 x 0..700 with a triangle inside, in every coordinate encoding (words, bytes
//     of either sign, repeated flags, unchanged values); its stored box is a unit short.
//  2: glyph 1 moved by (30, -20), the offsets in bytes.
//  3: glyph 1 moved by (1000, 50) in words and scaled by a whole 2 x 2 matrix.
//  0 and 4: no outline.
Bytes square() {
    // The cases below edit this glyph by byte offset: contour count at 0, box at 2, 4, 6 and 8,
    // contour ends at 10 and 12, instruction length at 14, flags at 16 to 22, x steps at 23 to 29,
    // y steps at 30 to 36. That makes 37 bytes, so a change in the layout here must be followed
    // there.
    Bytes g;
    put16(g, 2);                                             // contours
    put16(g, 0), put16(g, 0), put16(g, 499), put16(g, 699);  // the box, a unit short
    put16(g, 3), put16(g, 6);                                // contour ends
    put16(g, 0);                                             // no instructions
    // Points (0,0) (500,0) (500,700) (0,700), then (100,100) (200,100) (150,200).
    const uint8_t on = 1, xShort = 2, yShort = 4, repeat = 8, xSame = 16, ySame = 32;
    // The "same" bit has two meanings. With the short bit it is the sign of a one-byte step, set
    // for plus; without it, it says the coordinate is unchanged and nothing is stored, and when
    // both are clear a signed word is stored.
    g.insert(g.end(), {on | xSame | ySame,               // both unchanged
                       on | ySame,                       // x word +500
                       on | xSame,                       // y word +700
                       on | ySame,                       // x word -500
                       on | xShort | xSame | repeat, 1,  // two points: x byte +100, y word
                       on | xShort | yShort | ySame});   // x byte -50, y byte +100
    // All x steps are stored before any y step, each relative to the point before. The steps 0,
    // +500, 0, -500, +100, +100, -50 give x = 0, 500, 500, 0, 100, 200, 150; the two zeros take no
    // bytes.
    put16(g, 500), put16(g, static_cast<uint16_t>(-500));
    g.insert(g.end(), {100, 100, 50});
    // The y steps 0, 0, +700, 0, -600, 0, +100 give y = 0, 0, 700, 700, 100, 100, 200. The second
    // 0 among the triangle's points is stored as a word because the repeated flag asks for one.
    put16(g, 700), put16(g, static_cast<uint16_t>(-600)), put16(g, 0);
    g.push_back(100);
    return g;
}

Bytes movedByBytes() {
    // A glyph made of components has 0xFFFF, -1, for its contour count. Its box is left at zero,
    // then the flags are at byte 10, the component's glyph number at 12 and the two offsets at 14
    // and 15; the glyph cases edit the fields at 10 and 12.
    Bytes g;
    put16(g, 0xFFFF);  // made of components
    put16(g, 0), put16(g, 0), put16(g, 0), put16(g, 0);
    put16(g, 0x0002);  // placed by offsets, in bytes
    put16(g, 1);
    g.push_back(30), g.push_back(static_cast<uint8_t>(-20));
    return g;
}

Bytes movedAndTurned() {
    // Trace of the square's corner (500, 700): x = 500 + 1000 = 1500, times 1.03078 is 1546; y =
    // 125 + 350 + 50 = 525, times 0.5 is 262. The matrix is the last 8 of the 26 bytes, so cutting
    // the glyph to 24 loses its final value.
    Bytes g;
    put16(g, 0xFFFF);
    put16(g, 0), put16(g, 0), put16(g, 0), put16(g, 0);
    put16(g, 0x0001 | 0x0002 | 0x0080);  // words, offsets, a 2 x 2 matrix
    put16(g, 1);
    put16(g, 1000), put16(g, 50);
    put16(g, 0x4000), put16(g, 0x1000), put16(g, 0), put16(g, 0x2000);  // 1, 0.25; 0, 0.5
    return g;
}

// A font in parts, which a case changes before build() joins them. The fixed tables are filled by
// the constructor, while the outlines and their locations are written only by build(), so a case
// can edit a glyph without recomputing any offset.
struct SmallFont {
    // Keyed by tag. A "loca" or "glyf" entry put here by a case is used in place of the one
    // build() makes from the glyphs.
    std::map<std::string, Bytes> tables;
    // The glyph count is also written in maxp and hhea, and hmtx is sized for it; a case that
    // changes the number of glyphs has to keep these in step, as setGlyphs does.
    std::vector<Bytes> glyphs = {{}, square(), movedByBytes(), movedAndTurned(), {}};
    bool longLocations = false;
    // Erased after the location and outline tables are added, so those two can be left out as
    // well.
    std::vector<std::string> leaveOut;
    std::function<void(Bytes&)> changeLocations;  // on the locations as built

    SmallFont() {
        // The fields left at zero count too: the location format at byte 50 of head is 0, which
        // means short locations. The ascent of 800 and descent of -200 set below make a font
        // height of 1000.
        Bytes head = zeros(54);
        tables["head"] = head;
        Bytes hhea = zeros(36);
        set16(hhea, 4, 800);                          // ascent
        set16(hhea, 6, static_cast<uint16_t>(-200));  // descent
        set16(hhea, 34, 5);                           // long metrics
        tables["hhea"] = hhea;
        Bytes maxp = zeros(6);
        set32(maxp, 0, 0x00005000);
        set16(maxp, 4, 5);
        tables["maxp"] = maxp;
        Bytes hmtx;
        // Five full metrics of 4 bytes each, 20 bytes with none to spare, so taking away one byte
        // makes the table too short.
        for (int g = 0; g < 5; ++g) put16(hmtx, 600), put16(hmtx, 0);
        tables["hmtx"] = hmtx;
        tables["cmap"] = characterMap(segmentMap());
    }

    // One subtable, Unicode BMP of the Windows platform.
    static Bytes characterMap(const Bytes& subtable, uint16_t platform = 3, uint16_t encoding = 1) {
        Bytes cmap;
        // The header is 4 bytes and its single record 8, which puts the subtable at offset 12. The
        // record's own offset field is at byte 8.
        put16(cmap, 0), put16(cmap, 1);
        put16(cmap, platform), put16(cmap, encoding), put32(cmap, 12);
        cmap.insert(cmap.end(), subtable.begin(), subtable.end());
        return cmap;
    }
    // 'A'..'D' to glyphs 1..4 by a delta, and the closing segment.
    static Bytes segmentMap() {
        // Offsets the cases edit: doubled segment count at 6, search fields at 8, 10 and 12, ends
        // at 14, starts at 20, deltas at 24, range offsets at 28. With 2 segments that is 14 + 8 *
        // 2 + 2 = 32 bytes, as the length field says.
        Bytes m;
        put16(m, 4), put16(m, 32), put16(m, 0);
        put16(m, 4), put16(m, 4), put16(m, 1), put16(m, 0);     // 2 segments: 2 * 2, log 1, 0
        put16(m, 'D'), put16(m, 0xFFFF), put16(m, 0);           // ends, padding
        put16(m, 'A'), put16(m, 0xFFFF);                        // starts
        // Deltas are added modulo 65536: 'A' is 65, and 65 - 64 gives glyph 1, while 'D' gives 4.
        // The closing segment's 0xFFFF + 1 wraps to glyph 0.
        put16(m, static_cast<uint16_t>(1 - 'A')), put16(m, 1);  // deltas
        put16(m, 0), put16(m, 0);                               // range offsets
        return m;
    }

    // Writes the outlines and their locations, applies the case's changes in a fixed order, then
    // lays out the directory and the table bodies. It works on a copy of the tables, so the
    // SmallFont itself stays as the case left it.
    Bytes build() const {
        auto all = tables;
        Bytes loca, glyf;
        for (const Bytes& g : glyphs) {
            // Short locations hold half the byte offset, long ones the offset itself. The location
            // is written before the glyph is appended, so a glyph without bytes shares its start
            // with the next entry and has no outline.
            longLocations ? put32(loca, static_cast<uint32_t>(glyf.size()))
                          : put16(loca, static_cast<uint32_t>(glyf.size() / 2));
            glyf.insert(glyf.end(), g.begin(), g.end());
            // Glyphs start at even offsets, since halving an odd one for a short location would
            // lose its last bit.
            if (glyf.size() % 2) glyf.push_back(0);
        }
        // One entry more than there are glyphs: the last one ends the last glyph.
        longLocations ? put32(loca, static_cast<uint32_t>(glyf.size()))
                      : put16(loca, static_cast<uint32_t>(glyf.size() / 2));
        // This must come after the closing entry, because the cases that use it change entry 5,
        // the end of glyph 4.
        if (changeLocations) changeLocations(loca);
        if (!all.count("loca")) all["loca"] = loca;
        if (!all.count("glyf")) all["glyf"] = glyf;
        // Only the long format is written here, so a format set by a case, such as 2, stays as it
        // is when locations are short.
        if (longLocations) set16(all["head"], 50, 1);
        for (const auto& tag : leaveOut) all.erase(tag);
        Bytes font;
        put32(font, 0x00010000);
        put16(font, static_cast<uint32_t>(all.size())), put16(font, 0), put16(font, 0),
            put16(font, 0);
        // Table bodies follow the 12-byte header and one 16-byte record per table. For the usual
        // seven tables they start at 12 + 112 = 124.
        size_t offset = 12 + 16 * all.size();
        Bytes body;
        // The map goes through its tags in byte order, so "cmap" is the first record of an
        // unchanged font; the directory test relies on that to find its fields.
        for (const auto& [tag, bytes] : all) {
            font.insert(font.end(), tag.begin(), tag.end());
            // The checksum stays 0, and the fonts expected to pass carry it, so the check must not
            // insist on it.
            put32(font, 0);
            put32(font, static_cast<uint32_t>(offset + body.size()));
            // The stored length leaves out the padding to 4 bytes added below. Without that, a
            // table cut by one byte could still look whole.
            put32(font, static_cast<uint32_t>(bytes.size()));
            body.insert(body.end(), bytes.begin(), bytes.end());
            while (body.size() % 4) body.push_back(0);
        }
        font.insert(font.end(), body.begin(), body.end());
        return font;
    }
};

FontCheck check(const Bytes& font) {
    return checkFont(font.data(), font.size());
}

// Four edges that compare and print as one value, so a failed expectation shows the whole box
// instead of a single number.
struct Box {
    int xMin, yMin, xMax, yMax;
    bool operator==(const Box&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << b.xMin << "," << b.yMin << " .. " << b.xMax << "," << b.yMax;
}
Box boxOf(const FontGlyph& g) {
    return {g.xMin, g.yMin, g.xMax, g.yMax};
}

TEST(FontCheck, TheSmallFontsGlyphsAreDrawableInTheirOutlinesBoxes) {
    for (bool longLocations : {false, true}) {
        SCOPED_TRACE(longLocations ? "long locations" : "short locations");
        SmallFont small;
        small.longLocations = longLocations;
        FontCheck result = check(small.build());
        ASSERT_EQ(result.problem, "");
        ASSERT_EQ(result.numGlyphs(), 5);
        EXPECT_EQ(result.damagedGlyphs(), 0);
        // Glyphs without an outline count as undamaged, and their box is all zeros.
        for (int g : {0, 4}) {
            EXPECT_FALSE(result.glyphs[g].outlined) << g;
            EXPECT_EQ(boxOf(result.glyphs[g]), (Box{0, 0, 0, 0})) << g;
        }
        for (int g : {1, 2, 3}) EXPECT_TRUE(result.glyphs[g].outlined) << g;
        // The stored box and the points, whichever reaches further.
        EXPECT_EQ(boxOf(result.glyphs[1]), (Box{0, 0, 500, 700}));
        // Glyph 2 stores a box of zeros while its points span 30 to 530 and -20 to 680. The left
        // edge is therefore the stored 0, and the other three edges come from the points.
        EXPECT_EQ(boxOf(result.glyphs[2]), (Box{0, -20, 530, 680}));
        // x = 1 * x + 0 * y + 1000, y = 0.25 * x + 0.5 * y + 50, each then scaled by the length
        // of its column (1.03078 and 0.5), as stb_truetype does it.
        EXPECT_EQ(boxOf(result.glyphs[3]), (Box{0, 0, 1546, 262}));
    }
}

// The square placed by one scale, by a scale each way, and turned over, in place of glyph 3.
TEST(FontCheck, ScaledComponentsAreBoxedAsStbTruetypeScalesThem) {
    struct Case {
        uint16_t flag;
        // One value for the single-scale flag, two for a scale each way, in the order they are
        // stored in the glyph.
        std::vector<uint16_t> scales;
        Box box;
    };
    // Scales are fixed-point numbers with 14 fraction bits: 0x4000 is 1, 0x2000 is 0.5 and 0xC000
    // is -1. A column's length is never negative, so the last case is turned over but keeps its
    // size.
    const Case cases[] = {
        // Scaled by a half, and again by the length of the column: a quarter.
        {0x0008, {0x2000}, {0, 0, 125, 175}},
        {0x0040, {0x4000, 0x2000}, {0, 0, 500, 175}},
        {0x0008, {0xC000}, {-500, -700, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        SmallFont small;
        Bytes& g = small.glyphs[3];
        // Keeps the 10-byte header with its zero box and drops the old component. The zero box is
        // why each expected box reaches the origin.
        g.resize(10);
        put16(g, 0x0002 | c.flag), put16(g, 1);
        g.push_back(0), g.push_back(0);
        for (uint16_t s : c.scales) put16(g, s);
        FontCheck result = check(small.build());
        ASSERT_EQ(result.problem, "");
        EXPECT_TRUE(result.glyphs[3].drawable);
        EXPECT_EQ(boxOf(result.glyphs[3]), c.box);
    }
}

// Checks the small font's boxes against what stb_truetype makes of it.
TEST(FontCheck, TheSmallFontsBoxesHoldEveryPointStbTruetypeMakes) {
    // The bytes must outlive info, because stb_truetype keeps a pointer to them and reads from it
    // on each call.
    Bytes font = SmallFont().build();
    FontCheck result = check(font);
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, font.data(), 0));
    for (int g = 1; g <= 3; ++g) {
        stbtt_vertex* vertices = nullptr;
        int count = stbtt_GetGlyphShape(&info, g, &vertices);
        ASSERT_GT(count, 0) << g;
        // The square's points are all on the curve, so its shapes are straight lines and there are
        // no control points to compare.
        for (int i = 0; i < count; ++i) {
            EXPECT_LE(result.glyphs[g].xMin, vertices[i].x) << g;
            EXPECT_GE(result.glyphs[g].xMax, vertices[i].x) << g;
            EXPECT_LE(result.glyphs[g].yMin, vertices[i].y) << g;
            EXPECT_GE(result.glyphs[g].yMax, vertices[i].y) << g;
        }
        stbtt_FreeShape(&info, vertices);
    }
}

// Every glyph of the packaged font: the check's box is the stored box widened to the points
// stb_truetype makes (exactly, for a glyph of its own outline; around them, for one made of
// moved components, whose box is moved corner by corner).
TEST(FontCheck, ThePackagedFontsBoxesAreItsOutlinesAsStbTruetypeMakesThem) {
    std::ifstream in(std::filesystem::path(BOOBOO_DEFAULT_ASSET_DIR) / "Comfortaa-Bold.ttf",
                     std::ios::binary);
    Bytes font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty vector; this stops the test there with a
    // clear failure.
    ASSERT_GT(font.size(), 100000u);
    FontCheck result = check(font);
    ASSERT_EQ(result.problem, "");
    EXPECT_EQ(result.damagedGlyphs(), 0);
    stbtt_fontinfo info;
    ASSERT_TRUE(stbtt_InitFont(&info, font.data(), 0));
    ASSERT_EQ(result.numGlyphs(), info.numGlyphs);
    int simple = 0, composite = 0, blank = 0;
    for (int g = 0; g < result.numGlyphs(); ++g) {
        SCOPED_TRACE("glyph " + std::to_string(g));
        const FontGlyph& checked = result.glyphs[g];
        stbtt_vertex* vertices = nullptr;
        int count = stbtt_GetGlyphShape(&info, g, &vertices);
        Box stored{};
        // stbtt_GetGlyphBox returns 0 for a glyph that has no outline data, which is what the
        // check's outlined flag is compared with.
        bool outlined = stbtt_GetGlyphBox(&info, g, &stored.xMin, &stored.yMin, &stored.xMax,
                                          &stored.yMax) != 0;
        EXPECT_EQ(checked.outlined, outlined);
        if (!outlined) ++blank;
        // With no vertices there are no points to widen the box by, so only the outlined flag is
        // tested for such a glyph.
        if (count == 0 || !outlined) {
            stbtt_FreeShape(&info, vertices);
            continue;
        }
        // Starting from the stored box makes the result the union of box and points, the same rule
        // that turns the square's stored 499 x 699 into 500 x 700.
        Box points = stored;
        for (int i = 0; i < count; ++i) {
            const stbtt_vertex& v = vertices[i];
            points = {std::min<int>(points.xMin, v.x), std::min<int>(points.yMin, v.y),
                      std::max<int>(points.xMax, v.x), std::max<int>(points.yMax, v.y)};
            // A curve's control point is a point of the outline too and may lie outside the
            // curve's ends, so it has to widen the box as well.
            if (v.type == STBTT_vcurve) {
                points = {std::min<int>(points.xMin, v.cx), std::min<int>(points.yMin, v.cy),
                          std::max<int>(points.xMax, v.cx), std::max<int>(points.yMax, v.cy)};
            }
        }
        stbtt_FreeShape(&info, vertices);
        // Finds the glyph's first byte in the file. Long locations are byte offsets of 4 bytes
        // each; short ones are 2 bytes and hold half the offset, hence the doubling.
        size_t at =
            static_cast<size_t>(info.glyf) +
            (info.indexToLocFormat ? get32(font, static_cast<size_t>(info.loca) + 4 * g)
                                   : 2u * (font[static_cast<size_t>(info.loca) + 2 * g] << 8 |
                                           font[static_cast<size_t>(info.loca) + 2 * g + 1]));
        // The first word is the signed contour count, and a negative one marks a glyph made of
        // components.
        bool made = static_cast<int16_t>(font[at] << 8 | font[at + 1]) < 0;
        if (made) {
            ++composite;
            // Only containment is expected here: moving a component's box corner by corner can
            // give a larger box than moving its points, for instance under a slanting matrix.
            EXPECT_LE(checked.xMin, points.xMin);
            EXPECT_LE(checked.yMin, points.yMin);
            EXPECT_GE(checked.xMax, points.xMax);
            EXPECT_GE(checked.yMax, points.yMax);
        } else {
            ++simple;
            EXPECT_EQ(boxOf(checked), points);
        }
    }
    // These floors make sure that all three kinds of glyph were really met; without them a font
    // lacking one kind would pass with that branch untested.
    EXPECT_GT(simple, 100);
    EXPECT_GT(composite, 10);
    EXPECT_GT(blank, 0);
}

// One change to the small font, and the reason the check gives ("" when it still passes).
struct FontCase {
    // Also the test's name in GoogleTest, so it must be unique within its list and made of
    // letters, digits and underscores only.
    const char* name;
    std::function<void(SmallFont&)> change;
    std::string problem;
};

void grow(SmallFont& f, const char* tag, int by) {
    // The tag should name a table the constructor made, as operator[] would add an empty one. A
    // negative count shortens the table: converted to size_t it wraps, and the sum comes out as
    // size - 1 for -1.
    Bytes& t = f.tables[tag];
    t.resize(t.size() + static_cast<size_t>(by));
}

const std::string kCmapOutside = "character map outside its table";
const std::string kKernOutside = "kerning outside its table";

std::vector<FontCase> headerCases() {
    // Most refusals sit next to a case that just passes, so a limit off by one shows on one side
    // or the other. Ascent 800 with descent 800 gives height 0 and is refused, while 799 gives 1
    // and passes.
    std::vector<FontCase> cases = {
        {"head_of_54", [](SmallFont&) {}, ""},
        {"head_of_53", [](SmallFont& f) { grow(f, "head", -1); }, "head table too short"},
        {"location_format_2", [](SmallFont& f) { set16(f.tables["head"], 50, 2); },
         "unknown glyph location format"},
        {"maxp_of_5", [](SmallFont& f) { grow(f, "maxp", -1); }, "maxp table too short"},
        {"no_glyphs",
         [](SmallFont& f) {
             set16(f.tables["maxp"], 4, 0);
             // The outlines go along with the count, which leaves a location table of just its
             // closing entry.
             f.glyphs.clear();
         },
         "no glyphs"},
        {"one_glyph_more_than_locations", [](SmallFont& f) { set16(f.tables["maxp"], 4, 6); },
         "glyph locations shorter than the glyph count"},
        {"long_locations_one_short",
         [](SmallFont& f) {
             f.longLocations = true;
             Bytes loca;
             // Five glyphs need six long locations, 24 bytes. Five entries and three more bytes
             // make 23.
             for (int g = 0; g < 5; ++g) put32(loca, 0);
             loca.push_back(0), loca.push_back(0), loca.push_back(0);
             f.tables["loca"] = loca;
         },
         "glyph locations shorter than the glyph count"},
        {"hhea_of_35", [](SmallFont& f) { grow(f, "hhea", -1); }, "hhea table too short"},
        {"no_height", [](SmallFont& f) { set16(f.tables["hhea"], 6, 800); },
         "font height is not positive"},
        {"height_of_1", [](SmallFont& f) { set16(f.tables["hhea"], 6, 799); }, ""},
        {"no_long_metrics", [](SmallFont& f) { set16(f.tables["hhea"], 34, 0); },
         "no horizontal metrics"},
        {"metrics_a_byte_short", [](SmallFont& f) { grow(f, "hmtx", -1); },
         "horizontal metrics shorter than the glyph count"},
        // 2 long metrics and 3 advances taken from the last: 2 * 4 + 3 * 2 bytes.
        {"two_long_metrics_and_three_short",
         [](SmallFont& f) {
             set16(f.tables["hhea"], 34, 2);
             f.tables["hmtx"].resize(14);
         },
         ""},
        {"two_long_metrics_and_three_short_a_byte_short",
         [](SmallFont& f) {
             // One byte less than the 2 * 4 + 3 * 2 = 14 the previous case needs.
             set16(f.tables["hhea"], 34, 2);
             f.tables["hmtx"].resize(13);
         },
         "horizontal metrics shorter than the glyph count"},
        {"more_long_metrics_than_glyphs", [](SmallFont& f) { set16(f.tables["hhea"], 34, 9); }, ""},
    };
    // The lambda keeps only the pointer, which is fine because it points to a string literal that
    // lasts as long as the program.
    for (const char* tag : {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf"}) {
        cases.push_back({tag, [tag](SmallFont& f) { f.leaveOut.push_back(tag); },
                         "no '" + std::string(tag) + "' table"});
    }
    return cases;
}

Bytes formatZero(uint16_t length) {
    Bytes m;
    // A 6-byte header and 256 one-byte glyph numbers make 262 bytes. The length argument is only
    // what the map claims, so 263 claims a byte that is not stored.
    put16(m, 0), put16(m, length), put16(m, 0);
    while (m.size() < 262) m.push_back(0);
    return m;
}
Bytes formatSix(uint16_t count, size_t stored) {
    Bytes m;
    // The 10-byte header is followed by 2 bytes per character, so 3 characters need 16. The length
    // field is 0 even in the case that passes, so the count is what sizes the map.
    put16(m, 6), put16(m, 0), put16(m, 0), put16(m, 'A'), put16(m, count);
    m.resize(stored, 0);
    return m;
}
Bytes formatTwelve(uint16_t format, uint32_t groups, size_t stored) {
    Bytes m;
    // A 16-byte header and 12 bytes per group: 2 groups need 40 bytes, 1 needs 28. With format 2
    // and no groups it serves as a map of an unsupported format.
    put16(m, format), put16(m, 0), put32(m, 0), put32(m, 0), put32(m, groups);
    m.resize(stored, 0);
    return m;
}

// Two subtables: stb_truetype keeps the last Unicode one, and every Unicode one's offset must lie
// in the table.
Bytes twoMaps(const Bytes& first, uint16_t firstPlatform, const Bytes& second,
              uint16_t secondPlatform) {
    Bytes cmap;
    // The 4-byte header and two 8-byte records end at 20, where the first map starts; the second
    // follows it directly.
    put16(cmap, 0), put16(cmap, 2);
    put16(cmap, firstPlatform), put16(cmap, 3), put32(cmap, 20);
    put16(cmap, secondPlatform), put16(cmap, 3),
        put32(cmap, 20 + static_cast<uint32_t>(first.size()));
    cmap.insert(cmap.end(), first.begin(), first.end());
    cmap.insert(cmap.end(), second.begin(), second.end());
    return cmap;
}

std::vector<FontCase> characterMapCases() {
    auto withMap = [](Bytes subtable, uint16_t platform = 3, uint16_t encoding = 1) {
        // Captured by copy: the returned function is stored in a FontCase and runs long after
        // withMap's parameters are gone.
        return [=](SmallFont& f) {
            f.tables["cmap"] = SmallFont::characterMap(subtable, platform, encoding);
        };
    };
    auto segmentField = [](size_t at, uint16_t value) {
        return [=](SmallFont& f) {
            // Starts from a fresh map each time, so each case differs from the passing map in this
            // one field.
            Bytes m = SmallFont::segmentMap();
            set16(m, at, value);
            f.tables["cmap"] = SmallFont::characterMap(m);
        };
    };
    Bytes cut = SmallFont::segmentMap();
    // The fixed part before the segment arrays is 14 bytes; this leaves it one short.
    cut.resize(13);
    Bytes segmentsCut = SmallFont::segmentMap();
    // One byte less than the 32 that two segments need, which cuts into the last range offset.
    segmentsCut.resize(14 + 8 * 2 + 2 - 1);
    return {
        {"unicode_platform_0", withMap(SmallFont::segmentMap(), 0, 3), ""},
        {"windows_full_unicode", withMap(formatTwelve(12, 0, 16), 3, 10), ""},
        {"windows_symbols_only", withMap(SmallFont::segmentMap(), 3, 0),
         "no Unicode character map"},
        {"mac_only", withMap(SmallFont::segmentMap(), 1, 0), "no Unicode character map"},
        {"cmap_of_3",
         [](SmallFont& f) {
             f.tables["cmap"] = {0, 0, 0};
         },
         kCmapOutside},
        {"records_past_the_table", [](SmallFont& f) { set16(f.tables["cmap"], 2, 0x1000); },
         kCmapOutside},
        {"subtable_past_the_table", [](SmallFont& f) { set32(f.tables["cmap"], 8, 0x10000); },
         kCmapOutside},
        {"subtable_of_1_byte",
         [](SmallFont& f) { f.tables["cmap"] = SmallFont::characterMap({4}); }, kCmapOutside},
        {"the_last_unicode_map_is_read",
         [](SmallFont& f) {
             f.tables["cmap"] = twoMaps(formatTwelve(2, 0, 16), 0, SmallFont::segmentMap(), 0);
         },
         ""},
        {"the_last_unicode_map_is_read_of_an_unknown_format",
         [](SmallFont& f) {
             f.tables["cmap"] = twoMaps(SmallFont::segmentMap(), 0, formatTwelve(2, 0, 16), 0);
         },
         "character map format 2 not supported"},
        {"a_later_map_of_another_platform_is_not_read",
         [](SmallFont& f) {
             f.tables["cmap"] = twoMaps(SmallFont::segmentMap(), 0, formatTwelve(2, 0, 16), 1);
         },
         ""},
        {"format_0", withMap(formatZero(262)), ""},
        {"format_0_longer_than_stored", withMap(formatZero(263)), kCmapOutside},
        {"format_6", withMap(formatSix(3, 16)), ""},
        {"format_6_a_byte_short", withMap(formatSix(3, 15)), kCmapOutside},
        {"format_6_header_cut", withMap(formatSix(0, 9)), kCmapOutside},
        {"format_12", withMap(formatTwelve(12, 2, 40)), ""},
        {"format_12_a_byte_short", withMap(formatTwelve(12, 2, 39)), kCmapOutside},
        {"format_13_a_byte_short", withMap(formatTwelve(13, 1, 27)), kCmapOutside},
        {"format_12_header_cut", withMap(formatTwelve(12, 0, 15)), kCmapOutside},
        {"format_2", withMap(formatTwelve(2, 0, 16)), "character map format 2 not supported"},
        {"format_4_cut_in_its_header", withMap(cut), kCmapOutside},
        {"format_4_cut_in_its_segments", withMap(segmentsCut), kCmapOutside},
        {"no_segments", segmentField(6, 0), kCmapOutside},
        {"search_range_off", segmentField(8, 8), "character map search fields inconsistent"},
        {"entry_selector_off", segmentField(10, 0), "character map search fields inconsistent"},
        {"range_shift_off", segmentField(12, 2), "character map search fields inconsistent"},
        // A range offset leads from its own place into the glyph array: 'A'..'D' read 4 entries.
        {"range_offset_to_a_glyph_array",
         [](SmallFont& f) {
             Bytes m = SmallFont::segmentMap();
             // Counted from the range offset's own place: 28 + 4 = 32, just after the second range
             // offset at 30. 'A' to 'D' then read bytes 32 to 39, the whole array of 4 words.
             set16(m, 28, 4);  // from the first range offset, past the second, to the array
             for (int i = 0; i < 4; ++i) put16(m, static_cast<uint32_t>(i + 1));
             f.tables["cmap"] = SmallFont::characterMap(m);
         },
         ""},
        {"range_offset_past_the_glyph_array",
         [](SmallFont& f) {
             Bytes m = SmallFont::segmentMap();
             set16(m, 28, 4);
             // Three words and one byte end the map at 39, so the entry for 'D' at 38 lacks its
             // second byte.
             for (int i = 0; i < 3; ++i) put16(m, static_cast<uint32_t>(i + 1));
             m.push_back(0);
             f.tables["cmap"] = SmallFont::characterMap(m);
         },
         kCmapOutside},
        {"range_offset_of_a_backwards_segment",
         [](SmallFont& f) {
             Bytes m = SmallFont::segmentMap();
             set16(m, 20, 'E');  // start after end: never read
             set16(m, 28, 0xFFF0);
             f.tables["cmap"] = SmallFont::characterMap(m);
         },
         ""},
    };
}

Bytes kernTable(uint16_t tables, uint16_t coverage, uint16_t pairs, size_t stored) {
    Bytes k;
    // A 4-byte table header, then the subtable's version, length, coverage at 8 and pair count at
    // 10. Pairs start at 18 and take 6 bytes each, so two pairs need 30. The resize cuts these
    // fields as well as adding zeros.
    put16(k, 0), put16(k, tables), put16(k, 0), put16(k, 0), put16(k, coverage), put16(k, pairs);
    k.resize(stored, 0);
    return k;
}

// A GPOS table with one lookup of the given type holding one subtable, at offset 26.
Bytes gposTable(uint16_t lookupType, const Bytes& subtable) {
    Bytes g;
    // The header takes 10 bytes, the lookup list 4 and the lookup 8, so the subtable starts at 22.
    // The cuts in kerningCases count from these places.
    put16(g, 1), put16(g, 0), put16(g, 0), put16(g, 0), put16(g, 10);  // lookups at 10
    put16(g, 1), put16(g, 4);                                          // one, at 14
    put16(g, lookupType), put16(g, 0), put16(g, 1), put16(g, 8);       // subtable at 14 + 8
    g.insert(g.end(), subtable.begin(), subtable.end());
    return g;
}
// Pair adjustment format 1: coverage of glyphs 1 and 2 (format 1), one pair set each.
Bytes pairsByGlyph(size_t cutTo = SIZE_MAX) {
    Bytes p;
    // The 14-byte header is followed by the coverage at 14 and the pair sets at 22 and 28, the
    // offsets it stores. The second set ends at 34, so a cut to 33 loses the last byte of its
    // value.
    put16(p, 1), put16(p, 14), put16(p, 4), put16(p, 0), put16(p, 2), put16(p, 22), put16(p, 28);
    put16(p, 1), put16(p, 2), put16(p, 1), put16(p, 2);  // coverage at 14: 2 glyphs
    put16(p, 1), put16(p, 2), put16(p, 0xFFF0);          // set at 20: 1 pair
    put16(p, 1), put16(p, 1), put16(p, 0x10);            // set at 26: 1 pair
    if (cutTo < p.size()) p.resize(cutTo);
    return p;
}
// Pair adjustment format 2: coverage by a range, two class tables (formats 1 and 2), 2 x 2
// class values.
Bytes pairsByClass(size_t cutTo = SIZE_MAX) {
    Bytes p;
    // The parts follow one another without gaps: a 16-byte header, values to 23, coverage to 33,
    // first classes to 45, second classes to 55. Taking one byte off the end therefore cuts the
    // last class range.
    put16(p, 2), put16(p, 24), put16(p, 4), put16(p, 0), put16(p, 34), put16(p, 46);
    put16(p, 2), put16(p, 2);
    put16(p, 0), put16(p, 0), put16(p, 0), put16(p, 0);               // 16..23: the values
    put16(p, 2), put16(p, 1), put16(p, 1), put16(p, 2), put16(p, 0);  // coverage 24: 1..2
    // classes at 34: format 1 from glyph 1, 3 values.
    put16(p, 1), put16(p, 1), put16(p, 3), put16(p, 0), put16(p, 1), put16(p, 1);
    // classes at 46: format 2, 1 range.
    put16(p, 2), put16(p, 1), put16(p, 1), put16(p, 3), put16(p, 1);
    if (cutTo < p.size()) p.resize(cutTo);
    return p;
}

// Pair adjustments that make the check step through 16384 covered glyphs each, all the lookup's
// subtables one and the same: 256 of them are as many steps as a font may take, 257 too many.
Bytes manySteps(uint16_t subtables) {
    const uint16_t covered = 16384;
    // The coverage comes after a 10-byte header and 16384 offsets of 2 bytes, at 32778, which
    // still fits a 16-bit offset. With 256 subtables the steps add up to 256 * 16384 = 4194304.
    const uint32_t coverage = 10 + 2 * covered;
    Bytes pairs;
    put16(pairs, 1), put16(pairs, coverage), put16(pairs, 4), put16(pairs, 0), put16(pairs, 0);
    for (int i = 0; i < covered; ++i) put16(pairs, coverage);  // every pair set: none
    put16(pairs, 1), put16(pairs, covered);
    for (int i = 0; i < covered; ++i) put16(pairs, 1);
    Bytes g;
    put16(g, 1), put16(g, 0), put16(g, 0), put16(g, 0), put16(g, 10);
    put16(g, 1), put16(g, 4);
    put16(g, 2), put16(g, 0), put16(g, subtables);
    // Each offset leads to the same subtable, just after the lookup's 6-byte header and its
    // offsets: 6 + 2 * 256 = 518. Sharing it keeps the font small however many steps it asks for.
    for (int s = 0; s < subtables; ++s) put16(g, 6 + 2 * uint32_t{subtables});
    g.insert(g.end(), pairs.begin(), pairs.end());
    return g;
}

std::vector<FontCase> kerningCases() {
    auto withKern = [](Bytes kern) { return [=](SmallFont& f) { f.tables["kern"] = kern; }; };
    auto withGpos = [](Bytes gpos) { return [=](SmallFont& f) { f.tables["GPOS"] = gpos; }; };
    Bytes pairsFixed = pairsByClass();
    auto byClass = [pairsFixed](std::function<void(Bytes&)> change) {
        return [=](SmallFont& f) {
            // Each case changes its own copy, so no change leaks into another case.
            Bytes p = pairsFixed;
            change(p);
            f.tables["GPOS"] = gposTable(2, p);
        };
    };
    Bytes gposCut = gposTable(2, {});
    // One byte short of the 10-byte header.
    gposCut.resize(9);
    Bytes lookupsPast = gposTable(2, {});
    set16(lookupsPast, 10, 2);  // two lookup records, the second a byte short
    // Two lookup offsets after the count at 10 would end at 16.
    lookupsPast.resize(15);
    Bytes lookupCut = gposTable(2, {});
    // The lookup starts at 14 and its subtable count is at 18 and 19, so this cuts the count in
    // half.
    lookupCut.resize(19);
    Bytes subtablesPast = gposTable(2, {});
    // Three subtable offsets from byte 20 would end at 26; the table stops at 25.
    set16(subtablesPast, 18, 3);
    subtablesPast.resize(25);
    Bytes otherVersion = gposTable(2, {});
    set16(otherVersion, 0, 2);
    Bytes otherMinor = gposTable(2, {});
    set16(otherMinor, 2, 1);
    Bytes uncovered = pairsByGlyph();
    set16(uncovered, 16, 0);  // a coverage of no glyph: nothing further is read
    Bytes setPast = pairsByGlyph();
    // Moves only the second pair set, far past the end, so the check has to look at each covered
    // glyph's set and not just the first.
    set16(setPast, 12, 0xFFF0);
    // The coverage as a list of 3 glyphs after the pair sets, whole and a byte short.
    Bytes listCoverage = pairsByGlyph();
    // The new coverage goes at 34, right after the last pair set, and the old one at 14 is no
    // longer pointed to.
    set16(listCoverage, 2, 34);
    for (uint16_t v : {1, 3, 1, 2, 3}) put16(listCoverage, v);
    Bytes listCoverageCut(listCoverage.begin(), listCoverage.end() - 1);
    // The coverage as a range, 1..2 from index 0, after the pair sets.
    Bytes rangeCoverage = pairsByGlyph();
    set16(rangeCoverage, 2, 34);
    for (uint16_t v : {2, 1, 1, 2, 0}) put16(rangeCoverage, v);
    return {
        {"kern_of_4_no_tables", withKern(kernTable(0, 1, 0, 4)), ""},
        {"kern_of_3", withKern(kernTable(0, 1, 0, 3)), kKernOutside},
        {"kern_subtable_cut", withKern(kernTable(1, 1, 0, 9)), kKernOutside},
        {"kern_of_another_coverage", withKern(kernTable(1, 2, 5, 10)), ""},
        {"kern_pairs_cut", withKern(kernTable(1, 1, 0, 11)), kKernOutside},
        {"kern_no_pairs", withKern(kernTable(1, 1, 0, 12)), ""},
        {"kern_two_pairs", withKern(kernTable(1, 1, 2, 18 + 12)), ""},
        {"kern_two_pairs_a_byte_short", withKern(kernTable(1, 1, 2, 18 + 11)), kKernOutside},
        {"gpos_before_kern",
         [](SmallFont& f) {
             // This table claims 9 pairs in 12 bytes and would be refused if read. The case passes
             // because kern is not looked at when there is a GPOS table.
             f.tables["kern"] = kernTable(1, 1, 9, 12);
             f.tables["GPOS"] = gposTable(2, pairsByGlyph());
         },
         ""},
        {"gpos_of_3", withGpos({0, 1, 0}), kKernOutside},
        {"kerning_of_the_most_steps", withGpos(manySteps(256)), ""},
        {"kerning_of_too_many_steps", withGpos(manySteps(257)), "kerning too large"},
        {"gpos_of_another_version", withGpos(otherVersion), ""},
        {"gpos_of_another_minor_version", withGpos(otherMinor), ""},
        {"gpos_header_cut", withGpos(gposCut), kKernOutside},
        {"gpos_lookups_past", withGpos(lookupsPast), kKernOutside},
        {"gpos_lookup_cut", withGpos(lookupCut), kKernOutside},
        {"gpos_subtables_past", withGpos(subtablesPast), kKernOutside},
        {"gpos_single_adjustment_not_read", withGpos(gposTable(1, {})), ""},
        {"pairs_by_glyph", withGpos(gposTable(2, pairsByGlyph())), ""},
        {"pairs_by_glyph_range_coverage", withGpos(gposTable(2, rangeCoverage)), ""},
        {"pairs_by_glyph_list_coverage", withGpos(gposTable(2, listCoverage)), ""},
        {"pairs_by_glyph_list_coverage_a_byte_short", withGpos(gposTable(2, listCoverageCut)),
         kKernOutside},
        {"pairs_by_glyph_a_byte_short", withGpos(gposTable(2, pairsByGlyph(33))), kKernOutside},
        {"pairs_by_glyph_set_past", withGpos(gposTable(2, setPast)), kKernOutside},
        {"pairs_by_glyph_uncovered", withGpos(gposTable(2, uncovered)), ""},
        {"pairs_by_glyph_coverage_cut", withGpos(gposTable(2, pairsByGlyph(17))), kKernOutside},
        {"pairs_by_class", withGpos(gposTable(2, pairsFixed)), ""},
        {"pairs_by_class_of_another_format", byClass([](Bytes& p) {
             // The second class table gets format 3 and is cut just after its range count. A class
             // format the check does not know ends the reading there without a refusal.
             set16(p, 46, 3);
             p.resize(48);
         }),
         ""},
        {"pairs_by_class_a_byte_short", byClass([](Bytes& p) { p.pop_back(); }), kKernOutside},
        {"pairs_by_class_values_past", byClass([](Bytes& p) { set16(p, 14, 0x7FFF); }),
         kKernOutside},
        {"pairs_by_class_first_classes_past", byClass([](Bytes& p) { set16(p, 38, 0x7FFF); }),
         kKernOutside},
        {"pairs_by_class_second_classes_past", byClass([](Bytes& p) { set16(p, 48, 0x7FFF); }),
         kKernOutside},
    };
}

class FontCheckCase : public ::testing::TestWithParam<FontCase> {};

// Changes a fresh font, builds it and compares the reason. A refused font must come back with no
// glyphs at all, so a caller cannot use half a result; an accepted one has an entry for each
// glyph.
TEST_P(FontCheckCase, GivesItsReason) {
    SmallFont font;
    GetParam().change(font);
    FontCheck result = check(font.build());
    EXPECT_EQ(result.problem, GetParam().problem);
    if (GetParam().problem.empty()) {
        EXPECT_EQ(result.numGlyphs(), static_cast<int>(font.glyphs.size()));
    } else {
        EXPECT_TRUE(result.glyphs.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, FontCheckCase, ::testing::ValuesIn(headerCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(CharacterMap, FontCheckCase, ::testing::ValuesIn(characterMapCases()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Kerning, FontCheckCase, ::testing::ValuesIn(kerningCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The glyphs of a font, with the glyph count and metrics to match.
void setGlyphs(SmallFont& f, std::vector<Bytes> glyphs) {
    // Replaces the outlines and rewrites what depends on their number. Each glyph gets a full
    // 4-byte metric; with the old counts the check would read the wrong number of glyphs or find
    // the metrics too short.
    f.glyphs = std::move(glyphs);
    auto n = static_cast<uint32_t>(f.glyphs.size());
    set16(f.tables["maxp"], 4, n);
    set16(f.tables["hhea"], 34, n);
    f.tables["hmtx"] = zeros(4 * n);
}

// A glyph made of components, each placed by byte offsets of 0.
Bytes madeOf(const std::vector<int>& components, uint16_t flags = 0x0002) {
    Bytes g;
    put16(g, 0xFFFF);
    put16(g, 0), put16(g, 0), put16(g, 0), put16(g, 0);
    for (size_t i = 0; i < components.size(); ++i) {
        // The 0x0020 bit says that another component follows, so each component but the last has
        // it. A component takes 6 bytes after the 10-byte header.
        put16(g, flags | (i + 1 < components.size() ? 0x0020 : 0));
        put16(g, static_cast<uint32_t>(components[i]));
        g.push_back(0), g.push_back(0);
    }
    return g;
}

// A chain of glyphs each made of the next, from glyph 5, down to the square.
void nested(SmallFont& f, int levels) {
    std::vector<Bytes> glyphs = f.glyphs;
    for (int level = 0; level < levels; ++level) {
        // The new glyphs are numbered from 5. With 9 levels, 5 to 13 are each made of the next and
        // 13 of the square; with 10 the chain ends at 14, and the case expects 5 to 13 to be
        // undrawn while 14 is still drawable.
        glyphs.push_back(madeOf({level + 1 < levels ? 5 + level + 1 : 1}));
    }
    setGlyphs(f, glyphs);
}

// One change to the small font's outlines, and the glyphs it leaves not drawable.
struct GlyphCase {
    const char* name;
    std::function<void(SmallFont&)> change;
    // In rising order, since it is compared with a list gathered glyph by glyph.
    std::vector<int> notDrawable;
};

// The end is not included: range(5, 14) is glyphs 5 to 13.
std::vector<int> range(int from, int to) {
    std::vector<int> all;
    for (int g = from; g < to; ++g) all.push_back(g);
    return all;
}

// A change to the glyph locations, entry by entry, in the units of either format.
std::function<void(SmallFont&)> locations(
    std::function<void(std::function<uint32_t(size_t)>, std::function<void(size_t, uint32_t)>)>
        change) {
    return [=](SmallFont& f) {
        f.changeLocations = [=](Bytes& loca) {
            // This holds only for the font's own five glyphs, whose six locations take 12 or 24
            // bytes. With another glyph count the width would come out wrong.
            const size_t width = loca.size() / 6;  // 6 entries of 2 or 4 bytes
            // Both functions refer to the table being built and are good only during this call.
            // Adding 1 to an entry moves it by 2 bytes in the short format and by 1 in the long.
            change([&](size_t i) { return width == 2 ? get16(loca, 2 * i) : get32(loca, 4 * i); },
                   [&](size_t i, uint32_t v) {
                       width == 2 ? set16(loca, 2 * i, v) : set32(loca, 4 * i, v);
                   });
        };
    };
}

std::vector<GlyphCase> glyphCases() {
    auto onSquare = [](std::function<void(Bytes&)> change) {
        return [=](SmallFont& f) { change(f.glyphs[1]); };
    };
    auto height = [](int h) {
        // The descent stays -200, so the ascent has to be h - 200. For 174 that is -26, stored as
        // its low 16 bits.
        return [=](SmallFont& f) { set16(f.tables["hhea"], 4, static_cast<uint32_t>(h - 200)); };
    };
    // Glyphs 2 and 3 are made of glyph 1, so damage to the square's outline makes them undrawable
    // too.
    const std::vector<int> theSquareAndItsUsers = {1, 2, 3};
    return {
        {"as_built", [](SmallFont&) {}, {}},
        {"contour_ends_going_back", onSquare([](Bytes& g) { set16(g, 12, 3); }),
         theSquareAndItsUsers},
        {"instructions_past_the_glyph", onSquare([](Bytes& g) { set16(g, 14, 0xFFFF); }),
         theSquareAndItsUsers},
        {"flags_cut", onSquare([](Bytes& g) { g.resize(20); }), theSquareAndItsUsers},
        {"repeat_count_cut", onSquare([](Bytes& g) { g.resize(21); }), theSquareAndItsUsers},
        {"coordinates_a_byte_short", onSquare([](Bytes& g) { g.pop_back(); }),
         theSquareAndItsUsers},
        // The last contour one point: on the curve it is drawn, off it stb_truetype reads on.
        {"last_contour_one_point_on_the_curve", onSquare([](Bytes& g) { set16(g, 10, 5); }), {}},
        {"last_contour_one_point_off_the_curve", onSquare([](Bytes& g) {
             // Ending the first contour at point 5 leaves point 6 alone in the second. Byte 22 is
             // that point's flag, and clearing its lowest bit takes it off the curve.
             set16(g, 10, 5);
             g[22] &= 0xFE;
         }),
         theSquareAndItsUsers},
        {"box_upside_down", onSquare([](Bytes& g) { set16(g, 8, static_cast<uint16_t>(-1)); }),
         theSquareAndItsUsers},
        {"box_turned_right_to_left", onSquare([](Bytes& g) { set16(g, 2, 600); }),
         theSquareAndItsUsers},
        // Glyph 4's start after its end, or its end past the glyph table.
        {"locations_backwards", locations([](auto get, auto set) { set(5, get(4) - 1); }), {4}},
        {"location_past_the_glyph_table",
         locations([](auto get, auto set) { set(5, get(5) + 1); }),
         {4}},
        {"glyph_shorter_than_its_header", [](SmallFont& f) { f.glyphs[4] = zeros(8); }, {4}},
        {"component_of_itself", [](SmallFont& f) { set16(f.glyphs[2], 12, 2); }, {2}},
        {"component_past_the_glyphs", [](SmallFont& f) { set16(f.glyphs[2], 12, 5); }, {2}},
        {"component_of_the_last_glyph", [](SmallFont& f) { set16(f.glyphs[2], 12, 4); }, {}},
        {"component_placed_by_matching_points",
         [](SmallFont& f) { set16(f.glyphs[2], 10, 0); },
         {2}},
        {"component_arguments_cut", [](SmallFont& f) { f.glyphs[3].resize(24); }, {3}},
        {"components_past_the_glyph",
         [](SmallFont& f) { set16(f.glyphs[2], 10, 0x0002 | 0x0020); },
         {2}},
        {"component_of_a_blank_glyph", [](SmallFont& f) { f.glyphs[4] = madeOf({0}); }, {}},
        {"components_9_deep", [](SmallFont& f) { nested(f, 9); }, {}},
        {"components_10_deep", [](SmallFont& f) { nested(f, 10); }, range(5, 14)},
        // 7 points each: 65534 points are drawn, 65541 are too many.
        {"components_of_65534_points",
         [](SmallFont& f) { f.glyphs[4] = madeOf(std::vector<int>(9362, 1)); },
         {}},
        {"components_of_65536_points",
         [](SmallFont& f) {
             Bytes line;  // a glyph of 2 points
             put16(line, 1), put16(line, 0), put16(line, 0), put16(line, 10), put16(line, 0);
             put16(line, 1), put16(line, 0);
             // The first point is (0, 0), stored as unchanged; the second has a one-byte x step of
             // +10 and the same y.
             line.insert(line.end(), {1 | 16 | 32, 1 | 2 | 16 | 32, 10});
             f.glyphs[0] = line;
             // 9362 squares of 7 points make 65534, and the line adds 2 for 65536, which is still
             // accepted. Squares alone go straight from 65534 to 65541.
             std::vector<int> parts(9362, 1);
             parts.push_back(0);
             f.glyphs[4] = madeOf(parts);
         },
         {}},
        {"components_of_65541_points",
         [](SmallFont& f) { f.glyphs[4] = madeOf(std::vector<int>(9363, 1)); },
         {4}},
        // A glyph may be four times the font's height each way: glyph 3 is 1546 wide, the
        // square 700 tall.
        {"height_387", height(387), {}},
        {"height_386", height(386), {3}},
        {"height_175", height(175), {3}},
        {"height_174", height(174), theSquareAndItsUsers},
    };
}

class FontGlyphCase : public ::testing::TestWithParam<GlyphCase> {};

// Damage to a glyph must not refuse the whole font: the problem stays empty, and just the damaged
// glyphs, with those made of them, lose their drawable mark. Both location formats are tried, as
// the changes have to give the same result in either.
TEST_P(FontGlyphCase, LeavesOnlyItsGlyphsUndrawn) {
    for (bool longLocations : {false, true}) {
        SCOPED_TRACE(longLocations ? "long locations" : "short locations");
        SmallFont font;
        font.longLocations = longLocations;
        GetParam().change(font);
        FontCheck result = check(font.build());
        ASSERT_EQ(result.problem, "");
        ASSERT_EQ(result.numGlyphs(), static_cast<int>(font.glyphs.size()));
        std::vector<int> notDrawable;
        for (int g = 0; g < result.numGlyphs(); ++g) {
            if (!result.glyphs[g].drawable) notDrawable.push_back(g);
        }
        EXPECT_EQ(notDrawable, GetParam().notDrawable);
        EXPECT_EQ(result.damagedGlyphs(), static_cast<int>(GetParam().notDrawable.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, FontGlyphCase, ::testing::ValuesIn(glyphCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The file and its table directory.
TEST(FontCheck, TheDirectoryIsReadOnlyInsideTheFile) {
    Bytes good = SmallFont().build();
    auto problemOf = [](Bytes font) { return check(font).problem; };
    // Eleven bytes, one less than the 12 of the header.
    EXPECT_EQ(problemOf({0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0}), "shorter than a font header");
    // A null pointer gets the same reason whatever size is given with it.
    EXPECT_EQ(checkFont(nullptr, 100).problem, "shorter than a font header");
    Bytes otherVersion = good;
    set32(otherVersion, 0, 0x4F54544F);
    EXPECT_EQ(problemOf(otherVersion), "not a TrueType font");
    Bytes trueVersion = good;
    set32(trueVersion, 0, 0x74727565);
    EXPECT_EQ(problemOf(trueVersion), "");
    Bytes noTables = good;
    set16(noTables, 4, 0);
    EXPECT_EQ(problemOf(noTables), "table directory outside the file");
    // One byte less than the header and seven 16-byte records, so only the last record is cut.
    Bytes directoryCut(good.begin(), good.begin() + 12 + 16 * 7 - 1);
    EXPECT_EQ(problemOf(directoryCut), "table directory outside the file");
    // The first table (cmap) starting inside the directory, or running a byte past the file.
    Bytes inside = good;
    // A record holds its tag, checksum, offset and length, 4 bytes each, which puts the first
    // record's offset at 20 and its length at 24. The value 123 is the directory's last byte.
    set32(inside, 12 + 8, 12 + 16 * 7 - 1);
    EXPECT_EQ(problemOf(inside),
              "table 'cmap' outside the file of " + std::to_string(good.size()) + " bytes");
    Bytes past = good;
    set32(past, 12 + 12, static_cast<uint32_t>(good.size() - (get32(good, 12 + 8)) + 1));
    EXPECT_EQ(problemOf(past),
              "table 'cmap' outside the file of " + std::to_string(good.size()) + " bytes");
    Bytes toTheEnd = good;
    // Ending exactly at the end of the file is allowed, although the table then overlaps those
    // stored after it.
    set32(toTheEnd, 12 + 12, static_cast<uint32_t>(good.size() - get32(good, 12 + 8)));
    EXPECT_EQ(problemOf(toTheEnd), "");
    Bytes oddTag = good;
    // Spaces and tildes are the first and last printable ASCII characters and are kept in the
    // message; the bytes just outside them are shown as question marks. The oversized length is
    // there to bring out the message that prints the tag.
    oddTag[12] = 0x1F, oddTag[13] = 0x20, oddTag[14] = 0x7E, oddTag[15] = 0x7F;
    set32(oddTag, 12 + 12, 0xFFFFFF);
    EXPECT_EQ(problemOf(oddTag),
              "table '? ~?' outside the file of " + std::to_string(good.size()) + " bytes");
}

}  // namespace
}  // namespace engine
