/*
 * Keeps a line of text and its style, and redraws the whole picture when either is changed. The
 * setters store their values first and then call refresh, which rasterizes the text and hands the
 * result to the sprite as its texture.
 */
#include "engine/nodes/Label.h"

namespace engine {

std::shared_ptr<Label> Label::createWithSystemFont(const std::string& text, const std::string& font,
                                                   float size) {
    auto label = std::make_shared<Label>();
    label->text_ = text;
    label->style_.fontName = font;
    label->style_.fontSize = size;
    label->refresh();
    return label;
}

void Label::setString(const std::string& text) {
    // Setting the same text again costs nothing; the style setters rasterize on every call.
    if (text == text_) return;
    text_ = text;
    refresh();
}

void Label::setTextColor(Color4B color) {
    style_.textColor = color;
    refresh();
}

void Label::enableShadow(Color4B color, Vec2 offset, float blur) {
    style_.shadow = true;
    style_.shadowColor = color;
    style_.shadowOffset = offset;
    style_.shadowBlur = blur;
    refresh();
}

void Label::enableGlow(Color4B color) {
    style_.glow = true;
    style_.glowColor = color;
    refresh();
}

void Label::refresh() {
    setTexture(rasterizeText(text_, style_));
}

}  // namespace engine
