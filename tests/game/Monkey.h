// A wild child at the screen: plays `booboo --headless --script -` in a closed loop with random
// taps, drags, second fingers, cancels, back keys and trips to the background, mixed with touches
// aimed at what the dump shows (tools onto targets, germs to the plate, pencils, balloons) so
// that a run gets deep into the game. It watches every dump for what a child must never meet:
// a crash, a frozen game, input held off for long, a missing picture, a screen with no way on.
// What it sees is MonkeySight, how it chooses MonkeyChoice; Monkey.cpp drives and watches.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace monkey {

// The test's own generator (splitmix64): a seed always plays the same child.
class Dice {
  public:
    explicit Dice(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();  // [0, 1)
    double between(double low, double high) { return low + (high - low) * uniform(); }
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
    bool chance(double p) { return uniform() < p; }

  private:
    uint64_t state_;
};

struct Options {
    uint32_t seed = 1;  // the child's dice and the game's --seed alike
    int width = 768, height = 1024;
    double virtualSeconds = 180;  // play time, summed over the game's runs
    double inputOffLimit = 4.0;   // the longest hold (2.0 s) plus a transition, with room
    double stuckAfter = 60;       // virtual seconds without progress before the child helps
    double rescueWithin = 30;     // virtual seconds the helping child has to get on
    double answerSeconds = 60;    // real seconds the game may take over one command
};

// One process of the game, from launch to exit.
struct Run {
    std::vector<std::string> args;
    std::vector<std::string> script;  // every command sent, dumps included: replayable
    std::vector<std::string> output;  // every standard-output line
    std::string errors;               // standard error
    int exitCode = -1;
    bool endedByBackKey = false;  // the game's own exit after a back key
};

struct Report {
    std::vector<Run> runs;
    std::vector<std::string> faults;  // each with the virtual time and where it happened
    int deepestRank = 0;
    std::string deepest = "splash";
    int maxStage = -1;
    int mostPops = 0;
    double longestInputOff = 0;
    std::string longestInputOffWhere;
    double played = 0;                   // virtual seconds, summed over runs
    std::map<std::string, int> actions;  // how often each kind of touch was made
    std::string summary() const;
};

Report play(const Options& options);

}  // namespace monkey
