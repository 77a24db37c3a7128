// A line of text in a named font, with optional shadow and glow, drawn as one picture.
#pragma once

#include "engine/assets/TextRasterizer.h"
#include "engine/nodes/Sprite.h"

namespace engine {

class Label : public Sprite {
  public:
    static std::shared_ptr<Label> createWithSystemFont(const std::string& text,
                                                       const std::string& font, float size);
    const char* nodeClass() const override { return "Label"; }

    const std::string& text() const { return text_; }
    void setString(const std::string& text);
    void setTextColor(Color4B color);
    void enableShadow(Color4B color, Vec2 offset, float blur);
    void enableGlow(Color4B color);
    const LabelStyle& style() const { return style_; }

  private:
    void refresh();

    std::string text_;
    LabelStyle style_;
};

}  // namespace engine
