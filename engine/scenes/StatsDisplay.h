// The frame statistics the director shows when the game turns them on: once a second of the
// engine clock, one log line with the frame rate and the last frame's draw calls and quads.
#pragma once

#include "engine/render/Renderer.h"

namespace engine {

class StatsDisplay {
  public:
    // Called after every drawn frame with the frame's step.
    void frameDrawn(double dt, const FrameStats& stats);

  private:
    double elapsed_ = 0;
    int frames_ = 0;
};

}  // namespace engine
