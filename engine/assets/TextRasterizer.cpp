/*
 * Turns a string and a label style into a texture, going from font file to glyph layout to
 * coverage to pixels. The font is checked as it is opened, and the resulting glyph list then
 * guards what stb_truetype is asked to draw. drawText measures the lines first to size the image,
 * draws them into one coverage layer, and builds shadow, glow and text from that layer, from back
 * to front. When there is no usable font or the size comes out too large, a magenta box takes the
 * text's place.
 */
#include "engine/assets/TextRasterizer.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/assets/FontCheck.h"

namespace engine {

namespace {

// Used both for the padding and for the outline itself; the two must agree, or the glow is cut at
// the texture edge.
constexpr int kGlowRadius = 3;
// Larger than any label the game shows; a damaged font's metrics must not make one bigger.
constexpr int kMaxTextSide = 4096;

struct LoadedFont {
    std::string file;
    std::vector<uint8_t> bytes;
    // Holds a pointer into bytes, so bytes must not be changed or resized once stbtt_InitFont has
    // run.
    stbtt_fontinfo info{};
    // By glyph index; stb_truetype is given no other glyphs to draw.
    std::vector<FontGlyph> glyphs;

    // The glyph for a character, a glyph index stb_truetype may be given.
    int glyphFor(uint32_t codepoint) const {
        // Glyph 0, the missing-glyph shape, stands in for an index past the checked list. It
        // exists because checkFont refuses a font without glyphs.
        int glyph = stbtt_FindGlyphIndex(&info, static_cast<int>(codepoint));
        return glyph >= 0 && glyph < static_cast<int>(glyphs.size()) ? glyph : 0;
    }
};

// Coverage 0..1 per pixel, row 0 at the top.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    Coverage(int w, int h) : width(w), height(h), values(static_cast<size_t>(w) * h, 0.f) {}
    // Zero outside the layer, which blurring, dilating and offset sampling near the edges rely on.
    // ref has no such test, so its callers must stay in range.
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0.f;
        return values[static_cast<size_t>(y) * width + x];
    }
    float& ref(int x, int y) { return values[static_cast<size_t>(y) * width + x]; }
};

bool isFontFile(const std::string& name) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".ttf") || endsWith(".otf") || endsWith(".TTF") || endsWith(".OTF");
}

// A font file's bytes, checked before stb_truetype may read them: null when it must not, and
// problem says why; problem also names damaged glyphs of a font that is kept.
std::unique_ptr<LoadedFont> openFont(const std::string& file, std::vector<uint8_t> bytes,
                                     std::string& problem) {
    auto font = std::make_unique<LoadedFont>();
    font->file = file;
    font->bytes = std::move(bytes);
    FontCheck check = checkFont(font->bytes.data(), font->bytes.size());
    if (!check.problem.empty() || !stbtt_InitFont(&font->info, font->bytes.data(), 0)) {
        problem = check.problem.empty() ? "not a TrueType font" : check.problem;
        return nullptr;
    }
    if (int damaged = check.damagedGlyphs()) {
        problem = std::to_string(damaged) + " of " + std::to_string(check.numGlyphs()) +
                  " glyph outlines damaged, drawn blank";
    }
    font->glyphs = std::move(check.glyphs);
    return font;
}

// Font bytes stay loaded for the process; keyed by folder and file so a new asset root
// loads its own fonts. A failed load is remembered as null.
const LoadedFont* loadFont(const std::string& file) {
    static std::map<std::string, std::unique_ptr<LoadedFont>> cache;
    std::string key = (assets().root() / file).string();
    if (auto found = cache.find(key); found != cache.end()) return found->second.get();
    std::unique_ptr<LoadedFont> font;
    if (auto bytes = assets().read(file)) {
        std::string problem;
        font = openFont(file, std::move(*bytes), problem);
        if (!problem.empty()) assets().reportBroken(file, problem);
    }
    // Stores null as well, so a broken file is read and reported once per key. The returned
    // pointer stays valid while the map grows.
    return cache.emplace(key, std::move(font)).first->second.get();
}

// A name without a font ending, or one whose file is refused, ends at the fallback font. If that
// fails too the result is null, and drawText paints its placeholder.
const LoadedFont* fontFor(const std::string& fontName) {
    if (isFontFile(fontName)) {
        if (const LoadedFont* font = loadFont(fontName)) return font;
    }
    return loadFont(kFallbackFontFile);
}

std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<uint8_t>(text[i]);
        int extra = c < 0x80           ? 0
                    : (c >> 5) == 0x6  ? 1
                    : (c >> 4) == 0xE  ? 2
                    : (c >> 3) == 0x1E ? 3
                                       : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) + 1 > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits: 5, 4 or 3 of them for 1, 2 or 3 further bytes. The
        // bytes C3 A9 give 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(valid ? cp : 0xFFFD);
        // After a bad sequence only one byte is skipped, so a good character behind a stray lead
        // byte is still read.
        i += valid ? extra + 1 : 1;
    }
    return out;
}

std::vector<std::vector<uint32_t>> splitLines(const std::vector<uint32_t>& codepoints) {
    // Starts with one line, so the count is at least 1 and drawText may subtract 1 from it. A
    // trailing newline adds an empty line that still takes up height.
    std::vector<std::vector<uint32_t>> lines(1);
    for (uint32_t cp : codepoints) {
        if (cp == '\n') {
            lines.emplace_back();
        } else {
            lines.back().push_back(cp);
        }
    }
    return lines;
}

struct LineLayout {
    float advance = 0;  // pen travel in pixels
    int inkMinX = 0;    // ink extent relative to the pen start
    int inkMaxX = 0;
};

// Glyph indices, not characters, go to stb_truetype: only checked glyphs are read.
std::vector<int> glyphsOf(const LoadedFont& font, const std::vector<uint32_t>& line) {
    std::vector<int> glyphs;
    for (uint32_t cp : line) glyphs.push_back(font.glyphFor(cp));
    return glyphs;
}

// A glyph's pixel box, rounded as stb_truetype rounds it but around the checked box; empty for a
// glyph without a drawable outline.
void glyphBox(const LoadedFont& font, int glyph, float scale, float shift, int& x0, int& y0,
              int& x1, int& y1) {
    x0 = y0 = x1 = y1 = 0;
    const FontGlyph& g = font.glyphs[glyph];
    if (!g.drawable || !g.outlined) return;
    x0 = static_cast<int>(std::floor(g.xMin * scale + shift));
    // Font y runs up and pixel y runs down, so yMax gives the top row. Floor and ceil go outward
    // to cover partly touched pixels.
    y0 = static_cast<int>(std::floor(-g.yMax * scale));
    x1 = static_cast<int>(std::ceil(g.xMax * scale + shift));
    y1 = static_cast<int>(std::ceil(-g.yMin * scale));
}

// Must move the pen just as drawLine does, kerning included, or the text no longer fits the size
// computed from it. The ink range starts at 0, so inkMinX turns negative only when ink sticks out
// left of the pen start, as with a first glyph whose x0 is -2.
LineLayout measureLine(const LoadedFont& font, float scale, const std::vector<int>& line) {
    LineLayout layout;
    float pen = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font.info, line[i], &advance, &bearing);
        int x0, y0, x1, y1;
        // The whole part of the pen places the box and the fraction shifts the outline inside it:
        // a pen at 10.25 gives base 10 and shift 0.25.
        float shift = pen - std::floor(pen);
        glyphBox(font, line[i], scale, shift, x0, y0, x1, y1);
        if (x1 > x0) {
            int base = static_cast<int>(std::floor(pen));
            layout.inkMinX = std::min(layout.inkMinX, base + x0);
            layout.inkMaxX = std::max(layout.inkMaxX, base + x1);
        }
        pen += advance * scale;
        if (i + 1 < line.size()) {
            pen += scale * stbtt_GetGlyphKernAdvance(&font.info, line[i], line[i + 1]);
        }
    }
    layout.advance = pen;
    return layout;
}

void drawLine(const LoadedFont& font, float scale, const std::vector<int>& line, float penX,
              int baseline, Coverage& out) {
    std::vector<uint8_t> glyph;
    float pen = penX;
    for (size_t i = 0; i < line.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font.info, line[i], &advance, &bearing);
        float shift = pen - std::floor(pen);
        int x0, y0, x1, y1;
        glyphBox(font, line[i], scale, shift, x0, y0, x1, y1);
        int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            glyph.assign(static_cast<size_t>(gw) * gh, 0);
            // What stbtt_MakeGlyphBitmapSubpixel does, in this box.
            stbtt_vertex* vertices = nullptr;
            int count = stbtt_GetGlyphShape(&font.info, line[i], &vertices);
            stbtt__bitmap bitmap{gw, gh, gw, glyph.data()};
            stbtt_Rasterize(&bitmap, 0.35f, vertices, count, scale, scale, shift, 0, x0, y0, 1,
                            font.info.userdata);
            // stb_truetype allocated the vertices, so they go back through its own free function.
            stbtt_FreeShape(&font.info, vertices);
            int left = static_cast<int>(std::floor(pen)) + x0;
            int top = baseline + y0;
            for (int y = 0; y < gh; ++y) {
                for (int x = 0; x < gw; ++x) {
                    int px = left + x, py = top + y;
                    // The image height comes from ascent and descent, not from the glyph boxes, so
                    // a taller glyph can reach outside and loses those rows.
                    if (px < 0 || py < 0 || px >= out.width || py >= out.height) continue;
                    float& dst = out.ref(px, py);
                    dst = std::max(dst, glyph[static_cast<size_t>(y) * gw + x] / 255.f);
                }
            }
        }
        pen += advance * scale;
        if (i + 1 < line.size()) {
            pen += scale * stbtt_GetGlyphKernAdvance(&font.info, line[i], line[i + 1]);
        }
    }
}

// A soft outline: full strength within half the radius, fading out to the radius.
Coverage dilate(const Coverage& in, int radius) {
    Coverage out(in.width, in.height);
    float half = radius * 0.5f;
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float best = 0;
            for (int dy = -radius; dy <= radius && best < 1.f; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    float c = in.at(x + dx, y + dy);
                    // Weights do not exceed 1, so a pixel no stronger than the best so far cannot
                    // improve it.
                    if (c <= best) continue;
                    float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                    // For radius 3, half is 1.5: a distance of 1 keeps full weight, 3 gives 1 -
                    // 1.5 / 2.5 = 0.4, and the window's corners at about 4.24 fall to 0.
                    float weight = std::clamp(1.f - (d - half) / (half + 1.f), 0.f, 1.f);
                    best = std::max(best, c * weight);
                }
            }
            out.ref(x, y) = best;
        }
    }
    return out;
}

// Averages along rows and then along columns of that result, which equals a square average with
// fewer reads: 10 a pixel instead of 25 for radius 2. Pixels outside count as 0 but stay in the
// divisor, so the blur fades at the edges.
Coverage boxBlur(const Coverage& in, int radius) {
    if (radius <= 0) return in;
    Coverage horizontal(in.width, in.height), out(in.width, in.height);
    float norm = 1.f / static_cast<float>(2 * radius + 1);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += in.at(x + k, y);
            horizontal.ref(x, y) = sum * norm;
        }
    }
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) sum += horizontal.at(x, y + k);
            out.ref(x, y) = sum * norm;
        }
    }
    return out;
}

struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

// Paints a colour through a coverage layer, placed at (offsetX, offsetY), over the picture.
void compositeOver(std::vector<Premultiplied>& picture, int width, int height,
                   const Coverage& layer, int offsetX, int offsetY, Color4B color) {
    float alpha = color.a / 255.f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float c = layer.at(x - offsetX, y - offsetY) * alpha;
            if (c <= 0) continue;
            Premultiplied& p = picture[static_cast<size_t>(y) * width + x];
            float keep = 1.f - c;
            // Colour enters already multiplied by its coverage. White at 0.5 over a pixel of red
            // 0.5 and alpha 0.5 gives red 0.5 + 0.25 = 0.75 and alpha 0.75.
            p.r = color.r / 255.f * c + p.r * keep;
            p.g = color.g / 255.f * c + p.g * keep;
            p.b = color.b / 255.f * c + p.b * keep;
            p.a = c + p.a * keep;
        }
    }
}

uint8_t toByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f));
}

std::shared_ptr<Texture> placeholderBox(const std::string& text, const LabelStyle& style) {
    // The width goes by bytes, not characters, at 0.6 of the font size each: five bytes at size 20
    // give 60 by 20 pixels. The lower limit of 1 covers a zero or negative size.
    int width = std::max(1, static_cast<int>(std::ceil(style.fontSize * 0.6f * text.size())));
    int height = std::max(1, static_cast<int>(std::ceil(style.fontSize)));
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 255, pixels[i + 1] = 0, pixels[i + 2] = 255, pixels[i + 3] = 255;
    }
    return std::make_shared<Texture>("text:" + text, width, height, std::move(pixels), true);
}

// Pixels of padding each effect needs around the text.
struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
};

Padding effectPadding(const LabelStyle& style, int shadowDx, int shadowDy, int blur) {
    Padding pad;
    if (style.glow) pad = {kGlowRadius, kGlowRadius, kGlowRadius, kGlowRadius};
    if (style.shadow) {
        // A shadow moved right by 4 with blur 2 needs 6 pixels on the right and none on the left,
        // where 2 - 4 is negative. The maximum lets glow and shadow share one margin.
        pad.left = std::max(pad.left, blur - shadowDx);
        pad.right = std::max(pad.right, blur + shadowDx);
        pad.top = std::max(pad.top, blur - shadowDy);
        pad.bottom = std::max(pad.bottom, blur + shadowDy);
    }
    return pad;
}

std::shared_ptr<Texture> drawText(const LoadedFont* font, const std::string& text,
                                  const LabelStyle& style) {
    // Has to come before the font test, as rasterizeText passes a null font with empty text.
    if (text.empty()) return std::make_shared<Texture>("text:", 0, 0, std::vector<uint8_t>{});
    if (!font || style.fontSize <= 0) return placeholderBox(text, style);
    const stbtt_fontinfo& info = font->info;

    float scale = stbtt_ScaleForPixelHeight(&info, style.fontSize);
    int ascent, descent, lineGap;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
    // At size 20 with ascent 800, descent -200 and line gap 100 the scale is 0.02 and the line
    // height 22. Two lines take 22 + 20 = 42 pixels, because the last one needs no gap.
    float lineHeight = (ascent - descent + lineGap) * scale;

    std::vector<std::vector<int>> lines;
    for (const auto& line : splitLines(decodeUtf8(text))) lines.push_back(glyphsOf(*font, line));
    std::vector<LineLayout> layouts;
    int inkLeft = 0, inkRight = 0;
    for (const auto& line : lines) {
        layouts.push_back(measureLine(*font, scale, line));
        inkLeft = std::min(inkLeft, layouts.back().inkMinX);
        // The advance counts beside the ink, so trailing spaces widen the label.
        inkRight = std::max({inkRight, layouts.back().inkMaxX,
                             static_cast<int>(std::ceil(layouts.back().advance))});
    }
    int textWidth = std::max(1, inkRight - inkLeft);
    int textHeight = std::max(1, static_cast<int>(std::ceil(lineHeight * (lines.size() - 1) +
                                                            (ascent - descent) * scale)));

    // Pixels y down; the shadow offset is in design units with y up.
    int shadowDx = static_cast<int>(std::lround(style.shadowOffset.x));
    int shadowDy = static_cast<int>(std::lround(-style.shadowOffset.y));
    int blur = style.shadow ? static_cast<int>(std::lround(std::max(0.f, style.shadowBlur))) : 0;
    Padding pad = effectPadding(style, shadowDx, shadowDy, blur);
    int width = textWidth + pad.left + pad.right;
    int height = textHeight + pad.top + pad.bottom;
    // Tested before the layers are allocated, as their memory grows with width times height.
    if (width > kMaxTextSide || height > kMaxTextSide) {
        assets().reportBroken(
            font->file, "metrics give a label over " + std::to_string(kMaxTextSide) + " pixels");
        return placeholderBox(text, style);
    }

    Coverage glyphs(width, height);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are centred on the widest one.
        float indent = (textWidth - std::ceil(layouts[i].advance)) * 0.5f;
        float penX = pad.left - inkLeft + std::max(0.f, indent);
        int baseline = pad.top + static_cast<int>(std::lround(ascent * scale + lineHeight * i));
        drawLine(*font, scale, lines[i], penX, baseline, glyphs);
    }

    std::vector<Premultiplied> picture(static_cast<size_t>(width) * height);
    if (style.shadow) {
        compositeOver(picture, width, height, boxBlur(glyphs, blur), shadowDx, shadowDy,
                      style.shadowColor);
    }
    if (style.glow)
        compositeOver(picture, width, height, dilate(glyphs, kGlowRadius), 0, 0, style.glowColor);
    compositeOver(picture, width, height, glyphs, 0, 0, style.textColor);

    std::vector<uint8_t> pixels(picture.size() * 4);
    for (size_t i = 0; i < picture.size(); ++i) {
        pixels[i * 4] = toByte(picture[i].r);
        pixels[i * 4 + 1] = toByte(picture[i].g);
        pixels[i * 4 + 2] = toByte(picture[i].b);
        pixels[i * 4 + 3] = toByte(picture[i].a);
    }
    return std::make_shared<Texture>("text:" + text, width, height, std::move(pixels));
}

}  // namespace

// Empty text skips the font lookup, so it loads no file.
std::shared_ptr<Texture> rasterizeText(const std::string& text, const LabelStyle& style) {
    return drawText(text.empty() ? nullptr : fontFor(style.fontName), text, style);
}

// The font lives only for this call and bypasses the cache. A refused font gives the placeholder
// box, with no try at the fallback font.
std::shared_ptr<Texture> rasterizeTextWithFont(const std::string& fontFile,
                                               std::vector<uint8_t> fontBytes,
                                               const std::string& text, const LabelStyle& style) {
    std::string problem;
    auto font = openFont(fontFile, std::move(fontBytes), problem);
    return drawText(font.get(), text, style);
}

}  // namespace engine
