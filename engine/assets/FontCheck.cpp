/*
 * Walks the tables of a TrueType font held in memory and follows the offsets stb_truetype would
 * follow, without drawing. Checker::run goes through four whole-font steps, where the first
 * problem ends the check, and then judges the glyphs one by one, so a bad outline costs that glyph
 * and not the font. The directory step has to come first, as it fills the table map the others
 * look in. The metrics step must precede the glyph pass, which needs its glyph count, location
 * format and height. Composite glyphs recurse through drawable, with their results kept by glyph
 * index.
 */
#include "engine/assets/FontCheck.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

// stb_truetype recurses once per level of nested components and allocates for every point; real
// glyphs nest two or three levels deep and have hundreds of points.
constexpr int kMaxComponentDepth = 8;
constexpr uint64_t kMaxGlyphPoints = 1 << 16;
// Larger glyph boxes are damage, and would make a label allocate a huge glyph bitmap.
constexpr int kMaxGlyphHeights = 4;
// Real fonts need a few thousand steps through their pair kerning; this bounds a crafted one.
constexpr uint64_t kMaxKerningSteps = 1 << 22;

// Packs the first character into the top byte, as u32() reads a tag from the file: "head" becomes
// 0x68656164. The name must have at least four characters.
constexpr uint32_t tagOf(const char* name) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 |
           uint32_t(uint8_t(name[2])) << 8 | uint32_t(uint8_t(name[3]));
}

std::string tagName(uint32_t tag) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((tag >> shift) & 0xFF);
        name += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return name;
}

// Big-endian reads inside one range of the file; a read past its end gives 0, so the checker
// itself never leaves the bytes. has() says whether stb_truetype's reads stay inside.
class Span {
  public:
    Span() = default;
    Span(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t size() const { return size_; }
    // Compares by subtraction, since offset + count could wrap around. The first test must stay
    // first: it keeps size_ - offset from going below zero. In a range of 10 bytes, has(8, 2)
    // holds and has(8, 3) does not; has(10, 0) holds, so an empty range may sit at the very end.
    bool has(uint64_t offset, uint64_t count) const {
        return offset <= size_ && count <= size_ - offset;
    }
    // The range from offset to the end (empty when offset lies outside).
    Span from(uint64_t offset) const {
        return has(offset, 0) ? Span(data_ + offset, size_ - offset) : Span();
    }
    Span slice(uint64_t offset, uint64_t count) const {
        return has(offset, count) ? Span(data_ + offset, count) : Span();
    }
    uint8_t u8(uint64_t offset) const { return has(offset, 1) ? data_[offset] : 0; }
    uint16_t u16(uint64_t offset) const {
        return has(offset, 2) ? static_cast<uint16_t>(data_[offset] << 8 | data_[offset + 1]) : 0;
    }
    int16_t s16(uint64_t offset) const { return static_cast<int16_t>(u16(offset)); }
    uint32_t u32(uint64_t offset) const { return uint32_t{u16(offset)} << 16 | u16(offset + 2); }

  private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

class Checker {
  public:
    Checker(const uint8_t* data, size_t size) : file_(data, size) {}

    // The glyph arrays are sized only after the steps pass, because numGlyphs_ comes from
    // metrics(). A font with a problem is returned with no glyphs at all. The finished glyphs are
    // moved out, so a Checker serves for one run.
    FontCheck run() {
        FontCheck result;
        for (auto step :
             {&Checker::directory, &Checker::metrics, &Checker::characterMap, &Checker::kerning}) {
            result.problem = (this->*step)();
            if (!result.problem.empty()) return result;
        }
        state_.assign(numGlyphs_, State::Unchecked);
        outlines_.assign(numGlyphs_, Outline{});
        glyphs_.assign(numGlyphs_, FontGlyph{});
        for (int g = 0; g < numGlyphs_; ++g) glyphs_[g].drawable = drawable(g, 0);
        result.glyphs = std::move(glyphs_);
        return result;
    }

  private:
    // Checking marks the glyphs on the current chain of recursion; meeting one again means a
    // cycle. Good and Bad are final.
    enum class State : uint8_t { Unchecked, Checking, Good, Bad };

    const Span* table(uint32_t tag) const {
        auto found = tables_.find(tag);
        return found == tables_.end() ? nullptr : &found->second;
    }

    std::string directory() {
        if (!file_.has(0, 12)) return "shorter than a font header";
        uint32_t version = file_.u32(0);
        if (version != 0x00010000 && version != tagOf("true")) return "not a TrueType font";
        uint64_t count = file_.u16(4);
        uint64_t end = 12 + 16 * count;
        if (count == 0 || !file_.has(0, end)) return "table directory outside the file";
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t record = 12 + 16 * i;
            uint32_t tag = file_.u32(record);
            uint32_t offset = file_.u32(record + 8);
            uint32_t length = file_.u32(record + 12);
            if (offset < end || !file_.has(offset, length)) {
                return "table '" + tagName(tag) + "' outside the file of " +
                       std::to_string(file_.size()) + " bytes";
            }
            // stb_truetype takes the first table of a name.
            tables_.emplace(tag, file_.slice(offset, length));
        }
        // The later steps fetch these tables with *table() and no null test, so dropping a name
        // here would make them dereference null.
        for (const char* name : {"cmap", "head", "hhea", "hmtx", "maxp", "loca", "glyf"}) {
            if (!table(tagOf(name))) return "no '" + std::string(name) + "' table";
        }
        glyf_ = *table(tagOf("glyf"));
        loca_ = *table(tagOf("loca"));
        return {};
    }

    std::string metrics() {
        const Span& head = *table(tagOf("head"));
        if (!head.has(0, 54)) return "head table too short";
        locaFormat_ = head.u16(50);
        if (locaFormat_ > 1) return "unknown glyph location format";

        const Span& maxp = *table(tagOf("maxp"));
        if (!maxp.has(0, 6)) return "maxp table too short";
        numGlyphs_ = maxp.u16(4);
        if (numGlyphs_ == 0) return "no glyphs";
        // One entry more than there are glyphs, as each glyph ends where the next begins: 100
        // glyphs with 16-bit entries need 202 bytes.
        if (!loca_.has(0, uint64_t(numGlyphs_ + 1) * (locaFormat_ ? 4 : 2))) {
            return "glyph locations shorter than the glyph count";
        }

        const Span& hhea = *table(tagOf("hhea"));
        if (!hhea.has(0, 36)) return "hhea table too short";
        // stb_truetype divides by the height.
        height_ = hhea.s16(4) - hhea.s16(6);
        if (height_ <= 0) return "font height is not positive";
        // Glyphs past the long entries store just a 2-byte bearing. 100 glyphs with 40 long
        // entries need 4 * 40 + 2 * 60 = 280 bytes. Capping the count at numGlyphs_ keeps that
        // subtraction from wrapping.
        uint64_t longMetrics = std::min<uint64_t>(hhea.u16(34), numGlyphs_);
        if (longMetrics == 0) return "no horizontal metrics";
        if (!table(tagOf("hmtx"))->has(0, 4 * longMetrics + 2 * (numGlyphs_ - longMetrics))) {
            return "horizontal metrics shorter than the glyph count";
        }
        return {};
    }

    // The subtable stb_truetype chooses: the last Unicode one.
    std::string characterMap() {
        const Span& cmap = *table(tagOf("cmap"));
        const std::string outside = "character map outside its table";
        if (!cmap.has(0, 4) || !cmap.has(4, 8 * uint64_t(cmap.u16(2)))) return outside;
        uint64_t chosen = 0;
        bool found = false;
        for (uint64_t i = 0, n = cmap.u16(2); i < n; ++i) {
            uint16_t platform = cmap.u16(4 + 8 * i), encoding = cmap.u16(6 + 8 * i);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) {
                chosen = cmap.u32(8 + 8 * i);
                // stb_truetype reads every such offset with a signed shift, undefined past
                // 2^31 even when a later subtable is the one it keeps.
                if (!cmap.has(chosen, 2)) return outside;
                found = true;
            }
        }
        if (!found) return "no Unicode character map";
        Span map = cmap.from(chosen);
        if (!map.has(0, 2)) return outside;
        // The formats keep their length or count in different places, so that field must be
        // readable before it can bound the rest. The glyph indices a map yields are not checked
        // here; LoadedFont::glyphFor replaces those past the glyph count.
        switch (uint16_t format = map.u16(0)) {
            case 0:
                return map.has(0, 6) && map.has(0, map.u16(2)) ? "" : outside;
            case 4:
                return segmentMap(map);
            case 6:
                return map.has(0, 10) && map.has(10, 2 * uint64_t(map.u16(8))) ? "" : outside;
            case 12:
            case 13:
                return map.has(0, 16) && map.has(16, 12 * uint64_t(map.u32(12))) ? "" : outside;
            default:
                // stb_truetype asserts on any other format.
                return "character map format " + std::to_string(format) + " not supported";
        }
    }

    // stb_truetype's binary search trusts the search fields; with the values they must have,
    // it stays inside the segment arrays.
    static std::string segmentMap(const Span& map) {
        const std::string outside = "character map outside its table";
        if (!map.has(0, 14)) return outside;
        // The field holds twice the segment count. Four arrays of 2 bytes per segment follow the
        // 14-byte header, with 2 spare bytes after the first array: 5 segments need 14 + 40 + 2 =
        // 56 bytes.
        uint64_t segments = map.u16(6) >> 1;
        if (segments == 0 || !map.has(14, 8 * segments + 2)) return outside;
        // Finds the largest power of two not above the segment count, and its exponent. 5 segments
        // give 4 and 2, with 1 left over; the file then has to hold 8, 2 and 2, as the first and
        // last fields are doubled.
        uint64_t power = 1;
        int log = 0;
        while (power * 2 <= segments) power *= 2, ++log;
        if ((map.u16(8) >> 1) != power || map.u16(10) != log ||
            (map.u16(12) >> 1) != segments - power) {
            return "character map search fields inconsistent";
        }
        uint64_t starts = 16 + 2 * segments, rangeOffsets = 16 + 6 * segments;
        for (uint64_t i = 0; i < segments; ++i) {
            uint16_t end = map.u16(14 + 2 * i), start = map.u16(starts + 2 * i);
            uint16_t rangeOffset = map.u16(rangeOffsets + 2 * i);
            // With a zero offset the glyph comes from the character code plus a delta, with no
            // array to read; a segment whose start is past its end holds no characters.
            if (rangeOffset == 0 || start > end) continue;
            // The offset counts from its own place in the array, then come 2 bytes per character.
            // Testing the last character of the segment is enough, as the others lie before it.
            if (!map.has(rangeOffsets + 2 * i + rangeOffset + 2 * uint64_t(end - start), 2)) {
                return outside;
            }
        }
        return {};
    }

    // stb_truetype kerns with GPOS when the font has it, else with kern.
    std::string kerning() {
        if (const Span* gpos = table(tagOf("GPOS"))) return positioning(*gpos);
        const Span* kern = table(tagOf("kern"));
        if (!kern) return {};
        const std::string outside = "kerning outside its table";
        if (!kern->has(0, 4)) return outside;
        if (kern->u16(2) == 0) return {};
        if (!kern->has(0, 10)) return outside;
        if (kern->u16(8) != 1) return {};
        if (!kern->has(0, 12)) return outside;
        uint64_t pairs = kern->u16(10);
        return pairs == 0 || kern->has(18, 6 * pairs) ? "" : outside;
    }

    // Only pair adjustment lookups are read, and only as far as stb_truetype reads them.
    std::string positioning(const Span& gpos) {
        const std::string outside = "kerning outside its table";
        if (!gpos.has(0, 4)) return outside;
        if (gpos.u16(0) != 1 || gpos.u16(2) != 0) return {};
        if (!gpos.has(0, 10)) return outside;
        uint64_t lookups = gpos.u16(8);
        uint64_t count = gpos.u16(lookups);
        if (!gpos.has(lookups, 2 + 2 * count)) return outside;
        // Shared by all subtables of the font, so many small ones pointing at the same data add up
        // too. The limit is tested after each subtable, whose own loops are bounded by 16-bit
        // fields.
        uint64_t steps = 0;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t lookup = lookups + gpos.u16(lookups + 2 + 2 * i);
            if (!gpos.has(lookup, 6)) return outside;
            if (gpos.u16(lookup) != 2) continue;
            uint64_t subtables = gpos.u16(lookup + 4);
            if (!gpos.has(lookup + 6, 2 * subtables)) return outside;
            for (uint64_t s = 0; s < subtables; ++s) {
                uint64_t at = lookup + gpos.u16(lookup + 6 + 2 * s);
                if (!pairAdjustment(gpos, at, steps)) return outside;
                if (steps > kMaxKerningSteps) return "kerning too large";
            }
        }
        return {};
    }

    // False means a read would leave the table. True also covers subtables stb_truetype gives up
    // on early, so it does not promise usable kerning.
    static bool pairAdjustment(const Span& gpos, uint64_t at, uint64_t& steps) {
        Span table = gpos.from(at);
        if (!table.has(0, 4)) return false;
        int64_t lastIndex = -1;
        if (!coverage(table.from(table.u16(2)), lastIndex, steps)) return false;
        if (lastIndex < 0) return true;  // stb_truetype reads no further
        uint16_t format = table.u16(0);
        if (format != 1 && format != 2) return true;
        if (!table.has(0, 8)) return false;
        if (table.u16(4) != 4 || table.u16(6) != 0) return true;
        if (format == 1) {
            // stb_truetype reads the pair set of every covered index before it compares the
            // index with the pair set count.
            if (!table.has(0, 10)) return false;
            uint16_t pairSets = table.u16(8);
            // Indices at or past pairSets need their offset and the set's count to be readable,
            // but not the pairs. With 3 pair sets and a last index of 4, indices 3 and 4 get this
            // lighter test.
            for (int64_t index = 0; index <= lastIndex; ++index, ++steps) {
                if (!table.has(10 + 2 * uint64_t(index), 2)) return false;
                uint64_t set = table.u16(10 + 2 * uint64_t(index));
                if (!table.has(set, 2)) return false;
                if (index < pairSets && !table.has(set + 2, 4 * uint64_t(table.u16(set)))) {
                    return false;
                }
            }
            return true;
        }
        if (!table.has(0, 16)) return false;
        if (!classes(table.from(table.u16(8))) || !classes(table.from(table.u16(10)))) {
            return false;
        }
        return table.has(16, 2 * uint64_t(table.u16(12)) * table.u16(14));
    }

    // The highest index a coverage table can give, or -1 when it gives none.
    static bool coverage(const Span& table, int64_t& lastIndex, uint64_t& steps) {
        if (!table.has(0, 2)) return false;
        uint16_t format = table.u16(0);
        if (format != 1 && format != 2) return true;
        if (!table.has(0, 4)) return false;
        uint64_t count = table.u16(2);
        if (format == 1) {
            lastIndex = int64_t(count) - 1;
            return table.has(4, 2 * count);
        }
        if (!table.has(4, 6 * count)) return false;
        for (uint64_t i = 0; i < count; ++i, ++steps) {
            uint16_t start = table.u16(4 + 6 * i), end = table.u16(6 + 6 * i);
            if (start <= end) {
                // Glyphs in a range take consecutive indices from its first: glyphs 20 to 25
                // starting at index 3 reach 8. The maximum is kept over all ranges, as a damaged
                // table need not list them in order.
                lastIndex = std::max<int64_t>(lastIndex, table.u16(8 + 6 * i) + end - start);
            }
        }
        return true;
    }

    static bool classes(const Span& table) {
        if (!table.has(0, 2)) return false;
        switch (table.u16(0)) {
            case 1:
                return table.has(0, 6) && table.has(6, 2 * uint64_t(table.u16(4)));
            case 2:
                return table.has(0, 4) && table.has(4, 6 * uint64_t(table.u16(2)));
            default:
                return true;
        }
    }

    // A glyph's points as stb_truetype computes them: how many, and the box around them.
    struct Outline {
        uint64_t points = 0;
        // Needed because a zeroed box would pull in the origin: after a first point (100, 200) the
        // box must be that point, not 0..100 by 0..200.
        bool empty = true;
        int xMin = 0, yMin = 0, xMax = 0, yMax = 0;

        void include(int x, int y) {
            if (empty) {
                xMin = xMax = x;
                yMin = yMax = y;
                empty = false;
            }
            xMin = std::min(xMin, x), xMax = std::max(xMax, x);
            yMin = std::min(yMin, y), yMax = std::max(yMax, y);
        }
    };

    // Judges a glyph once and remembers it. Checking is set before the descent, so a part that
    // leads back here gets false and everything on the loop turns Bad. Beyond the depth limit the
    // state is left alone, so that glyph can still be judged from the top.
    bool drawable(int g, int depth) {
        if (state_[g] == State::Good) return true;
        // Checking: the glyph contains itself.
        if (state_[g] != State::Unchecked || depth > kMaxComponentDepth) return false;
        state_[g] = State::Checking;
        Outline outline;
        bool good = checkOutline(g, depth, outline);
        state_[g] = good ? State::Good : State::Bad;
        outlines_[g] = outline;
        return good;
    }

    bool checkOutline(int g, int depth, Outline& outline) {
        // The 16-bit form stores half the byte offset: 150 stands for byte 300.
        uint64_t start = locaFormat_ ? loca_.u32(4 * uint64_t(g)) : 2 * loca_.u16(2 * uint64_t(g));
        uint64_t end =
            locaFormat_ ? loca_.u32(4 * uint64_t(g) + 4) : 2 * loca_.u16(2 * uint64_t(g) + 2);
        if (start > end || !glyf_.has(start, end - start)) return false;
        if (start == end) return true;  // no outline, as for a space
        Span glyph = glyf_.slice(start, end - start);
        if (!glyph.has(0, 10)) return false;
        int contours = glyph.s16(0);
        if (contours > 0 && !simpleGlyph(glyph, contours, outline)) return false;
        if (contours < 0 && !compositeGlyph(glyph, depth, outline)) return false;
        FontGlyph& box = glyphs_[g];
        // The tests below can still refuse a glyph whose box is filled in, so drawable has to be
        // asked before the box is used.
        box.outlined = true;
        box.xMin = glyph.s16(2);
        box.yMin = glyph.s16(4);
        box.xMax = glyph.s16(6);
        box.yMax = glyph.s16(8);
        if (box.xMin > box.xMax || box.yMin > box.yMax) return false;
        if (!outline.empty) {
            box.xMin = std::min(box.xMin, outline.xMin);
            box.yMin = std::min(box.yMin, outline.yMin);
            box.xMax = std::max(box.xMax, outline.xMax);
            box.yMax = std::max(box.yMax, outline.yMax);
        }
        int limit = kMaxGlyphHeights * height_;
        return box.xMax - box.xMin <= limit && box.yMax - box.yMin <= limit;
    }

    // Walks the flags and coordinates as stb_truetype does.
    bool simpleGlyph(const Span& glyph, int contours, Outline& outline) {
        uint64_t at = 10;
        if (!glyph.has(at, 2 * uint64_t(contours) + 2)) return false;
        int last = -1, lastContourStart = 0;
        for (int c = 0; c < contours; ++c) {
            int end = glyph.u16(at + 2 * c);
            // Ends must rise, so a contour has at least one point and the last end gives the point
            // count, at most 65536.
            if (end <= last) return false;
            lastContourStart = last + 1;
            last = end;
        }
        size_t count = size_t(last) + 1;
        at += 2 * uint64_t(contours);
        at += 2 + glyph.u16(at);
        flags_.resize(count);
        uint64_t coordinateBytes = 0;
        int repeat = 0;
        for (size_t i = 0; i < count; ++i) {
            if (repeat > 0) {
                --repeat;
                flags_[i] = flags_[i - 1];
            } else {
                if (!glyph.has(at, 1)) return false;
                flags_[i] = glyph.u8(at++);
                if (flags_[i] & 8) {
                    if (!glyph.has(at, 1)) return false;
                    repeat = glyph.u8(at++);
                }
            }
            // Short coordinates take 1 byte, unchanged ones none, others 2. Flag 0x33 costs 1
            // byte: a short x (bit 2) and an unchanged y (bit 32 without bit 4). The sum lets one
            // test cover the coordinate reads below.
            coordinateBytes += (flags_[i] & 2) ? 1 : (flags_[i] & 16) ? 0 : 2;
            coordinateBytes += (flags_[i] & 4) ? 1 : (flags_[i] & 32) ? 0 : 2;
        }
        // A contour starting off the curve makes stb_truetype read the point after it.
        if (size_t(lastContourStart) == count - 1 && !(flags_[count - 1] & 1)) return false;
        if (!glyph.has(at, coordinateBytes)) return false;
        // Deltas summed in an int and kept as int16, as stb_truetype does.
        auto coordinate = [&](size_t i, int64_t& sum, uint8_t shortBit, uint8_t sameBit) {
            if (flags_[i] & shortBit) {
                int delta = glyph.u8(at++);
                sum += (flags_[i] & sameBit) ? delta : -delta;
            } else if (!(flags_[i] & sameBit)) {
                sum += glyph.s16(at);
                at += 2;
            }
            // Wraps as a 16-bit field does: a sum of 32780 becomes -32756, and the box has to hold
            // that point.
            return static_cast<int16_t>(sum);
        };
        xs_.resize(count);
        int64_t x = 0, y = 0;
        // All x deltas precede all y deltas in the file and both passes advance the same position,
        // so x has to be finished and kept before y begins.
        for (size_t i = 0; i < count; ++i) xs_[i] = coordinate(i, x, 2, 16);
        for (size_t i = 0; i < count; ++i) outline.include(xs_[i], coordinate(i, y, 4, 32));
        outline.points = count;
        return true;
    }

    bool compositeGlyph(const Span& glyph, int depth, Outline& outline) {
        uint64_t at = 10;
        for (bool more = true; more;) {
            if (!glyph.has(at, 4)) return false;
            uint16_t flags = glyph.u16(at);
            int component = glyph.u16(at + 2);
            // Components placed by matching points make stb_truetype assert.
            if (!(flags & 2)) return false;
            // Flags and index take 4 bytes, the offsets 4 or 2, the transform 0, 2, 4 or 8. Flags
            // 0x0B give 4 + 4 + 2 = 10. The order of the tests must match placeComponent, which
            // reads these bytes.
            uint64_t size = 4 + ((flags & 1) ? 4 : 2) +
                            ((flags & 8)      ? 2
                             : (flags & 0x40) ? 4
                             : (flags & 0x80) ? 8
                                              : 0);
            if (!glyph.has(at, size)) return false;
            // The range test comes first, since drawable indexes state_ with the value. One bad
            // part makes the whole composite undrawable.
            if (component >= numGlyphs_ || !drawable(component, depth + 1)) return false;
            const Outline& part = outlines_[component];
            // Counts every use of a part: one of 700 points placed 100 times gives 70000, over the
            // limit. Nested composites bring their own total, so the growth is caught without
            // expanding them.
            outline.points += part.points;
            if (outline.points > kMaxGlyphPoints) return false;
            if (!part.empty && !placeComponent(glyph, at + 4, flags, part, outline)) return false;
            at += size;
            more = flags & 0x20;
        }
        return true;
    }

    // The component's box moved as stb_truetype moves its points, in the same float arithmetic;
    // being linear, the corners bound every point.
    static bool placeComponent(const Span& glyph, uint64_t at, uint16_t flags, const Outline& part,
                               Outline& outline) {
        float mtx[6] = {1, 0, 0, 1, 0, 0};
        if (flags & 1) {
            mtx[4] = glyph.s16(at);
            mtx[5] = glyph.s16(at + 2);
            at += 4;
        } else {
            mtx[4] = static_cast<int8_t>(glyph.u8(at));
            mtx[5] = static_cast<int8_t>(glyph.u8(at + 1));
            at += 2;
        }
        auto scale = [&](uint64_t offset) { return glyph.s16(at + offset) / 16384.0f; };
        if (flags & 8) {
            mtx[0] = mtx[3] = scale(0);
        } else if (flags & 0x40) {
            mtx[0] = scale(0);
            mtx[3] = scale(2);
        } else if (flags & 0x80) {
            mtx[0] = scale(0), mtx[1] = scale(2), mtx[2] = scale(4), mtx[3] = scale(6);
        }
        // m and n scale the offset as well as the point. With a uniform scale of 0.5, m is 0.5,
        // and x = 100 with offset 10 lands at 0.5 * (50 + 10) = 30. A box computed without this
        // factor would miss the points.
        float m =
            static_cast<float>(std::sqrt(static_cast<double>(mtx[0] * mtx[0] + mtx[1] * mtx[1])));
        float n =
            static_cast<float>(std::sqrt(static_cast<double>(mtx[2] * mtx[2] + mtx[3] * mtx[3])));
        for (int x : {part.xMin, part.xMax}) {
            for (int y : {part.yMin, part.yMax}) {
                auto vx = static_cast<int16_t>(x), vy = static_cast<int16_t>(y);
                float px = m * (mtx[0] * vx + mtx[2] * vy + mtx[4]);
                float py = n * (mtx[1] * vx + mtx[3] * vy + mtx[5]);
                // Converting a value outside int16 to stb_truetype's coordinates is undefined.
                if (!(px > -32769.f && px < 32768.f && py > -32769.f && py < 32768.f)) return false;
                outline.include(static_cast<int16_t>(px), static_cast<int16_t>(py));
            }
        }
        return true;
    }

    Span file_;
    std::map<uint32_t, Span> tables_;
    Span glyf_, loca_;
    int locaFormat_ = 0;
    int numGlyphs_ = 0;
    int height_ = 0;
    // These three run parallel, one entry per glyph, and keep their size during the recursion, so
    // references into them stay valid.
    std::vector<State> state_;
    std::vector<Outline> outlines_;
    std::vector<FontGlyph> glyphs_;
    std::vector<uint8_t> flags_;
    std::vector<int16_t> xs_;
};

}  // namespace

int FontCheck::damagedGlyphs() const {
    return static_cast<int>(std::count_if(glyphs.begin(), glyphs.end(),
                                          [](const FontGlyph& g) { return !g.drawable; }));
}

// Null data counts as zero bytes, so it ends as a font shorter than its header. The result keeps
// no pointer into data.
FontCheck checkFont(const uint8_t* data, size_t size) {
    return Checker(data, data ? size : 0).run();
}

}  // namespace engine
