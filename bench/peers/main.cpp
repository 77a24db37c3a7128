// The bunnymark against the peers: the same N moving sprites through the engine, SDL2's
// SDL_Renderer, SFML sprites and one SFML vertex array, alternating in one run, five rounds.
// Prints each round's median frame time (draw, present and wait for the pixels, in ms, wall
// clock and process CPU), then the medians over rounds and engine / peer. Needs a display:
// bench/peers/run.sh gives it one.
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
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
    // Runs one contestant alone (for profiling it), by its position in kAllPeers.
    int only = -1;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One stretch of frames: median wall time and median CPU time of the whole process (the
// software rasterizer's threads included: the work a GPU would do), in ms per frame.
struct Measurement {
    double wallMs = 0;
    double cpuMs = 0;
};
using Results = std::map<std::pair<int, Peer>, std::vector<Measurement>>;

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// Empty when the contestant cannot run.
std::optional<Measurement> timeFrames(Peer peer, int sprites, const Options& options) {
    auto contestant = makeContestant(peer, sprites);
    if (!contestant) return std::nullopt;
    Bunnies bunnies(sprites, 20261224);
    for (int i = 0; i < options.warmup; ++i) {
        bunnies.step();
        contestant->drawFrame(bunnies);
    }
    std::vector<double> wall, cpu;
    for (int i = 0; i < options.frames; ++i) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = processCpuMs();
        bunnies.step();
        contestant->drawFrame(bunnies);
        cpu.push_back(processCpuMs() - cpuStart);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    return Measurement{median(wall), median(cpu)};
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
    if (argc % 2 == 0) return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        bool ok = false;
        if (flag == "--rounds") ok = (options.rounds = value) > 0;
        if (flag == "--frames") ok = (options.frames = value) > 0;
        if (flag == "--warmup") ok = (options.warmup = value) >= 0;
        if (flag == "--only") ok = (options.only = value) >= 0 && value < std::ssize(kAllPeers);
        if (flag == "--sizes") ok = !(options.sizes = parseSizes(argv[i + 1])).empty();
        if (!ok) return false;
    }
    return true;
}

// Medians over rounds: of each contestant's frame time, and of engine / peer within each round
// (run minutes apart, rounds see different loads on a shared machine; a round's contestants
// run back to back).
void printRatios(const Results& results, const Options& options, const char* what,
                 double Measurement::*figure) {
    std::printf("\n%s, median of %d rounds, ms per frame; engine / peer in the same round\n", what,
                options.rounds);
    std::printf("%8s", "sprites");
    for (Peer peer : kAllPeers) std::printf(" %18s", peerName(peer));
    for (Peer peer : kAllPeers) {
        if (peer != Peer::Engine)
            std::printf(" %20s", (std::string("/ ") + peerName(peer)).c_str());
    }
    std::printf("\n");
    for (int sprites : options.sizes) {
        const auto& engineRounds = results.at({sprites, Peer::Engine});
        std::printf("%8d", sprites);
        for (Peer peer : kAllPeers) {
            std::vector<double> ms;
            for (const Measurement& m : results.at({sprites, peer})) ms.push_back(m.*figure);
            std::printf(" %18.3f", median(ms));
        }
        for (Peer peer : kAllPeers) {
            if (peer == Peer::Engine) continue;
            const auto& peerRounds = results.at({sprites, peer});
            std::vector<double> ratios;
            for (size_t r = 0; r < peerRounds.size(); ++r) {
                ratios.push_back(engineRounds[r].*figure / peerRounds[r].*figure);
            }
            std::printf(" %20.2f", median(ratios));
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
                     "usage: peer_bench [--rounds N] [--frames N] [--warmup N] [--sizes a,b,c]\n"
                     "                  [--only 0-3: engine, SDL_Renderer, SFML sprites, "
                     "SFML vertex array]\n");
        return 2;
    }
    Results results;
    constexpr int kPeers = static_cast<int>(std::size(kAllPeers));
    for (int round = 0; round < options.rounds; ++round) {
        for (int sprites : options.sizes) {
            std::printf("round %d, %5d sprites:", round + 1, sprites);
            // Who goes first turns each round, so warming caches favours no one.
            for (int k = 0; k < kPeers; ++k) {
                Peer peer = kAllPeers[(k + round) % kPeers];
                if (options.only >= 0 && peer != kAllPeers[options.only]) continue;
                auto measured = timeFrames(peer, sprites, options);
                if (!measured) return 1;
                results[{sprites, peer}].push_back(*measured);
                std::printf("  %s %.3f (cpu %.3f)", peerName(peer), measured->wallMs,
                            measured->cpuMs);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (options.only < 0) {
        printRatios(results, options, "wall time", &Measurement::wallMs);
        printRatios(results, options, "CPU time of the process", &Measurement::cpuMs);
    }
    return 0;
}
