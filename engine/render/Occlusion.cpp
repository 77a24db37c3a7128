#include "engine/render/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace engine {

namespace {

using Box = QuadBox;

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
    Box b = cornerBox(q);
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

// Closed boxes: quads that only touch may still share a pixel on the edge.
bool touches(const Box& a, const Box& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

struct RunBoxes {
    Box all{};
    std::vector<Box> quads;
};

RunBoxes boxesOf(const DrawRun& run) {
    RunBoxes boxes;
    for (const Quad& q : run.quads) {
        Box b = cornerBox(q);
        boxes.all = boxes.quads.empty()
                        ? b
                        : Box{std::min(boxes.all.x0, b.x0), std::min(boxes.all.y0, b.y0),
                              std::max(boxes.all.x1, b.x1), std::max(boxes.all.y1, b.y1)};
        boxes.quads.push_back(b);
    }
    return boxes;
}

// Past this many pairs of quads to compare, two runs whose bounds meet count as touching: a
// frame of thousands of quads keeps its draw calls rather than spend a long time merging.
constexpr size_t kMostPairs = size_t{1} << 16;

bool touches(const RunBoxes& a, const RunBoxes& b) {
    if (a.quads.empty() || b.quads.empty() || !touches(a.all, b.all)) return false;
    if (a.quads.size() * b.quads.size() > kMostPairs) return true;
    for (const Box& x : a.quads) {
        if (!touches(x, b.all)) continue;
        for (const Box& y : b.quads) {
            if (touches(x, y)) return true;
        }
    }
    return false;
}

}  // namespace

namespace {

void unite(RunBoxes& into, const RunBoxes& more) {
    if (more.quads.empty()) return;
    into.all = into.quads.empty()
                   ? more.all
                   : Box{std::min(into.all.x0, more.all.x0), std::min(into.all.y0, more.all.y0),
                         std::max(into.all.x1, more.all.x1), std::max(into.all.y1, more.all.y1)};
    into.quads.insert(into.quads.end(), more.quads.begin(), more.quads.end());
}

// Opaque pictures (every pixel they show, and filter from, fully opaque) come out the same under
// the premultiplied blend as with none, so their runs join the blended runs of their texture.
bool joinsOpaque(BlendFunc a, BlendFunc b) {
    return (a == blend::kOpaque && b == blend::kPremultiplied) ||
           (a == blend::kPremultiplied && b == blend::kOpaque);
}

bool sameKind(const DrawRun& a, const DrawRun& b) {
    return a.texture == b.texture && (a.blend == b.blend || joinsOpaque(a.blend, b.blend));
}

// Moves each run onto the nearest run of its kind before it (back) or after it (forward), past
// runs it shares no pixel with; moved forward, its quads go in front of that run's.
bool mergeOneWay(std::vector<DrawRun>& runs, std::vector<RunBoxes>& boxes, bool forward) {
    bool merged = false;
    const size_t n = runs.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t from = forward ? n - 1 - k : k;
        if (runs[from].quads.empty()) continue;
        const size_t reach = forward ? n - 1 - from : from;
        for (size_t step = 1; step <= reach; ++step) {
            const size_t to = forward ? from + step : from - step;
            if (runs[to].quads.empty()) continue;
            if (sameKind(runs[to], runs[from])) {
                std::vector<Quad>& into = runs[to].quads;
                std::vector<Quad>& moved = runs[from].quads;
                into.insert(forward ? into.begin() : into.end(), moved.begin(), moved.end());
                if (joinsOpaque(runs[to].blend, runs[from].blend)) {
                    runs[to].blend = blend::kPremultiplied;
                }
                unite(boxes[to], boxes[from]);
                moved.clear();
                boxes[from] = {};
                merged = true;
                break;
            }
            // Quads that share a pixel keep their order.
            if (touches(boxes[to], boxes[from])) break;
        }
    }
    return merged;
}

}  // namespace

void mergeRuns(std::vector<DrawRun>& runs) {
    if (runs.size() < 3) return;  // two runs of one kind in a row are one run already
    std::vector<RunBoxes> boxes;
    boxes.reserve(runs.size());
    for (const DrawRun& run : runs) boxes.push_back(boxesOf(run));
    bool merged = mergeOneWay(runs, boxes, false);
    merged = mergeOneWay(runs, boxes, true) || merged;
    if (merged) std::erase_if(runs, [](const DrawRun& run) { return run.quads.empty(); });
}

void darkenPass(std::vector<DrawRun>& runs, uint8_t alpha, const Size* window) {
    auto darkens = [window](const DrawRun& run, size_t i) {
        const Quad& q = run.quads[i];
        return !window && i < run.covers.size() && run.covers[i] && isUpright(q) &&
               cutsCleanly(q) && isOneColour(q) && q.corners[0].color == Color4B{};
    };
    std::optional<Box> rest;  // the box of every other quad
    if (window) rest = Box{0, 0, window->width, window->height};
    for (const DrawRun& run : runs) {
        for (size_t i = 0; i < run.quads.size(); ++i) {
            if (darkens(run, i)) continue;
            const Box b = cornerBox(run.quads[i]);
            rest = rest ? Box{std::min(rest->x0, b.x0), std::min(rest->y0, b.y0),
                              std::max(rest->x1, b.x1), std::max(rest->y1, b.y1)}
                        : b;
        }
    }
    // Whole units, so that where a unit is a pixel the cuts fall between pixels.
    if (rest) {
        rest = Box{std::floor(rest->x0), std::floor(rest->y0), std::ceil(rest->x1),
                   std::ceil(rest->y1)};
    }
    // Darkened by the blend, as the black is: the picture times its tint's alpha replaces the
    // colour under it, the window's alpha kept.
    const BlendFunc scaled{blend::kSrcAlpha, blend::kZero, true};
    const Color4B keep{255, 255, 255, static_cast<uint8_t>(255 - alpha)};
    std::vector<DrawRun> out;
    auto add = [&out](const DrawRun& run, BlendFunc blend, const Quad& q, bool covers) {
        if (out.empty() || out.back().texture != run.texture || !(out.back().blend == blend)) {
            out.push_back({run.texture, blend, {}, {}});
        }
        out.back().quads.push_back(q);
        out.back().covers.push_back(covers);
    };
    std::vector<Quad> pieces;
    for (const DrawRun& run : runs) {
        for (size_t i = 0; i < run.quads.size(); ++i) {
            const Quad& q = run.quads[i];
            if (!darkens(run, i)) {
                add(run, run.blend, q, i < run.covers.size() && run.covers[i]);
                continue;
            }
            pieces.clear();
            if (rest) subtract(q, *rest, pieces);
            if (!rest) pieces.push_back(q);
            for (Quad& piece : pieces) {
                for (QuadVertex& v : piece.corners) v.color = keep;
                add(run, scaled, piece, true);
            }
            const Box b = cornerBox(q);
            if (rest && overlaps(b, *rest)) {
                add(run, run.blend,
                    cut(q, std::max(b.x0, rest->x0), std::max(b.y0, rest->y0),
                        std::min(b.x1, rest->x1), std::min(b.y1, rest->y1)),
                    true);
            }
        }
    }
    runs.swap(out);
    if (!rest) return;
    const Color4B black{0, 0, 0, alpha};
    Quad over;
    const float xs[4] = {rest->x0, rest->x1, rest->x0, rest->x1};
    const float ys[4] = {rest->y0, rest->y0, rest->y1, rest->y1};
    for (int k = 0; k < 4; ++k) over.corners[k] = {xs[k], ys[k], 0, 0, black};
    runs.push_back({nullptr, blend::kPremultiplied, {over}, {false}});
}

void removeHidden(std::vector<DrawRun>& runs) {
    // Opaque rectangles, by where they are drawn: the run, and the place in it.
    struct Occluder {
        size_t run, index;
        Box box;
    };
    std::vector<Occluder> occluders;
    for (size_t r = 0; r < runs.size(); ++r) {
        for (size_t i = 0; i < runs[r].quads.size(); ++i) {
            const Quad& q = runs[r].quads[i];
            if (i < runs[r].covers.size() && runs[r].covers[i] && isUpright(q)) {
                occluders.push_back({r, i, cornerBox(q)});
            }
        }
    }
    if (occluders.empty()) return;
    std::vector<Quad> pieces, next;
    for (size_t r = 0; r < runs.size(); ++r) {
        std::vector<Quad> kept;
        for (size_t i = 0; i < runs[r].quads.size(); ++i) {
            pieces.assign(1, runs[r].quads[i]);
            for (const Occluder& o : occluders) {
                // Only what is drawn later covers: a later run, or a later quad of this one.
                if (o.run < r || (o.run == r && o.index <= i)) continue;
                next.clear();
                for (const Quad& p : pieces) {
                    if (cutsCleanly(p)) {
                        subtract(p, o.box, next);
                    } else if (!inside(cornerBox(p), o.box)) {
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
