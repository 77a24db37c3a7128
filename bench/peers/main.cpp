// The bunnymark against the peers: the same N moving sprites through the engine, SDL2's
// SDL_Renderer, SFML sprites and one SFML vertex array, alternating in one run, five rounds.
// Prints each round's median frame time (draw, present and wait for the pixels, in ms), then
// the median over rounds and engine / peer. Needs a display: bench/peers/run.sh gives it one.
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/peers/Contestant.h"

namespace peers {

void finishGl() {
    glFinish();
}

const char* peerName(Peer peer) {
    switch (peer) {
        case Peer::Engine:
            return "engine";
        case Peer::SdlRenderer:
            return "SDL_Renderer";
        case Peer::SfmlSprites:
            return "SFML sprites";
        case Peer::SfmlVertexArray:
            return "SFML vertex array";
    }
    return "?";
}

std::unique_ptr<Contestant> makeContestant(Peer peer, int sprites) {
    switch (peer) {
        case Peer::Engine:
            return makeEngineContestant(sprites);
        case Peer::SdlRenderer:
            return makeSdlRendererContestant(sprites);
        case Peer::SfmlSprites:
            return makeSfmlSpritesContestant(sprites);
        case Peer::SfmlVertexArray:
            return makeSfmlVertexArrayContestant(sprites);
    }
    return nullptr;
}

namespace {

struct Options {
    int rounds = 5;
    int warmup = 10;
    int frames = 60;
    std::vector<int> sizes{1000, 4000, 16000};
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Median frame time in ms of one stretch of frames, or a negative value when it cannot run.
double timeFrames(Peer peer, int sprites, const Options& options) {
    auto contestant = makeContestant(peer, sprites);
    if (!contestant) return -1;
    Bunnies bunnies(sprites, 20261224);
    for (int i = 0; i < options.warmup; ++i) {
        bunnies.step();
        contestant->drawFrame(bunnies);
    }
    std::vector<double> times;
    for (int i = 0; i < options.frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        bunnies.step();
        contestant->drawFrame(bunnies);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
    }
    return median(times);
}

std::vector<int> parseSizes(const char* list) {
    std::vector<int> sizes;
    for (const char* p = list; *p;) {
        char* end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p || n <= 0) return {};
        sizes.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (flag == "--rounds" && value > 0)
            options.rounds = value;
        else if (flag == "--frames" && value > 0)
            options.frames = value;
        else if (flag == "--warmup" && value >= 0)
            options.warmup = value;
        else if (flag == "--sizes" && !(options.sizes = parseSizes(argv[i + 1])).empty())
            continue;
        else
            return false;
    }
    return argc % 2 == 1;
}

void printRatios(const std::map<std::pair<int, Peer>, std::vector<double>>& results,
                 const Options& options) {
    std::printf("\nmedian of %d rounds, ms per frame; engine / peer\n", options.rounds);
    std::printf("%8s", "sprites");
    for (Peer peer : kAllPeers) std::printf(" %18s", peerName(peer));
    for (Peer peer : kAllPeers) {
        if (peer != Peer::Engine)
            std::printf(" %20s", (std::string("/ ") + peerName(peer)).c_str());
    }
    std::printf("\n");
    for (int sprites : options.sizes) {
        std::map<Peer, double> ms;
        for (Peer peer : kAllPeers) ms[peer] = median(results.at({sprites, peer}));
        std::printf("%8d", sprites);
        for (Peer peer : kAllPeers) std::printf(" %18.3f", ms[peer]);
        for (Peer peer : kAllPeers) {
            if (peer != Peer::Engine) std::printf(" %20.2f", ms[Peer::Engine] / ms[peer]);
        }
        std::printf("\n");
    }
}

}  // namespace

}  // namespace peers

int main(int argc, char** argv) {
    using namespace peers;
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: peer_bench [--rounds N] [--frames N] [--warmup N] [--sizes a,b,c]\n");
        return 2;
    }
    std::map<std::pair<int, Peer>, std::vector<double>> results;
    constexpr int kPeers = static_cast<int>(std::size(kAllPeers));
    for (int round = 0; round < options.rounds; ++round) {
        for (int sprites : options.sizes) {
            std::printf("round %d, %5d sprites:", round + 1, sprites);
            // Who goes first turns each round, so warming caches favours no one.
            for (int k = 0; k < kPeers; ++k) {
                Peer peer = kAllPeers[(k + round) % kPeers];
                double ms = timeFrames(peer, sprites, options);
                if (ms < 0) return 1;
                results[{sprites, peer}].push_back(ms);
                std::printf("  %s %.3f", peerName(peer), ms);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    printRatios(results, options);
    return 0;
}
