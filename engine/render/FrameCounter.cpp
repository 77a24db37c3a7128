/*
 * Works out draw calls, texture binds and shaded pixels without touching a GPU. The caller asks
 * coveredPixels for a quad's clipped area on the current surface, then passes the sum for a run to
 * count. The current surface is the top of the target stack, or the window when the stack is
 * empty, so pushes and pops must match the real drawing order.
 */
#include "engine/render/FrameCounter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/Renderer.h"

namespace engine {

namespace {

struct Point {
    double x, y;
};

// Keeps the part of a convex polygon on one side of an axis-aligned line.
template <typename Inside, typename Cross>
void clipEdge(std::vector<Point>& polygon, Inside inside, Cross cross) {
    // Walks the edges in order, keeping inside corners and adding a crossing point wherever an
    // edge changes side. An empty polygon stays empty, and its area is 0.
    std::vector<Point> out;
    out.reserve(polygon.size() + 2);
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        bool aIn = inside(a), bIn = inside(b);
        if (aIn) out.push_back(a);
        // The two ends lie on different sides of the line, so they differ in the coordinate that
        // cross divides by.
        if (aIn != bIn) out.push_back(cross(a, b));
    }
    polygon.swap(out);
}

// The shoelace sum needs corners in perimeter order. Taken in stored order, a unit square's terms
// are 0, 1, -1 and 0, which cancel to no area.
constexpr int kRound[4] = {0, 1, 3, 2};

// Shoelace formula over the corners in order.
template <typename Points>
double area(const Points& polygon) {
    double twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

double clippedArea(std::vector<Point> polygon, double width, double height) {
    auto atX = [](double x) {
        return [x](Point a, Point b) {
            return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
        };
    };
    auto atY = [](double y) {
        return [y](Point a, Point b) {
            return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
        };
    };
    clipEdge(
        polygon, [](Point p) { return p.x >= 0; }, atX(0));
    clipEdge(
        polygon, [&](Point p) { return p.x <= width; }, atX(width));
    clipEdge(
        polygon, [](Point p) { return p.y >= 0; }, atY(0));
    clipEdge(
        polygon, [&](Point p) { return p.y <= height; }, atY(height));
    return area(polygon);
}

}  // namespace

void FrameCounter::beginFrame(int pixelWidth, int pixelHeight, Size design) {
    bool hasDesign = design.width > 0 && design.height > 0;
    window_.width = static_cast<float>(pixelWidth);
    window_.height = static_cast<float>(pixelHeight);
    // A window 1920 pixels wide over a design width of 960 gives 2; an empty design area falls
    // back to 1 instead of dividing by zero.
    window_.scaleX = hasDesign ? window_.width / design.width : 1.f;
    window_.scaleY = hasDesign ? window_.height / design.height : 1.f;
    targets_.clear();
    current_ = {};
    pixels_ = 0;
    inFrame_ = true;
    runOpen_ = false;
    anyBound_ = false;
}

void FrameCounter::endFrame() {
    last_ = current();
    inFrame_ = false;
    targets_.clear();
}

void FrameCounter::pushTarget(int width, int height) {
    // Draws on another surface cannot join the open run, but the bound texture is remembered, so
    // using it again there adds a draw call and no bind.
    runOpen_ = false;
    targets_.push_back({static_cast<float>(width), static_cast<float>(height), 1.f, 1.f});
}

void FrameCounter::popTarget() {
    runOpen_ = false;
    if (!targets_.empty()) targets_.pop_back();
}

const FrameCounter::Surface& FrameCounter::surface() const {
    return targets_.empty() ? window_ : targets_.back();
}

double FrameCounter::coveredPixels(const Quad& quad) const {
    const Surface& s = surface();
    // Corners go round the quad: bottom-left, bottom-right, top-right, top-left.
    std::array<Point, 4> corners;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const QuadVertex& v = quad.corners[kRound[i]];
        corners[i] = {double{v.x} * s.scaleX, double{v.y} * s.scaleY};
        minX = i == 0 ? corners[i].x : std::min(minX, corners[i].x);
        maxX = i == 0 ? corners[i].x : std::max(maxX, corners[i].x);
        minY = i == 0 ? corners[i].y : std::min(minY, corners[i].y);
        maxY = i == 0 ? corners[i].y : std::max(maxY, corners[i].y);
    }
    // A quad that only touches an edge from outside covers nothing.
    if (maxX <= 0 || maxY <= 0 || minX >= s.width || minY >= s.height) return 0;
    // Quads wholly on the surface, edges included, skip the clipping and its allocations.
    if (minX >= 0 && minY >= 0 && maxX <= s.width && maxY <= s.height) return area(corners);
    return clippedArea({corners.begin(), corners.end()}, s.width, s.height);
}

void FrameCounter::count(const Texture* texture, BlendFunc blend, size_t quads, double pixels) {
    if (quads == 0) return;
    // Texture ids start at 1, which leaves 0 to stand for solid colour.
    uint64_t id = texture ? texture->id() : 0;
    if (!runOpen_ || id != runTexture_ || !(blend == runBlend_)) {
        ++current_.drawCalls;
        // A change of blend alone adds a draw call but no bind. anyBound_ is needed because a
        // first draw in solid colour has id 0, the same as the initial boundTexture_.
        if (!anyBound_ || id != boundTexture_) ++current_.texturesBound;
        anyBound_ = true;
        boundTexture_ = id;
        runOpen_ = true;
        runTexture_ = id;
        runBlend_ = blend;
    }
    current_.quads += static_cast<int>(quads);
    pixels_ += pixels;
}

FrameStats FrameCounter::current() const {
    FrameStats stats = current_;
    // Rounding waits for the total: three quads of 0.4 pixels give 1, where rounding each would
    // give 0.
    stats.pixelsShaded = static_cast<int64_t>(std::llround(pixels_));
    return stats;
}

}  // namespace engine
