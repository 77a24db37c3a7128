/*
 * Rectangle tests and affine transform arithmetic, with empty rectangles rejected before any edges
 * are compared.
 */
#include "engine/math/Geometry.h"

#include <algorithm>

namespace engine {

bool Rect::containsPoint(Vec2 p) const {
    if (isEmpty()) return false;
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
}

bool Rect::intersectsRect(const Rect& o) const {
    if (isEmpty() || o.isEmpty()) return false;
    return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
}

Transform Transform::operator*(const Transform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Transform Transform::inverse() const {
    float det = a * d - b * c;
    // A flattened transform, such as one with scale 0, has no inverse; the zero transform returned
    // instead sends every point to (0, 0).
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    float inv = 1.0f / det;
    return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

Rect Transform::applyToRect(const Rect& r) const {
    // Rotation or mirroring can make any corner the extreme one, so all four are compared: a
    // quarter turn with a 0, b 1, c -1, d 0 takes (0, 0, 4, 2) to (-2, 0, 2, 4).
    Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
                 apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
    const float x0 = std::min({p[0].x, p[1].x, p[2].x, p[3].x});
    const float x1 = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const float y0 = std::min({p[0].y, p[1].y, p[2].y, p[3].y});
    const float y1 = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace engine
