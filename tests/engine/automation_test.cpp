// The automation interface: script parsing and running, @NAME lookup, the JSON dump and the
// command line, against a fresh engine on the virtual clock with a counting backend.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/automation/CommandLine.h"
#include "engine/automation/Dump.h"
#include "engine/automation/Registry.h"
#include "engine/automation/Script.h"
#include "engine/base/Utf8.h"
#include "engine/core/Engine.h"
#include "engine/log/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Sprite.h"
#include "scenekit/HostMethods.h"
#include "tests/support/FreshRuntime.h"
#include "tests/support/Json.h"

namespace engine {
namespace {

using testsupport::Json;

// ---------------------------------------------------------------- helpers

// A compact text form of a parsed command, so the parsing table reads as text.
std::string describePoint(const ScriptPoint& p) {
    // An empty name marks a point given as X,Y, so the name decides which form is printed. With
    // %g, 10.5,-3 reads back exactly as it was written, and whole numbers get no decimals.
    if (!p.name.empty()) return "@" + p.name;
    return format("%g,%g", p.pixels.x, p.pixels.y);
}

// Prints only the fields the verb uses, and the touch id even when the line gave none. The tables
// thereby also pin down the default: "down 10,20" must come back as "down 10,20 id=0". A tap takes
// no id and shows none.
std::string describe(const ScriptCommand& c) {
    switch (c.verb) {
        case ScriptVerb::Wait:
            return format("wait %g", c.seconds);
        case ScriptVerb::Frames:
            return format("frames %lld", static_cast<long long>(c.frames));
        case ScriptVerb::Down:
            return "down " + describePoint(c.point) + format(" id=%d", c.touchId);
        case ScriptVerb::Move:
            return "move " + describePoint(c.point) + format(" id=%d", c.touchId);
        case ScriptVerb::Up:
            return "up " + describePoint(c.point) + format(" id=%d", c.touchId);
        case ScriptVerb::Cancel:
            return "cancel " + describePoint(c.point) + format(" id=%d", c.touchId);
        case ScriptVerb::Tap:
            return "tap " + describePoint(c.point);
        case ScriptVerb::Drag:
            return "drag " + describePoint(c.point) + " " + describePoint(c.to) +
                   format(" %g id=%d", c.seconds, c.touchId);
        case ScriptVerb::Key:
            return format("key %d", static_cast<int>(c.key));
        case ScriptVerb::Background:
            return "background";
        case ScriptVerb::Foreground:
            return "foreground";
        case ScriptVerb::Dump:
            // The brackets make a missing file name visible: a bare "dump" comes out as "dump []".
            return "dump [" + c.file + "]";
        case ScriptVerb::Screenshot:
            return "screenshot [" + c.file + "]";
        case ScriptVerb::Quit:
            return "quit";
    }
    // Reached only by a value that matches no case. The switch has no default label, so a compiler
    // that checks enum switches can point out a verb that is not handled here.
    return "?";
}

// A backend on the virtual clock at 60 fps that counts frames and remembers other requests.
class CountingBackend : public ScriptBackend {
  public:
    // Must agree with the 1.0 / 60 step below. The runner turns seconds into frames at this rate
    // ("wait 0.5" gives 30), while the times in the dumps come from the step, so changing one
    // alone would make the two drift apart.
    int fps() const override { return 60; }
    // Steps the real engine and does not merely count: queued touches are delivered and the
    // virtual time moves on here. The counter runs on over several scripts of one test unless the
    // test sets it back to 0.
    void stepFrame() override {
        ++frames;
        engine().stepFrame(1.0 / 60);
    }
    void enterBackground() override { requests.push_back("background"); }
    void enterForeground() override { requests.push_back("foreground"); }
    // The empty string means success, and the run goes on after it. No picture is written, which
    // the test of the untouched screenshot folder depends on.
    std::string screenshot(const std::string& file) override {
        requests.push_back("screenshot " + file);
        return {};
    }

    int frames = 0;
    std::vector<std::string> requests;
};

// A game layer whose class name and members are handed in by the test. This is what puts it into
// the dump's "layers" list; a plain Layer is left out of that list.
class TestLayer : public Layer {
  public:
    TestLayer(std::string className, MemberList members)
        : className_(std::move(className)), members_(std::move(members)) {}
    std::string gameClassName() const override { return className_; }
    // Appends to the list and keeps the order given, because the dump writes the members in that
    // order and the tests compare the text exactly.
    void describeMembers(MemberList& out) const override {
        out.insert(out.end(), members_.begin(), members_.end());
    }

  private:
    std::string className_;
    MemberList members_;
};

// The anchor is the centre, so the position is the middle of the box and scaling grows it evenly
// to both sides. A box of 20x10 at 50,50 covers 40,45 to 60,55.
std::shared_ptr<Node> box(const std::string& name, Vec2 position, Size size, int z = 0) {
    auto node = Node::create();
    node->setName(name);
    node->setAnchorPoint({0.5f, 0.5f});
    node->setPosition(position);
    node->setContentSize(size);
    node->setLocalZOrder(z);
    return node;
}

// A fresh engine with a running scene in a window over a design area (exact fit).
class AutomationTest : public testsupport::FreshRuntime {
  protected:
    void SetUp() override {
        // Asks for engine() at each call and keeps no reference, so event lines carry the time of
        // whichever engine is current.
        events().setClock([] { return engine().time(); });
        events().setSink([this](const std::string& line) { eventLines.push_back(line); });
    }

    // The window and design sizes together fix the scale, separately for x and y: 200x400 pixels
    // over 100x100 units gives 2 across and 4 down. The scene is returned by reference while the
    // local pointer ends here, so the caller may use it only as long as the director keeps that
    // scene.
    Scene& startScene(Size windowPixels, Size design) {
        Director& director = engine().director();
        director.setPlatformWindowSize(windowPixels);
        auto view = director.createView("test");
        view->setDesignResolutionSize(design.width, design.height);
        director.setOpenGLView(view);
        auto scene = Scene::create();
        director.runWithScene(scene);
        return *scene;
    }

    // Records every touch a full-screen listener receives as "FRAME phase X,Y #ID" (pixels).
    void recordTouches(Scene& scene) {
        // The listener is tied to a node of its own inside the scene, so recording touches does
        // not need any of the nodes under test.
        auto catcher = Node::create();
        scene.addChild(catcher);
        // Captures only the fixture and is copied into each callback below, which is why the
        // callbacks may outlive this function. The frame number is read when the touch is
        // delivered, so a line tells when the touch arrived and not when the script asked for it.
        auto note = [this](const char* phase, Touch& t) {
            touches.push_back(format("%llu %s %g,%g #%d",
                                     static_cast<unsigned long long>(engine().frame()), phase,
                                     t.locationInView().x, t.locationInView().y, t.id()));
        };
        TouchListener listener;
        // The comma operator records the touch first and then yields true, the answer onBegan has
        // to return.
        listener.onBegan = [note](Touch& t) { return note("began", t), true; };
        listener.onMoved = [note](Touch& t) { note("moved", t); };
        listener.onEnded = [note](Touch& t) { note("ended", t); };
        listener.onCancelled = [note](Touch& t) { note("cancelled", t); };
        engine().dispatcher().addTouchListener(std::move(listener), catcher.get());
    }

    // Each call makes a new runner, so line numbers start again at 1, but the engine, the backend
    // and both output streams carry on. A second script therefore continues at the next frame, and
    // a test that compares err twice has to empty it in between.
    int run(const std::string& script) {
        std::istringstream in(script);
        ScriptRunner runner(backend, out, err);
        return runner.run(in);
    }

    CountingBackend backend;
    std::ostringstream out, err;
    std::vector<std::string> eventLines;
    std::vector<std::string> touches;
};

// ---------------------------------------------------------------- parsing

struct ParseCase {
    const char* line;
    // The text from describe() in the table of good lines, the expected error in the table of
    // malformed ones.
    const char* parsed;
};

TEST(ScriptParse, ReadsEveryCommand) {
    const ParseCase cases[] = {
        {"wait 0.5", "wait 0.5"},
        {"wait 2", "wait 2"},
        {"wait 600", "wait 600"},
        {"frames 12", "frames 12"},
        {"frames 600000", "frames 600000"},
        {"down 10,20", "down 10,20 id=0"},
        {"down 10.5,-3 4", "down 10.5,-3 id=4"},
        {"move @finger 1", "move @finger id=1"},
        {"up 0,0", "up 0,0 id=0"},
        {"cancel 7,8 2", "cancel 7,8 id=2"},
        {"tap @nails[0]", "tap @nails[0]"},
        {"drag 1,2 30,40 0.25", "drag 1,2 30,40 0.25 id=0"},
        {"drag @tool @target 1 3", "drag @tool @target 1 id=3"},
        {"background", "background"},
        {"foreground", "foreground"},
        {"dump", "dump []"},
        {"dump state.json", "dump [state.json]"},
        {"screenshot shot.png", "screenshot [shot.png]"},
        {"quit", "quit"},
        {"  \ttap   3,4  ", "tap 3,4"},
        {"frames 1\r", "frames 1"},
    };
    for (const ParseCase& c : cases) {
        // The 7 is arbitrary. It shows that the number handed in ends up on the command unchanged,
        // since the parser sees one line at a time and cannot count lines itself.
        ParsedLine parsed = parseScriptLine(c.line, 7);
        ASSERT_TRUE(parsed.command) << c.line << ": " << parsed.error;
        EXPECT_EQ(describe(*parsed.command), c.parsed) << c.line;
        EXPECT_EQ(parsed.command->line, 7);
    }
}

// Compares the key codes directly, because describe() prints a key only as a number and a table of
// those would depend on the order of the enum.
TEST(ScriptParse, KeyNames) {
    const std::pair<const char*, KeyCode> cases[] = {
        {"key back", KeyCode::Back},
        {"key menu", KeyCode::Menu},
        {"key space", KeyCode::Space},
        {"key enter", KeyCode::Enter},
    };
    for (const auto& [line, key] : cases) {
        ParsedLine parsed = parseScriptLine(line, 1);
        ASSERT_TRUE(parsed.command) << line;
        EXPECT_EQ(parsed.command->key, key) << line;
    }
}

// Parsing has three outcomes: a command, an error, or neither. Neither means that the line is to
// be skipped, so both have to be checked here.
TEST(ScriptParse, SkipsBlankLinesAndComments) {
    for (const char* line : {"", "   ", "\t", "# a comment", "   # indented comment", "\r"}) {
        ParsedLine parsed = parseScriptLine(line, 1);
        EXPECT_FALSE(parsed.command) << line;
        EXPECT_EQ(parsed.error, "") << line;
    }
}

// Several rows are forms that the C library's strtod would accept: nan, inf, +1 and 0x10. A number
// too large for a double, 1e400, still counts as a number and gets the error about the limit.
// Verbs are case-sensitive, and a # opens a comment only as the first character after the
// indentation, so a trailing one counts as extra words.
TEST(ScriptParse, RejectsMalformedLines) {
    const ParseCase cases[] = {
        {"jump 1,2", "unknown command 'jump'"},
        {"Wait 1", "unknown command 'Wait'"},
        {"wait", "missing argument, usage: wait S"},
        {"wait -1", "wait: expected seconds >= 0, got '-1'"},
        {"wait soon", "wait: expected seconds >= 0, got 'soon'"},
        {"wait nan", "wait: expected seconds >= 0, got 'nan'"},
        {"wait inf", "wait: expected seconds >= 0, got 'inf'"},
        {"wait +1", "wait: expected seconds >= 0, got '+1'"},
        {"wait 0x10", "wait: expected seconds >= 0, got '0x10'"},
        {"wait 1e", "wait: expected seconds >= 0, got '1e'"},
        {"wait .", "wait: expected seconds >= 0, got '.'"},
        {"wait 1.5s", "wait: expected seconds >= 0, got '1.5s'"},
        {"wait 600.001", "wait: expected at most 600 seconds, got '600.001'"},
        {"wait 1e400", "wait: expected at most 600 seconds, got '1e400'"},
        {"wait 1e30", "wait: expected at most 600 seconds, got '1e30'"},
        {"frames 600001", "frames: expected at most 600000 frames, got '600001'"},
        {"drag 1,1 2,2 601", "drag: expected at most 600 seconds, got '601'"},
        {"wait 1 2", "too many arguments, usage: wait S"},
        {"frames 1.5", "frames: expected a number of frames >= 0, got '1.5'"},
        {"frames -2", "frames: expected a number of frames >= 0, got '-2'"},
        {"down 10 20", "down: expected a point X,Y or @NAME, got '10'"},
        {"down 10", "down: expected a point X,Y or @NAME, got '10'"},
        {"down 10,", "down: expected a point X,Y or @NAME, got '10,'"},
        {"down 1,2,3", "down: expected a point X,Y or @NAME, got '1,2,3'"},
        {"down @", "down: expected a point X,Y or @NAME, got '@'"},
        {"move 1,2 -1", "move: expected a touch id >= 0, got '-1'"},
        {"up", "missing argument, usage: up P [ID]"},
        {"cancel 1,2 3 4", "too many arguments, usage: cancel P [ID]"},
        {"tap 1,2 0", "too many arguments, usage: tap P"},
        {"drag 1,2 3,4", "missing argument, usage: drag P1 P2 S [ID]"},
        {"drag 1,2 3,4 fast", "drag: expected seconds >= 0, got 'fast'"},
        {"drag 1,2 x 1", "drag: expected a point X,Y or @NAME, got 'x'"},
        {"key", "missing argument, usage: key back|menu|space|enter"},
        {"key escape", "key: unknown key 'escape' (back, menu, space or enter)"},
        {"background now", "too many arguments, usage: background"},
        {"dump a b", "too many arguments, usage: dump [FILE]"},
        {"screenshot", "missing argument, usage: screenshot FILE"},
        {"quit 0", "too many arguments, usage: quit"},
        {"tap 1,2 # trailing comment", "too many arguments, usage: tap P"},
    };
    for (const ParseCase& c : cases) {
        ParsedLine parsed = parseScriptLine(c.line, 3);
        EXPECT_FALSE(parsed.command) << c.line;
        EXPECT_EQ(parsed.error, c.parsed) << c.line;
    }
}

// A line of megabytes gives an error of one short line: what it quotes is cut after 60
// characters.
TEST(ScriptParse, QuotesAtMostTheStartOfALongWord) {
    const std::string huge(10'000'000, 'x');
    const std::string cut = "'" + std::string(60, 'x') + "...'";
    // A one followed by ten million zeros. As a frame count it is reported as no number at all,
    // unlike 600001, which is reported as over the limit.
    const std::string digits = "1" + std::string(10'000'000, '0');
    // The cut counts the leading 1 as well: 1 and 59 zeros make 60 characters. In the same way
    // "601." and 56 zeros make 60 in the wait case below.
    const std::string cutDigits = "'1" + std::string(59, '0') + "...'";
    // The first two rows stand on either side of the limit: a word of 60 characters is quoted
    // whole, one of 61 is cut and gets the dots inside the quotes.
    const std::pair<std::string, std::string> cases[] = {
        {std::string(60, 'x'), "unknown command '" + std::string(60, 'x') + "'"},
        {std::string(61, 'x'), "unknown command " + cut},
        {huge, "unknown command " + cut},
        {"wait " + huge, "wait: expected seconds >= 0, got " + cut},
        {"wait 601." + std::string(10'000'000, '0'),
         "wait: expected at most 600 seconds, got '601." + std::string(56, '0') + "...'"},
        {"frames " + digits, "frames: expected a number of frames >= 0, got " + cutDigits},
        {"drag " + huge + " 1,1 1", "drag: expected a point X,Y or @NAME, got " + cut},
        {"move 1,1 " + digits, "move: expected a touch id >= 0, got " + cutDigits},
        {"key " + huge, "key: unknown key " + cut + " (back, menu, space or enter)"},
    };
    for (const auto& [line, error] : cases) {
        ParsedLine parsed = parseScriptLine(line, 1);
        EXPECT_FALSE(parsed.command) << line.substr(0, 80);
        // Cut, so that a failure does not print megabytes; longer than any expected line.
        EXPECT_EQ(parsed.error.substr(0, 200), error) << line.substr(0, 80);
    }
}

// ---------------------------------------------------------------- running

TEST_F(AutomationTest, BadLineStopsTheRunWithItsLineNumber) {
    startScene({100, 100}, {100, 100});
    EXPECT_EQ(run("# warm up\n\nframes 2\n  jump 1,2\nframes 50\n"), 2);
    EXPECT_EQ(err.str(), "script:4: unknown command 'jump'\n");
    EXPECT_EQ(backend.frames, 2);
}

TEST_F(AutomationTest, NameMatchingNothingIsABadLine) {
    startScene({100, 100}, {100, 100});
    // A name is looked up when its command runs, not when the script is read, because nodes come
    // and go during play. The frame before the tap has therefore been stepped by the time the
    // error stops the run.
    EXPECT_EQ(run("frames 1\ntap @nobody\nframes 5\n"), 2);
    EXPECT_EQ(err.str(), "script:2: no node named 'nobody'\n");
    EXPECT_EQ(backend.frames, 1);
    // The runner adds to this stream, so the first error would otherwise stand in front of the
    // next one.
    err.str("");
    EXPECT_EQ(run("tap @" + std::string(10'000'000, 'n') + "\n"), 2);
    EXPECT_EQ(err.str().substr(0, 200),
              "script:1: no node named '" + std::string(60, 'n') + "...'\n");
}

TEST_F(AutomationTest, QuitAndEndOfScriptBothEndWithStatusZero) {
    startScene({100, 100}, {100, 100});
    // The last line is no valid command and would give status 2 if it were ever read; status 0
    // shows that nothing after quit is looked at.
    EXPECT_EQ(run("frames 2\nquit\nframes 5\njump\n"), 0);
    EXPECT_EQ(backend.frames, 2);
    EXPECT_EQ(run("frames 3"), 0);  // no final line break
    // The backend is the same for both runs: 2 frames from the first and 3 from the second.
    EXPECT_EQ(backend.frames, 5);
    EXPECT_EQ(err.str(), "");
}

TEST_F(AutomationTest, WaitAdvancesWholeFrames) {
    startScene({100, 100}, {100, 100});
    // Seconds times 60 is rounded to the nearest frame: 0.01 s is 0.6 of a frame and becomes 1,
    // while 0.008 s is 0.48 and becomes 0.
    const std::pair<const char*, int> cases[] = {
        {"wait 0.5", 30}, {"wait 0", 0}, {"wait 0.01", 1}, {"wait 0.008", 0}, {"frames 0", 0},
    };
    for (const auto& [line, frames] : cases) {
        backend.frames = 0;
        EXPECT_EQ(run(line), 0);
        EXPECT_EQ(backend.frames, frames) << line;
    }
}

TEST_F(AutomationTest, TouchesArriveInTheNextFrame) {
    recordTouches(startScene({200, 100}, {200, 100}));
    // Touch commands only queue their event; the next frame delivers everything queued, in order.
    // That is why the move and the up both arrive in frame 2, and the down and the cancel both in
    // frame 3. Without the closing "frames 1" the last pair would never arrive.
    EXPECT_EQ(run("down 10,20 3\nframes 1\nmove 11,21 3\nup 12,22 3\nframes 1\n"
                  "down 5,5\ncancel 6,6\nframes 1\n"),
              0);
    EXPECT_EQ(touches,
              (std::vector<std::string>{"1 began 10,20 #3", "2 moved 11,21 #3", "2 ended 12,22 #3",
                                        "3 began 5,5 #0", "3 cancelled 6,6 #0"}));
}

TEST_F(AutomationTest, TapIsDownOneFrameUp) {
    recordTouches(startScene({200, 100}, {200, 100}));
    // The tap steps one frame between its down and its up. The down is delivered in that frame,
    // but the up is still queued when the script ends, and it survives into the next run, which
    // delivers it in frame 2.
    EXPECT_EQ(run("tap 40,50\n"), 0);
    EXPECT_EQ(backend.frames, 1);
    EXPECT_EQ(run("frames 1\n"), 0);
    EXPECT_EQ(touches, (std::vector<std::string>{"1 began 40,50 #0", "2 ended 40,50 #0"}));
}

TEST_F(AutomationTest, DragMovesOncePerFrameAlongTheLine) {
    recordTouches(startScene({200, 200}, {200, 200}));
    // 0.05 s at 60 fps is 3 frames, so the way is cut into 3 steps of 20,40. The down arrives in
    // frame 1, the moves in frames 2 to 4, the last of them on the end point, and the up in frame
    // 5, which "frames 1" supplies.
    EXPECT_EQ(run("drag 0,0 60,120 0.05 2\nframes 1\n"), 0);
    EXPECT_EQ(touches,
              (std::vector<std::string>{"1 began 0,0 #2", "2 moved 20,40 #2", "3 moved 40,80 #2",
                                        "4 moved 60,120 #2", "5 ended 60,120 #2"}));
}

TEST_F(AutomationTest, InstantDragIsATap) {
    recordTouches(startScene({200, 200}, {200, 200}));
    // With no time to move in there are no moved events, yet the touch ends at the second point
    // and not where it began.
    EXPECT_EQ(run("drag 1,1 9,9 0\nframes 1\n"), 0);
    EXPECT_EQ(touches, (std::vector<std::string>{"1 began 1,1 #0", "2 ended 9,9 #0"}));
}

TEST_F(AutomationTest, KeysLifecycleAndScreenshotsReachTheirReceivers) {
    Scene& scene = startScene({100, 100}, {100, 100});
    std::vector<KeyCode> keys;
    KeyboardListener listener;
    // Listens for the release, so the single entry expected below shows that "key back" lets the
    // key go again and does so once.
    listener.onKeyReleased = [&](KeyCode k) { keys.push_back(k); };
    engine().dispatcher().addKeyboardListener(std::move(listener), &scene);
    EXPECT_EQ(run("key back\nbackground\nforeground\nscreenshot a.png\nframes 1\n"), 0);
    EXPECT_EQ(keys, std::vector<KeyCode>{KeyCode::Back});
    EXPECT_EQ(backend.requests,
              (std::vector<std::string>{"background", "foreground", "screenshot a.png"}));
}

// ---------------------------------------------------------------- @NAME

class NameLookupTest : public AutomationTest {
  protected:
    void SetUp() override {
        AutomationTest::SetUp();
        // 100x100 design units shown in a 200x400 window: x doubles, y quadruples and flips.
        scene = &startScene({200, 400}, {100, 100});
    }
    // Goes through the same lookup and screen box that the name tests are about. A missing node
    // gives -1,-1, which lies outside the window and so cannot pass for a centre within it.
    Vec2 centreOf(const std::string& name) {
        Node* node = findByName(name);
        if (!node) return {-1, -1};
        Rect r = screenBox(*node);
        return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    }
    // Not owned: the director keeps the scene that startScene() made.
    Scene* scene = nullptr;
};

TEST_F(NameLookupTest, TheTopMostOfTwoIsMeant) {
    auto below = box("button", {10, 10}, {4, 4});
    auto above = box("button", {30, 30}, {4, 4});
    // The upper node is added first on purpose. If the order of adding decided, the other one
    // would be found; the z order has to win.
    scene->addChild(above, 5);
    scene->addChild(below, 0);
    EXPECT_EQ(findByName("button"), above.get());
    // The centre of the upper box, 30,30 in design units, is 30*2 = 60 across and (100-30)*4 = 280
    // down.
    EXPECT_EQ(centreOf("button"), Vec2(60, 280));
}

TEST_F(NameLookupTest, ChildrenDrawnBehindTheirParentAreBelowIt) {
    auto parent = box("card", {50, 50}, {10, 10});
    auto behind = box("card", {0, 0}, {10, 10}, -1);
    // Added without a z of its own, so the -1 set by box() holds and the child is drawn before its
    // parent. Being deeper in the tree does not make it the top-most.
    parent->addChild(behind);
    scene->addChild(parent);
    EXPECT_EQ(findByName("card"), parent.get());
    auto inFront = box("card", {0, 0}, {10, 10}, 1);
    parent->addChild(inFront);
    EXPECT_EQ(findByName("card"), inFront.get());
}

TEST_F(NameLookupTest, VisibleNodesComeBeforeHiddenOnes) {
    auto shown = box("tool", {10, 10}, {4, 4});
    // The z of 9 puts everything in this parent above the other tool, so only its being hidden can
    // make the lookup prefer the lower one. The child itself stays visible: a hidden ancestor is
    // enough.
    auto hiddenParent = box("", {0, 0}, {100, 100}, 9);
    auto hidden = box("tool", {20, 20}, {4, 4});
    hiddenParent->addChild(hidden);
    hiddenParent->setVisible(false);
    scene->addChild(shown);
    scene->addChild(hiddenParent);
    EXPECT_EQ(findByName("tool"), shown.get());
    shown->setVisible(false);
    EXPECT_EQ(findByName("tool"), hidden.get());  // all hidden: still the top-most
}

TEST_F(NameLookupTest, TapAtNameHitsTheCentreOfItsScreenBox) {
    recordTouches(*scene);
    auto target = box("target", {25, 75}, {10, 20});
    target->setScale(2);
    scene->addChild(target);
    // The tap steps one frame by itself, so only the began event is in the list; the matching up
    // is still waiting for a frame.
    EXPECT_EQ(run("tap @target\n"), 0);
    // World box (15,55)-(35,95): window x 30..70, y (100-95)*4=20 .. (100-55)*4=180.
    EXPECT_EQ(touches, std::vector<std::string>{"1 began 50,100 #0"});
}

// ---------------------------------------------------------------- dump

class DumpTest : public AutomationTest {};

TEST_F(DumpTest, NodeFieldsOnASmallTree) {
    // 200x200 design units in a 400x800 window.
    Scene& scene = startScene({400, 800}, {200, 200});
    // Scaled by 2 about its centre, the 20x10 panel covers 40x20 units from 30,40, which is the
    // "box" expected below; "w" and "h" stay unscaled. The window doubles x and quadruples y, so
    // "screen" starts at 30*2 = 60 and (200-60)*4 = 560 and measures 80x80.
    auto panel = box("panel", {50, 50}, {20, 10});
    panel->setScale(2);
    panel->setTag(7);
    scene.addChild(panel);
    auto front = box("front", {0, 0}, {2, 2}, 0);
    auto back = box("back", {0, 0}, {2, 2}, -1);
    panel->addChild(front);
    panel->addChild(back);

    JsonWriter json;
    writeNode(json, *panel);
    const std::string& text = json.str();
    EXPECT_TRUE(Json::wellFormed(text)) << text;
    // Only the panel's own fields are compared exactly, and the children separately below, so the
    // text is cut where their list starts.
    EXPECT_EQ(text.substr(0, text.find(", \"children\"")),
              "{\"name\": \"panel\", \"class\": \"Node\", \"texture\": null, \"x\": 50, \"y\": 50, "
              "\"ax\": 0.5, \"ay\": 0.5, \"sx\": 2, \"sy\": 2, \"rot\": 0, \"opacity\": 255, "
              "\"visible\": true, \"tag\": 7, \"z\": 0, \"flipX\": false, \"w\": 20, \"h\": 10, "
              "\"box\": [30, 40, 40, 20], \"screen\": [60, 560, 80, 80], \"actions\": 0, "
              "\"text\": null");
    // Children in draw order: the negative z first.
    EXPECT_LT(text.find("\"name\": \"back\""), text.find("\"name\": \"front\""));
    // The child reports its own scale of 1 and not the 2 it inherits, its position relative to the
    // panel, and the tag -1 of a node that was never given one.
    EXPECT_NE(text.find("\"name\": \"back\", \"class\": \"Node\", \"texture\": null, \"x\": 0, "
                        "\"y\": 0, \"ax\": 0.5, \"ay\": 0.5, \"sx\": 1, \"sy\": 1, \"rot\": 0, "
                        "\"opacity\": 255, \"visible\": true, \"tag\": -1, \"z\": -1"),
              std::string::npos)
        << text;
}

TEST_F(DumpTest, SpritesAndLabelsGiveTheirPictureAndText) {
    Scene& scene = startScene({100, 100}, {100, 100});
    // The picture does not exist, and the dump still has to name it: a script can then see which
    // picture a sprite was meant to show.
    auto sprite = Sprite::create("no-such-picture.png");
    sprite->setFlippedX(true);
    scene.addChild(sprite);
    auto label = Label::createWithSystemFont("Tap \"here\"", "Marker Felt", 20);
    scene.addChild(label);

    std::string dump = dumpState();
    EXPECT_TRUE(Json::wellFormed(dump)) << dump;
    EXPECT_NE(dump.find("\"class\": \"Sprite\", \"texture\": \"no-such-picture.png\""),
              std::string::npos);
    EXPECT_NE(dump.find("\"flipX\": true"), std::string::npos);
    EXPECT_NE(dump.find("\"class\": \"Label\""), std::string::npos);
    // The quotes in the label's text have to arrive escaped in the JSON, hence the double escaping
    // in this literal.
    EXPECT_NE(dump.find("\"text\": \"Tap \\\"here\\\"\""), std::string::npos) << dump;
}

TEST_F(DumpTest, TopLevelFields) {
    Scene& scene = startScene({300, 600}, {150, 200});
    // Added first but with z 10, and expected last in "layers": the list follows the draw order,
    // not the order of adding.
    scene.addChild(
        std::make_shared<TestLayer>("PopUp", MemberList{{"_popCount", 2}, {"_ballonCount", 10}}),
        10);
    scene.addChild(std::make_shared<TestLayer>(
        "MainScreen",
        MemberList{{"_screenOffset", 130}, {"_speed", 0.25f}, {"_backPressed", false}}));
    scene.addChild(Layer::create());  // a plain layer is not a game layer
    setGlobalsProvider([] { return MemberList{{"SelectedLeg", 4}, {"music", true}}; });
    // Thirty steps of a sixtieth of a second make the time of 0.5 expected below.
    for (int i = 0; i < 30; ++i) engine().stepFrame(1.0 / 60);

    std::string dump = dumpState();
    EXPECT_TRUE(Json::wellFormed(dump)) << dump;
    // A reader takes one dump per line, as the closed-loop test does, so a line break inside it
    // would cut the answer in two.
    EXPECT_EQ(dump.find('\n'), std::string::npos);
    // Compared as one text up to the node tree, so the order of the fields is fixed as well. The
    // renderer's figures are all 0 because these frames are stepped without drawing.
    EXPECT_EQ(dump.substr(0, dump.find(", \"root\"")),
              "{\"time\": 0.5, \"frame\": 30, \"window\": [300, 600], \"design\": [150, 200], "
              "\"input\": true, \"transition\": null, "
              "\"renderer\": {\"drawCalls\": 0, \"texturesBound\": 0, \"quads\": 0, "
              "\"pixelsShaded\": 0, \"textureBytes\": 0}, "
              "\"globals\": {\"SelectedLeg\": 4, \"music\": true}, \"settings\": {}, "
              "\"layers\": [{\"class\": \"MainScreen\", \"members\": {\"_screenOffset\": 130, "
              "\"_speed\": 0.25, \"_backPressed\": false}}, "
              "{\"class\": \"PopUp\", \"members\": {\"_popCount\": 2, \"_ballonCount\": 10}}]");
    EXPECT_NE(dump.find("\"root\": {\"name\": \"\", \"class\": \"Scene\""), std::string::npos);
}

TEST_F(DumpTest, RunningTransitionIsDescribed) {
    startScene({100, 100}, {100, 100});
    engine().director().replaceScene(Scene::create(), {TransitionKind::Fade, 1.0f});
    // Fifteen of the sixty frames in a second, so a quarter of the one-second fade has elapsed.
    // Input is reported as off although the test never turned it off: a running transition does
    // that by itself.
    for (int i = 0; i < 15; ++i) engine().stepFrame(1.0 / 60);
    std::string dump = dumpState();
    EXPECT_NE(dump.find("\"input\": false, \"transition\": {\"kind\": \"fade\", \"duration\": 1, "
                        "\"elapsed\": 0.25}"),
              std::string::npos)
        << dump;
}

TEST_F(DumpTest, InputOffIsReported) {
    startScene({100, 100}, {100, 100});
    // The other way for input to be off: no transition is running here, only the dispatcher is
    // disabled.
    engine().dispatcher().setEnabled(false);
    EXPECT_NE(dumpState().find("\"input\": false"), std::string::npos);
}

TEST(JsonWriterTest, EscapesStringsAndKeepsNumbersValid) {
    JsonWriter json;
    // Floats are written with six significant digits, and minus zero loses its sign. JSON has no
    // word for NaN, so it becomes null; writing it as C prints it would make the whole dump
    // unreadable to a parser.
    json.beginObject()
        .key("quote\"back\\slash")
        .value("line\nbreak\ttab\x01 é")
        .key("n")
        .beginArray()
        .value(1.0f / 3.0f)
        .value(-0.0f)
        .value(1e7f)
        .value(std::nanf(""))
        .value(-12)
        .endArray()
        .key("empty")
        .beginObject()
        .endObject()
        .endObject();
    EXPECT_EQ(json.str(),
              "{\"quote\\\"back\\\\slash\": \"line\\nbreak\\ttab\\u0001 é\", "
              "\"n\": [0.333333, 0, 1e+07, null, -12], \"empty\": {}}");
    EXPECT_TRUE(Json::wellFormed(json.str()));
}

struct BytesCase {
    std::string text;
    // Equal to the text where nothing needs replacing or escaping.
    std::string json;       // as the dump writes it, between its quotes
    std::string printable;  // as an error or event line shows it
};

// Bytes that are not UTF-8 (a stray continuation byte, a cut, overlong or surrogate form, a
// lead byte past U+10FFFF) become the replacement character in the dump, which stays valid
// JSON; an error line shows them, and every control character, escaped. UTF-8 passes as it is.
TEST(JsonWriterTest, BytesThatAreNotUtf8AreReplacedAndLinesShowThemEscaped) {
    // Each bad byte is replaced on its own, so a sequence cut after two bytes gives two
    // replacement characters and a surrogate of three bytes gives three. The bytes c2 9b are valid
    // UTF-8 for the control character U+009B: the dump passes them on, as it does 7f, while an
    // error line escapes both.
    const BytesCase cases[] = {
        {"Stufe \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80",
         "Stufe \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80",
         "Stufe \xc3\xa4 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"Lev\xe5l2", "Lev\\ufffdl2", "Lev\\xe5l2"},
        {"\x80", "\\ufffd", "\\x80"},
        {"cut \xe2\x82", "cut \\ufffd\\ufffd", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\ufffd\\ufffd", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\ufffd\\ufffd\\ufffd", "surrogate \\xed\\xa0\\x80"},
        {"\xf5\x80\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd", "\\xf5\\x80\\x80\\x80"},
        {"esc \x1b[2J bell \x07 del \x7f csi \xc2\x9b",
         "esc \\u001b[2J bell \\u0007 del \x7f csi \xc2\x9b",
         "esc \\x1b[2J bell \\x07 del \\x7f csi \\u009b"},
        {"cr\rlf\ntab\t", "cr\\rlf\\ntab\\t", "cr\\rlf\\ntab\\t"},
    };
    for (const BytesCase& c : cases) {
        // A writer of its own for each case, since a JSON text holds a single value at the top
        // level.
        JsonWriter json;
        json.value(c.text);
        EXPECT_EQ(json.str(), "\"" + c.json + "\"") << c.text;
        EXPECT_TRUE(Json::wellFormed(json.str())) << c.text;
        EXPECT_EQ(engine::printable(c.text), c.printable) << c.text;
    }
}

// ---------------------------------------------------------------- closed loop

// Output that a reader sees only once it is flushed, as through a pipe.
class PipeBuffer : public std::stringbuf {
  public:
    // Everything written up to the last flush. Text that has been written but not flushed since is
    // missing here, just as it would be for a program at the other end of a pipe.
    std::string published;

  protected:
    // Called by the stream's flush. It copies the whole text so far and not only the new part, so
    // the test can search the complete output; 0 reports success.
    int sync() override {
        published = str();
        return 0;
    }
};

// Input that hands over one line at a time, noting what the output showed before each.
class LineFeeder : public std::streambuf {
  public:
    LineFeeder(std::vector<std::string> lines, const PipeBuffer& pipe)
        : lines_(std::move(lines)), pipe_(pipe) {}
    // One entry per line handed over, taken at the moment the runner asks for that line. The end
    // of the input adds none.
    std::vector<std::string> seenBeforeLine;

  protected:
    // The stream calls this when it has used up the previous line. As only one line is offered at
    // a time, each call marks the point where the runner is ready for the next command, and what
    // has been published by then is all that a closed-loop client could know.
    int_type underflow() override {
        if (next_ == lines_.size()) return traits_type::eof();
        seenBeforeLine.push_back(pipe_.published);
        // The line has to live in a member, because setg() below only points into it and the
        // stream reads from there after this call has returned. The added line break lets a line
        // reader stop without asking for the next line early.
        current_ = lines_[next_++] + "\n";
        setg(current_.data(), current_.data(), current_.data() + current_.size());
        return traits_type::to_int_type(current_[0]);
    }

  private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
    std::string current_;
    const PipeBuffer& pipe_;
};

TEST_F(AutomationTest, ClosedLoopSeesEachAnswerBeforeSendingTheNextLine) {
    startScene({100, 100}, {100, 100});
    PipeBuffer pipe;
    std::ostream pipeOut(&pipe);
    // Holds a reference to the pipe, which therefore has to be declared before it and outlive it.
    LineFeeder feeder({"frames 3", "dump", "frames 2", "dump"}, pipe);
    std::istream in(&feeder);
    ScriptRunner runner(backend, pipeOut, err);
    EXPECT_EQ(runner.run(in), 0);
    ASSERT_EQ(feeder.seenBeforeLine.size(), 4u);
    // The entry with index 2 was taken before the second "frames 2" was handed over, so the first
    // dump must have been flushed by then. It shows 3 frames, 3/60 = 0.05 s. Searching with rfind
    // from position 0 tests for a prefix.
    EXPECT_EQ(feeder.seenBeforeLine[2].rfind("{\"time\": 0.05, \"frame\": 3,", 0), 0u)
        << feeder.seenBeforeLine[2];
    // Each dump ends in a line break and contains none, so two breaks mean two dumps.
    EXPECT_EQ(std::count(pipe.published.begin(), pipe.published.end(), '\n'), 2);
    EXPECT_NE(pipe.published.find("\"frame\": 5,"), std::string::npos);
}

TEST_F(AutomationTest, DumpToAFile) {
    startScene({100, 100}, {100, 100});
    // The process id keeps test processes that run at the same time from sharing the file.
    auto file = std::filesystem::temp_directory_path() /
                ("booboo-automation-dump-" + std::to_string(::getpid()) + ".json");
    EXPECT_EQ(run("frames 1\ndump " + file.string() + "\n"), 0);
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::filesystem::remove(file);
    // The time has nine significant digits, more than the six of the other floats, so that single
    // frames can still be told apart in a long run.
    EXPECT_EQ(line.rfind("{\"time\": 0.0166666667, \"frame\": 1,", 0), 0u) << line;
    EXPECT_EQ(out.str(), "");
}

// A file the script asked for is part of what it checks: one that cannot be written stops it,
// for a dump and a screenshot alike, before the screenshot is even rendered.
TEST_F(AutomationTest, AFileThatCannotBeWrittenIsABadLine) {
    startScene({100, 100}, {100, 100});
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Longer than 60 characters, and expected whole in the error: a path is not cut the way an
    // unknown word is.
    const std::string longName = "/no/such/folder/" + std::string(200, 'n') + ".png";
    for (const char* verb : {"dump", "screenshot"}) {
        // Three ways to fail: a folder that does not exist, a path that is itself a folder, and a
        // long name in a missing folder.
        for (const std::string& file : {std::string("/no/such/folder/out"), folder, longName}) {
            err.str("");
            backend.frames = 0;
            backend.requests.clear();
            EXPECT_EQ(run("frames 1\n" + std::string(verb) + " " + file + "\nframes 5\n"), 2);
            EXPECT_EQ(err.str(), "script:2: cannot write '" + file + "'\n") << verb;
            // One frame ran before the bad line and none of the five after it.
            EXPECT_EQ(backend.frames, 1) << verb;
            EXPECT_TRUE(backend.requests.empty()) << verb;
        }
    }
}

// Checking that a screenshot can be written leaves no empty file where the renderer (here,
// none) writes nothing, and does not empty a file that is already there.
TEST_F(AutomationTest, AWritableScreenshotReachesTheBackendAndTheFolderIsAsItWas) {
    startScene({100, 100}, {100, 100});
    const auto folder = std::filesystem::temp_directory_path() /
                        ("booboo-automation-shots-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the script starts.
    std::ofstream(folder / "old.png") << "old";
    const std::string fresh = (folder / "new.png").string();
    const std::string old = (folder / "old.png").string();
    EXPECT_EQ(run("screenshot " + fresh + "\nscreenshot " + old + "\n"), 0);
    EXPECT_EQ(backend.requests,
              (std::vector<std::string>{"screenshot " + fresh, "screenshot " + old}));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    std::ifstream in(old);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------- command line

struct OptionsCase {
    // Without the program's name, which parse() puts in front.
    std::vector<std::string> args;
    const char* error;  // "" when the options are good
};

// Builds an argument list as main() gets it, with a program name first. The options are not reset,
// so values from an earlier call with the same object stay. A test that wants a host method list
// other than the game's has to set it before calling, because only an empty list is filled in.
bool parse(const std::vector<std::string>& args, RunMode mode, RunOptions& options,
           std::string& error) {
    std::vector<char*> argv{const_cast<char*>("booboo")};
    // The pointers refer to the caller's strings, which must live through the call. The cast is
    // needed because main's argument type is not const.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    if (options.host.methods.empty()) options.host.methods = hostmethods::kAll;
    return parseRunOptions(static_cast<int>(argv.size()), argv.data(), mode, options, error);
}

TEST(CommandLineTest, ReadsEveryHeadlessOption) {
    RunOptions o;
    std::string error;
    ASSERT_TRUE(
        parse({"--headless", "--window", "1024x768", "--seed", "42", "--fps", "30", "--settings",
               "s.txt", "--assets", BOOBOO_DEFAULT_ASSET_DIR, "--host-view-scale", "--host-missing",
               "ShowRewardAd,ViewScaleCheck", "--script", "-", "--draw-frames"},
              RunMode::Headless, o, error))
        << error;
    EXPECT_EQ(o.windowWidth, 1024);
    EXPECT_EQ(o.windowHeight, 768);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.settingsFile, std::filesystem::path("s.txt"));
    EXPECT_EQ(o.assets, std::filesystem::path(BOOBOO_DEFAULT_ASSET_DIR));
    // The same method may stand in both sets: the one option says what it answers, the other that
    // it is missing, and the parser records the two without weighing one against the other.
    EXPECT_EQ(o.host.yes, (std::set<std::string>{"ViewScaleCheck"}));
    EXPECT_EQ(o.host.missing, (std::set<std::string>{"ShowRewardAd", "ViewScaleCheck"}));
    EXPECT_EQ(o.script, std::string("-"));
    EXPECT_TRUE(o.drawEveryFrame);
}

// The engine names no host method: the host options come from the list a program hands it.
TEST(CommandLineTest, HostOptionsComeFromTheProgramsHostMethods) {
    // The signatures are in JNI notation: ()V returns nothing, ()Z a boolean. Ring has no option
    // of its own and can only be declared missing, while IsLate also gets an option that makes it
    // answer true.
    constexpr engine::HostMethod kOther[] = {{"Ring", "()V"}, {"IsLate", "()Z", "--host-late"}};
    RunOptions o;
    o.host.methods = kOther;
    std::string error;
    ASSERT_TRUE(parse({"--host-late", "--host-missing", "Ring"}, RunMode::Headless, o, error))
        << error;
    EXPECT_EQ(o.host.yes, (std::set<std::string>{"IsLate"}));
    EXPECT_EQ(o.host.missing, (std::set<std::string>{"Ring"}));
    RunOptions game;
    // The same option with the game's own list, which parse() fills in here, is unknown: no host
    // option is built into the parser.
    EXPECT_FALSE(parse({"--host-late"}, RunMode::Headless, game, error));
    EXPECT_EQ(error, "unknown option '--host-late'");
    RunOptions other;
    other.host.methods = kOther;
    EXPECT_FALSE(parse({"--host-missing", "ViewScaleCheck"}, RunMode::Headless, other, error));
    EXPECT_EQ(error, "--host-missing: unknown host method 'ViewScaleCheck' (Ring, IsLate)");

    const std::string text = usage("prog", kOther);
    EXPECT_NE(text.find("\n  --host-late          the host's IsLate answers true (default false)\n"
                        "  --host-missing LIST  comma-separated host methods the host lacks: "
                        "Ring, IsLate"),
              std::string::npos)
        << text;
    // With no host methods there is nothing to choose from, so the usage leaves out both kinds of
    // host option.
    EXPECT_EQ(usage("prog", {}).find("--host"), std::string::npos);
}

// The game's host options, word-wrapped at the usage's width like the lines around them.
TEST(CommandLineTest, UsageListsTheGamesHostOptions) {
    // The list of methods is broken between two names, and its second line is indented to the
    // column where the descriptions start.
    const std::string text = usage("booboo", hostmethods::kAll);
    EXPECT_NE(text.find("\n  --assets DIR         asset folder (default: the built assets)\n"
                        "  --host-view-scale    the host's ViewScaleCheck answers true (default "
                        "false)\n"
                        "  --host-missing LIST  comma-separated host methods the host lacks: "
                        "ShowFullScreenAd,\n"
                        "                       ShowRewardAd, ViewScaleCheck (default none)\n"
                        "  --script FILE        headless:"),
              std::string::npos)
        << text;
}

TEST(CommandLineTest, DefaultsWithoutOptions) {
    RunOptions o;
    std::string error;
    ASSERT_TRUE(parse({}, RunMode::Headless, o, error));
    EXPECT_EQ(o.windowWidth, 768);
    EXPECT_EQ(o.windowHeight, 1024);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.fps, 60);
    // The optional stays unset, which differs from an empty path: no settings file was asked for.
    EXPECT_FALSE(o.settingsFile);
    EXPECT_EQ(o.assets, std::filesystem::path(BOOBOO_DEFAULT_ASSET_DIR));
    EXPECT_TRUE(o.host.yes.empty());
    EXPECT_TRUE(o.host.missing.empty());
    EXPECT_FALSE(o.script);
    EXPECT_FALSE(o.drawEveryFrame);
}

TEST(CommandLineTest, RejectsBadOptionsWithOneLine) {
    // In the size 0x10 the x is the separator, as in any other size, so this is a width of zero
    // and not a hexadecimal number. The frame rate may not be 0 either, since a frame lasts one
    // second divided by it.
    const OptionsCase cases[] = {
        {{"--windowed"}, "unknown option '--windowed'"},
        {{"--window"}, "--window needs a value"},
        {{"--window", "768"}, "--window: expected WIDTHxHEIGHT, got '768'"},
        {{"--window", "0x10"}, "--window: expected WIDTHxHEIGHT, got '0x10'"},
        {{"--window", "10x10x"}, "--window: expected WIDTHxHEIGHT, got '10x10x'"},
        {{"--seed", "-1"}, "--seed: expected a whole number, got '-1'"},
        {{"--fps", "0"}, "--fps: expected frames per second from 1 to 1000, got '0'"},
        {{"--assets", "/no/such/folder"},
         "--assets: expected an asset folder, got '/no/such/folder'"},
        {{"--host-missing", "ShowAd"},
         "--host-missing: unknown host method 'ShowAd' (ShowFullScreenAd, ShowRewardAd, "
         "ViewScaleCheck)"},
        {{"--script"}, "--script needs a value"},
    };
    for (const OptionsCase& c : cases) {
        // Fresh options for each case, so nothing a failed parse left behind can affect the next
        // one.
        RunOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, RunMode::Headless, o, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// Wherever it stands as an option, --help asks for the usage; as an option's value it is that.
TEST(CommandLineTest, HelpAsksForTheUsageInBothModes) {
    for (RunMode mode : {RunMode::Headless, RunMode::Desktop}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"--help"}, {"--seed", "4", "--help"}}) {
            RunOptions o;
            std::string error;
            EXPECT_TRUE(parse(args, mode, o, error)) << error;
            EXPECT_TRUE(o.help);
        }
        RunOptions o;
        std::string error;
        EXPECT_TRUE(parse({"--settings", "--help"}, mode, o, error)) << error;
        EXPECT_FALSE(o.help);
        EXPECT_EQ(o.settingsFile, std::filesystem::path("--help"));
    }
}

TEST(CommandLineTest, DesktopTakesNoScriptAndAClockOnlyWhenRecording) {
    RunOptions o;
    std::string error;
    EXPECT_FALSE(parse({"--script", "1"}, RunMode::Desktop, o, error));
    EXPECT_EQ(error, "--script works only with --headless");
    EXPECT_FALSE(parse({"--fps", "1"}, RunMode::Desktop, o, error));
    EXPECT_EQ(error, "--fps works only with --headless or --record");
    EXPECT_FALSE(parse({"--draw-frames"}, RunMode::Desktop, o, error));
    EXPECT_EQ(error, "--draw-frames works only with --headless");
    // The --fps stands before the --record that permits it, so whether options fit together is
    // judged after the whole line has been read and not at each word.
    EXPECT_TRUE(parse({"--fps", "30", "--record", "s.script"}, RunMode::Desktop, o, error));
    EXPECT_EQ(o.fps, 30);
    EXPECT_EQ(o.record, std::filesystem::path("s.script"));
    EXPECT_FALSE(parse({"--record", "s.script"}, RunMode::Headless, o, error));
    EXPECT_EQ(error, "--record works only in a window, not with --headless");
}

// ---------------------------------------------------------------- the showcase, headless

// Runs the showcase binary in a folder of its own with a script on standard input.
class ShowcaseRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side apart. Whatever an earlier run
        // left under the same name is removed before the folder is made.
        folder = std::filesystem::temp_directory_path() /
                 ("booboo-showcase-" + std::to_string(::getpid()) + "-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The command changes into the test's folder first, so files the showcase writes under a
    // relative name, such as its screenshot, land there and are removed with it. Output and errors
    // go to separate files, which lines() and text() read afterwards.
    int run(const std::string& options, const std::string& script) {
        std::ofstream(folder / "script.txt") << script;
        std::string command = "cd '" + folder.string() + "' && '" BOOBOO_SHOWCASE "' --headless " +
                              options + " --script - < script.txt > out.txt 2> err.txt";
        int status = std::system(command.c_str());
        // The result of system() packs more than the exit status, so it has to be taken apart. If
        // the command did not exit normally the answer is -1, which no exit status can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::string> lines(const char* file) const {
        std::ifstream in(folder / file);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
    std::string text(const char* file) const {
        // Read as raw bytes because the same function fetches the PNG as well as the text files.
        std::ifstream in(folder / file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path folder;
};

// PNG stores its numbers with the highest byte first: 00 00 02 58 is 2*256 + 88 = 600. The cast
// keeps a byte above 7f from being widened as a negative number. The caller has to make sure that
// four bytes follow the position.
uint32_t bigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

TEST_F(ShowcaseRunTest, PlaysItsScript) {
    std::ifstream scriptFile(BOOBOO_SCRIPTS "/showcase.script");
    std::string script{std::istreambuf_iterator<char>(scriptFile),
                       std::istreambuf_iterator<char>()};
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(run("--window 600x800", script), 0);
    EXPECT_EQ(text("err.txt"), "");

    std::vector<std::string> events, dumps;
    // Standard output mixes both kinds of line: a dump starts with a brace, an event with its time
    // in square brackets.
    for (const std::string& line : lines("out.txt")) {
        (line.rfind("{", 0) == 0 ? dumps : events).push_back(line);
    }
    // The times are whole frames at 60 fps, rounded to milliseconds: frame 31 is 0.517 and frame
    // 83 is 1.383.
    EXPECT_EQ(events, (std::vector<std::string>{
                          "[0.000] sound: particle 1.mp3",   // the launch burst
                          "[0.000] scene: Showcase direct",  //
                          "[0.517] sound: particle 1.mp3",   // the tap, delivered in frame 31
                          "[1.383] log: You pressed back button",
                          "[1.383] exit: 0",
                      }));
    ASSERT_EQ(dumps.size(), 2u);  // the back key ended the run before the last dump
    for (const std::string& dump : dumps) EXPECT_TRUE(Json::wellFormed(dump));
    EXPECT_NE(dumps[0].find("\"window\": [600, 800], \"design\": [768, 1024]"), std::string::npos);
    EXPECT_NE(dumps[1].find("\"_bursts\": 2, \"_strokes\": 1"), std::string::npos) << dumps[1];

    std::string png = text("showcase.png");
    // Has to stop the test on failure, because the checks below read up to byte 24: 8 of
    // signature, 4 of length, 4 of chunk name, then width and height with 4 each.
    ASSERT_GE(png.size(), 24u) << "no screenshot";
    // The length is given so that the comparison covers the eight signature bytes and nothing
    // else.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(png, 16), 600u);
    EXPECT_EQ(bigEndian(png, 20), 800u);
}

TEST_F(ShowcaseRunTest, BadLineEndsTheRunWithStatusTwo) {
    EXPECT_EQ(run("", "frames 1\n\n# next: nonsense\nfly away\ndump\n"), 2);
    EXPECT_EQ(text("err.txt"), "script:4: unknown command 'fly'\n");
    // The dump after the bad line must not have run, so no line of output may be one; event lines
    // from the first frame are allowed.
    for (const std::string& line : lines("out.txt")) EXPECT_NE(line[0], '{') << line;
}

TEST_F(ShowcaseRunTest, BadOptionIsOneLineAndStatusTwo) {
    EXPECT_EQ(run("--window 12", "dump\n"), 2);
    EXPECT_EQ(text("err.txt"), "engine_showcase: --window: expected WIDTHxHEIGHT, got '12'\n");
    // Empty even though the script asks for a dump: bad options end the program before it reads
    // its first command.
    EXPECT_EQ(text("out.txt"), "");
}

}  // namespace
}  // namespace engine
