// How the C library's heap hands memory back. Texture pages are decoded into buffers of several
// megabytes that live only until the renderer has them; the GL driver's own texture storage is
// as large and goes when a scene's pages are let go. By default glibc raises its threshold for
// mapping large blocks each time one is freed, so later blocks of that size come from the heap,
// where freed memory stays counted against the game. Keeping the threshold fixed maps every
// large block on its own and returns it to the system when freed.
// Depends on nothing of the engine.
#pragma once

namespace engine {

// Called once at start-up by every backend; does nothing where the C library has no such knob.
void returnLargeBlocksToSystem();

}  // namespace engine
