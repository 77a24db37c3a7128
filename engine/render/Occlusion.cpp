#include "engine/render/Occlusion.h"

#include <algorithm>

namespace engine {

namespace {

struct Box {
    float x0, y0, x1, y1;
};

// Corners: bottom-left, bottom-right, top-left, top-right.
bool isUpright(const Quad& q) {
    const QuadVertex* c = q.corners;
    return c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[2].x && c[1].x == c[3].x &&
           c[0].u == c[2].u && c[1].u == c[3].u && c[0].v == c[1].v && c[2].v == c[3].v;
}

bool isOneColour(const Quad& q) {
    const QuadVertex* c = q.corners;
    return c[0].color == c[1].color && c[0].color == c[2].color && c[0].color == c[3].color;
}

Box boxOf(const Quad& q) {
    Box b{q.corners[0].x, q.corners[0].y, q.corners[0].x, q.corners[0].y};
    for (const QuadVertex& v : q.corners) {
        b.x0 = std::min(b.x0, v.x), b.x1 = std::max(b.x1, v.x);
        b.y0 = std::min(b.y0, v.y), b.y1 = std::max(b.y1, v.y);
    }
    return b;
}

bool inside(const Box& a, const Box& b) {
    return a.x0 >= b.x0 && a.x1 <= b.x1 && a.y0 >= b.y0 && a.y1 <= b.y1;
}

bool overlaps(const Box& a, const Box& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The part of an upright quad within [x0, x1] x [y0, y1], texture coordinates following.
Quad cut(const Quad& q, float x0, float y0, float x1, float y1) {
    const QuadVertex &bl = q.corners[0], &tr = q.corners[3];
    auto u = [&](float x) { return bl.u + (tr.u - bl.u) * (x - bl.x) / (tr.x - bl.x); };
    auto v = [&](float y) { return bl.v + (tr.v - bl.v) * (y - bl.y) / (tr.y - bl.y); };
    Quad out = q;
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        out.corners[i].x = xs[i], out.corners[i].y = ys[i];
        out.corners[i].u = u(xs[i]), out.corners[i].v = v(ys[i]);
    }
    return out;
}

// What of the quad shows around the occluder: up to four pieces.
void subtract(const Quad& q, const Box& o, std::vector<Quad>& out) {
    Box b = boxOf(q);
    if (inside(b, o)) return;
    if (!overlaps(b, o) || !isUpright(q) || !isOneColour(q) || b.x1 == b.x0 || b.y1 == b.y0) {
        out.push_back(q);
        return;
    }
    // Keep the corner order: bl.x < tr.x and bl.y < tr.y for the cut's interpolation.
    const float midY0 = std::max(b.y0, o.y0), midY1 = std::min(b.y1, o.y1);
    if (o.y0 > b.y0) out.push_back(cut(q, b.x0, b.y0, b.x1, o.y0));
    if (o.y1 < b.y1) out.push_back(cut(q, b.x0, o.y1, b.x1, b.y1));
    if (o.x0 > b.x0) out.push_back(cut(q, b.x0, midY0, o.x0, midY1));
    if (o.x1 < b.x1) out.push_back(cut(q, o.x1, midY0, b.x1, midY1));
}

// Quads whose bottom-left corner is not at their minimum would cut wrongly; such quads (mirrored
// sprites) are only dropped whole, never cut.
bool cutsCleanly(const Quad& q) {
    return q.corners[0].x < q.corners[3].x && q.corners[0].y < q.corners[3].y;
}

}  // namespace

void removeHidden(std::vector<DrawRun>& runs) {
    // Opaque rectangles, by the run they are drawn in.
    std::vector<std::pair<size_t, Box>> occluders;
    for (size_t r = 0; r < runs.size(); ++r) {
        for (size_t i = 0; i < runs[r].quads.size(); ++i) {
            const Quad& q = runs[r].quads[i];
            if (i < runs[r].covers.size() && runs[r].covers[i] && isUpright(q)) {
                occluders.emplace_back(r, boxOf(q));
            }
        }
    }
    if (occluders.empty()) return;
    std::vector<Quad> pieces, next;
    for (size_t r = 0; r < runs.size(); ++r) {
        std::vector<Quad> kept;
        for (const Quad& q : runs[r].quads) {
            pieces.assign(1, q);
            for (const auto& [at, box] : occluders) {
                if (at <= r)
                    continue;  // only what comes later covers (a run does not cover itself)
                next.clear();
                for (const Quad& p : pieces) {
                    if (cutsCleanly(p)) {
                        subtract(p, box, next);
                    } else if (!inside(boxOf(p), box)) {
                        next.push_back(p);
                    }
                }
                pieces.swap(next);
                if (pieces.empty()) break;
            }
            kept.insert(kept.end(), pieces.begin(), pieces.end());
        }
        runs[r].quads.swap(kept);
        runs[r].covers.clear();  // what is left is not used to hide anything again
    }
}

}  // namespace engine
