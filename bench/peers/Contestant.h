// One renderer in the race. Each is made for one stretch of frames and gone before the next
// one starts, so only one window and GL context exists at a time.
#pragma once

#include <memory>
#include <string>

#include "bench/peers/Bunnies.h"

namespace peers {

class Contestant {
  public:
    virtual ~Contestant() = default;
    // Draws the bunnies where they are now, shows the frame and waits until its pixels are done.
    virtual void drawFrame(const Bunnies& bunnies) = 0;
};

enum class Peer { Engine, SdlRenderer, SfmlSprites, SfmlVertexArray };
inline constexpr Peer kAllPeers[] = {Peer::Engine, Peer::SdlRenderer, Peer::SfmlSprites,
                                     Peer::SfmlVertexArray};
const char* peerName(Peer peer);

// nullptr (with one line on stderr) when that renderer cannot open its window.
std::unique_ptr<Contestant> makeContestant(Peer peer, int sprites);
std::unique_ptr<Contestant> makeEngineContestant(int sprites);
std::unique_ptr<Contestant> makeSdlRendererContestant(int sprites);
std::unique_ptr<Contestant> makeSfmlSpritesContestant(int sprites);
std::unique_ptr<Contestant> makeSfmlVertexArrayContestant(int sprites);

// Blocks until the current GL context has finished drawing.
void finishGl();

}  // namespace peers
