/*
 * Averages the frame rate over at least one second, logs it with the latest frame's counts, then
 * starts again.
 */
#include "engine/scenes/StatsDisplay.h"

#include "engine/log/Log.h"

namespace engine {

void StatsDisplay::frameDrawn(double dt, const FrameStats& stats) {
    elapsed_ += dt;
    ++frames_;
    if (elapsed_ < 1.0) return;
    log("stats: %.1f fps, %d draw calls, %d quads", frames_ / elapsed_, stats.drawCalls,
        stats.quads);
    elapsed_ = 0;
    frames_ = 0;
}

}  // namespace engine
