// Renders a line of text with its effects (shadow, glow) into a picture for a Label.
// Font names the platform lacks (system font names) fall back to the packaged rounded font.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/render/Texture.h"

namespace engine {

struct LabelStyle {
    std::string fontName = "Arial Rounded MT Bold";
    float fontSize = 24;
    Color4B textColor{255, 255, 255, 255};
    bool shadow = false;
    Color4B shadowColor{0, 0, 0, 255};
    Vec2 shadowOffset{2, -2};
    float shadowBlur = 0;
    bool glow = false;
    Color4B glowColor{255, 255, 255, 255};
};

// The packaged font used for every system font name.
inline constexpr const char* kFallbackFontFile = "Comfortaa-Bold.ttf";

// Returns a premultiplied picture of the text; its size is the label's content size.
// An empty text gives a 0 x 0 texture; an unreadable or damaged font is reported once and gives
// a placeholder box of a plausible size. Damaged glyphs of a font otherwise sound are reported
// once and left blank.
std::shared_ptr<Texture> rasterizeText(const std::string& text, const LabelStyle& style);

// The same with the bytes of a font file instead of a font name, checked as a packaged font is
// (for the fuzzer). The font is not kept, and a refused one is not reported.
std::shared_ptr<Texture> rasterizeTextWithFont(const std::string& fontFile,
                                               std::vector<uint8_t> fontBytes,
                                               const std::string& text, const LabelStyle& style);

}  // namespace engine
