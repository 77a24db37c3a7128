// SFML 2.5 two ways: one sf::Sprite drawn per bunny, and every bunny in one sf::VertexArray
// of quads drawn at once. Both with a smooth (bilinear) texture and alpha blending.
#include <SFML/Graphics.hpp>
#include <cstdio>
#include <vector>

#include "bench/peers/Contestant.h"

namespace peers {

namespace {

// Holds the window, the texture and the frame's order; a derived class only supplies drawBunnies,
// which runs between clear and display.
class SfmlContestant : public Contestant {
  public:
    bool open() {
        sf::ContextSettings settings;
        window_.create(sf::VideoMode(kWindowWidth, kWindowHeight), "SFML", sf::Style::Titlebar,
                       settings);
        if (!window_.isOpen()) return false;
        window_.setVerticalSyncEnabled(false);
        // SFML's default blending multiplies by alpha itself, so the picture is not premultiplied.
        auto pixels = bunnyPicture(false);
        // The storage must exist before update, which copies a whole 32x32 RGBA picture into it.
        if (!texture_.create(kSpriteSize, kSpriteSize)) return false;
        texture_.update(pixels.data());
        texture_.setSmooth(true);
        return true;
    }

    void drawFrame(const Bunnies& bunnies) override {
        window_.clear(sf::Color::Black);
        drawBunnies(bunnies);
        window_.display();
        finishGl();
    }

  protected:
    virtual void drawBunnies(const Bunnies& bunnies) = 0;

    sf::RenderWindow window_;
    sf::Texture texture_;
};

class SfmlSprites final : public SfmlContestant {
  protected:
    void drawBunnies(const Bunnies& bunnies) override {
        // One sprite is moved and drawn again for each bunny. It refers to texture_ and takes its
        // rectangle from the texture's size, so open must have succeeded first.
        sf::Sprite sprite(texture_);
        for (const Bunny& b : bunnies.all()) {
            sprite.setPosition(b.x, b.y);
            window_.draw(sprite);
        }
    }
};

class SfmlVertexArray final : public SfmlContestant {
  protected:
    void drawBunnies(const Bunnies& bunnies) override {
        const auto& all = bunnies.all();
        vertices_.setPrimitiveType(sf::Quads);
        // Four vertices per bunny, sized before the loop because q points into this storage and a
        // resize could move it.
        vertices_.resize(all.size() * 4);
        constexpr float s = kSpriteSize;
        for (size_t i = 0; i < all.size(); ++i) {
            float x = all[i].x, y = all[i].y;
            sf::Vertex* q = &vertices_[i * 4];
            // The corners go round the square, as sf::Quads needs, and texture coordinates are in
            // pixels, not 0 to 1. A bunny at (100, 50) gets (100, 50), (132, 50), (132, 82) and
            // (100, 82).
            q[0] = sf::Vertex({x, y}, {0, 0});
            q[1] = sf::Vertex({x + s, y}, {s, 0});
            q[2] = sf::Vertex({x + s, y + s}, {s, s});
            q[3] = sf::Vertex({x, y + s}, {0, s});
        }
        // A vertex array holds no texture, so it is passed with the draw.
        window_.draw(vertices_, &texture_);
    }

  private:
    sf::VertexArray vertices_;
};

// Kind must derive from SfmlContestant. One that fails to open is destroyed on return, with
// whatever window it had.
template <class Kind>
std::unique_ptr<Contestant> openSfml(const char* what) {
    auto contestant = std::make_unique<Kind>();
    if (!contestant->open()) {
        std::fprintf(stderr, "peers: SFML opens no window for %s\n", what);
        return nullptr;
    }
    return contestant;
}

}  // namespace

std::unique_ptr<Contestant> makeSfmlSpritesContestant(int) {
    return openSfml<SfmlSprites>("sprites");
}

std::unique_ptr<Contestant> makeSfmlVertexArrayContestant(int) {
    return openSfml<SfmlVertexArray>("the vertex array");
}

}  // namespace peers
