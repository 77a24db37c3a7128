// How the monkey chooses: from what it sees, the seeded choice of the next thing a child does,
// and the touches that make it up (taps, strokes carried to a goal, second fingers, cancels,
// back keys, trips to the background). The same seed and the same sights always give the same
// commands. It acts through a Hand, which the driver gives it: the game's pipe and its eyes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/game/Monkey.h"
#include "tests/game/MonkeySight.h"

namespace monkey {

using SightPtr = std::shared_ptr<const Sight>;

// What the choosing needs of the game.
class Hand {
  public:
    virtual ~Hand() = default;
    virtual void send(const std::string& command) = 0;
    virtual void look() = 0;                // a fresh dump, read and watched
    virtual SightPtr sight() const = 0;     // what the last look saw
    virtual bool alive() const = 0;         // the game still answers
    virtual void away(double seconds) = 0;  // time in the background
    // Waits in slices, looking after each, so that a hold is measured to a quarter second.
    virtual void waitAndWatch(double seconds) = 0;
};

// A number with three decimals, as the commands and the reports write seconds.
std::string threeDecimals(double v);

class Chooser {
  public:
    // `actions` counts each kind of touch made.
    Chooser(const Options& options, Hand& hand, std::map<std::string, int>& actions);

    // One step: the right touch (always, while `helping`), an aimed one, or a wild one.
    void takeOneStep(bool helping);

  private:
    struct Point {
        double x = 0, y = 0;
    };
    // Where the finger should go next, asked again at each look (the tool follows the finger,
    // the plate slides in, a balloon rises).
    using Aim = std::function<Point(const Sight&, Point touch)>;
    using Done = std::function<bool(const Sight&)>;

    const Sight& now() const { return *hand_.sight(); }
    void send(const std::string& command) { hand_.send(command); }
    void frames(int n) { send("frames " + std::to_string(n)); }
    std::string at(Point p) const;
    Point anywhere();
    Point near(Point p, double spread);
    Point inside(const Seen& s);
    static Aim still(Point p);
    static Aim gripOnto(const std::string& grip, const std::string& target);
    static Aim toolOnto(const std::string& target);

    void tap(Point p);
    void stroke(Point from, const std::vector<Aim>& goals, double speed, int rubs,
                const Done& done = nullptr);
    void interrupt();
    void hold();

    void rightStep(const Sight& s);
    void treat(const Sight& s);
    void washOrDry(const Sight& s);
    void carryOrXray(const Sight& s);
    void chooseBandage(const Sight& s);
    void paintOrCut(const Sight& s);
    void popPink(const Sight& s);
    void aimedStep(const Sight& s);
    void wildStep(const Sight& s);
    void drag(Point from, double seconds, double reach);
    void twoFingers();
    void cancelled();
    void quickTaps();
    void trip();
    void backKey(const Sight& s);

    const Options& o_;
    Hand& hand_;
    std::map<std::string, int>& actions_;
    Dice dice_;
};

}  // namespace monkey
