// Leaves out what a later opaque rectangle covers. Quads marked as covering (opaque pixels
// only, drawn so that they replace what is under them) that are axis-aligned rectangles hide
// every pixel under them, so whatever was drawn there before in
// the same pass is never seen: such quads are dropped, and axis-aligned quads of one colour
// that are only partly covered are cut down to the parts that show.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/render/Renderer.h"

namespace engine {

struct DrawRun {
    const Texture* texture = nullptr;
    BlendFunc blend;
    std::vector<Quad> quads;
    std::vector<bool> covers;  // for each quad: it hides what is under it
};

// Rewrites the runs of one pass (one surface, in drawing order) without the hidden parts.
void removeHidden(std::vector<DrawRun>& runs);

// Moves each run onto the nearest earlier or later run of the same texture and blend when nothing
// drawn between them touches it, and drops the runs left empty: quads that share no pixel may be
// drawn in either order, so the pixels stay the same with fewer draw calls. Opaque runs join the
// premultiplied runs of their texture, under that blend.
void mergeRuns(std::vector<DrawRun>& runs);

// Makes the runs of one pass come out as if black at opacity alpha were drawn over them, with
// fewer pixels shaded than black over all of them: opaque white rectangles are drawn darkened,
// except where they share the box of the other quads, which is drawn as it is with the black
// over it alone. Exact where a picture's pixels come as they are; a cut piece's texture
// coordinates may round otherwise in the last bit. With a window (its earlier draws went out as
// they were), only black over all of it.
void darkenPass(std::vector<DrawRun>& runs, uint8_t alpha, const Size* window);

}  // namespace engine
