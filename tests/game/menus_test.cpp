// The splash, the main screen and the level screen played through the headless game: what a
// child sees and hears, when, and what reaches the host.
#include <gtest/gtest.h>

#include "tests/game/GameRun.h"

using namespace gamerun;

namespace {

// Reads a field of the named layer's "members" in a dump. EXPECT_NE is used because gtest's ASSERT
// macros return void and cannot stand in a function returning double. An absent layer is therefore
// recorded as a failure and -1 returned, so the pointer is not followed and the calling test runs
// on to its other checks.
double member(const Json& dump, const char* cls, const char* name) {
    const Json* layer = findLayer(dump, cls);
    EXPECT_NE(layer, nullptr) << cls;
    return layer ? gamerun::fieldOf(fieldOf(*layer, "members"), name).number() : -1;
}

TEST(Menus, SplashThenMainScreenThenLevelScreenOnTime) {
    RunResult run = runScriptFile("menus/main_flow.script");
    ASSERT_EQ(run.exitCode, 0);
    // Fatal on purpose: dumps[0] to dumps[4] are indexed below, and going on with fewer would read
    // past the end of the vector.
    ASSERT_EQ(run.dumps.size(), 5u);
    EXPECT_NE(findLayer(run.dumps[0], "SplashActivity"), nullptr);

    EXPECT_DOUBLE_EQ(run.timeOf("scene: MainScreen fade 0.2"), 2.0);
    EXPECT_DOUBLE_EQ(run.timeOf("log: Iphone 555550"), 2.0);
    EXPECT_DOUBLE_EQ(run.timeOf("music-volume: 1"), 2.0);
    // The music waits for the 0.2 s fade to end: 2.0 + 0.2 = 2.2.
    EXPECT_DOUBLE_EQ(run.timeOf("music: MUSIC.mp3"), 2.2);

    // Play pressed at 4.017 (just registered); the second tap finds opacity 254.
    EXPECT_EQ(fieldOf(nodeIn(run.dumps[2], "playButton"), "opacity").number(), 254);
    // With two taps in the script, a single burst here and a single level scene below show that
    // the second tap was ignored.
    EXPECT_EQ(run.count("sound: particle 1.mp3"), 1u);
    EXPECT_DOUBLE_EQ(run.timeOf("sound: tap button.mp3"), 4.017);
    EXPECT_EQ(run.count("scene: LevelScreen fade 0.5"), 1u);
    // The times form a chain from the press: 4.017 press, 5.017 scene change, 6.017 advertisement,
    // each 1.0 s after the one before. Moving one delay shifts the later expectations too.
    EXPECT_DOUBLE_EQ(run.timeOf("scene: LevelScreen fade 0.5"), 5.017);

    const Json& fading = run.dumps[3];
    EXPECT_EQ(fieldOf(fieldOf(fading, "transition"), "kind").string(), "fade");
    EXPECT_EQ(fieldOf(fieldOf(fading, "transition"), "duration").number(), 0.5);
    // Input stays off while a transition runs; the next dump shows it on again once the level
    // screen has settled.
    EXPECT_FALSE(fieldOf(fading, "input").boolean());

    const Json& level = run.dumps[4];
    EXPECT_TRUE(fieldOf(level, "input").boolean());
    EXPECT_DOUBLE_EQ(run.timeOf("host: ShowFullScreenAd -> void"), 6.017);
    EXPECT_EQ(member(level, "LevelScreen", "_screenOffset"), 130);
}

TEST(Menus, MainScreenLayout) {
    RunResult run = runScriptFile("menus/main_flow.script");
    // Shares its script with the flow test above but reads only the second dump, so two dumps are
    // enough here.
    ASSERT_GE(run.dumps.size(), 2u);
    const Json& main = run.dumps[1];  // 3.9 s: everything has arrived
    EXPECT_EQ(member(main, "MainScreen", "_screenOffset"), 130);
    EXPECT_EQ(member(main, "MainScreen", "_backPressed"), 0);
    const Json& layer = nodeIn(main, "MainScreen");
    // 0.8 has no exact binary form, so it needs a tolerance; 1 and 0.5 are exact and are compared
    // with EXPECT_EQ.
    EXPECT_NEAR(fieldOf(layer, "sy").number(), 0.8, 1e-6);
    EXPECT_EQ(fieldOf(layer, "sx").number(), 1);

    struct Expect {
        const char* name;
        const char* texture;
        double x, y;
    };
    // A row with a null texture checks the place only. monster2's picture changes as it blinks, so
    // a fixed name would tie the test to the moment of the dump.
    for (const Expect& e :
         {Expect{"background", "MS_BG.png", 384, 512}, Expect{"leg", "MS_leg.png", 391, 173},
          Expect{"monster1", nullptr, 516, 722}, Expect{"monster2", nullptr, 579, 722},
          Expect{"title", "MS_title.png", 330, 846},
          Expect{"playButton", "MS_play-button.png", 350, 612},
          Expect{"soundButton", "MS_sound-on.png", 700, 1083}}) {
        const Json& n = nodeIn(main, e.name);
        // Comparing a std::string with a null const char* is undefined behaviour, so rows without
        // a texture must skip this check.
        if (e.texture) {
            EXPECT_EQ(fieldOf(n, "texture").string(), e.texture) << e.name;
        }
        EXPECT_EQ(fieldOf(n, "x").number(), e.x) << e.name;
        EXPECT_EQ(fieldOf(n, "y").number(), e.y) << e.name;
    }
    const Json& title = nodeIn(main, "title");
    EXPECT_EQ(fieldOf(title, "sx").number(), 1);
    EXPECT_EQ(fieldOf(title, "rot").number(), 0);  // the wobble never runs
    EXPECT_EQ(fieldOf(title, "actions").number(), 0);

    const Json& monster1 = nodeIn(main, "monster1");
    EXPECT_EQ(fieldOf(monster1, "z").number(), -1);
    EXPECT_EQ(fieldOf(monster1, "ay").number(), 0);
    EXPECT_EQ(fieldOf(monster1, "sx").number(), 0.5);
    EXPECT_EQ(fieldOf(nodeIn(main, "monster2"), "rot").number(), 10);
    // The search starts at monster1 and not at the root, so it also proves that the eyes hang
    // below that monster in the tree.
    const Json* eyes = findNode(monster1, "monsterEb1");
    ASSERT_NE(eyes, nullptr);
    EXPECT_EQ(fieldOf(*eyes, "texture").string(), "gurms_EB.png");
    EXPECT_EQ(fieldOf(*eyes, "z").number(), 1);
    EXPECT_TRUE(fieldOf(nodeIn(main, "monsterEb2"), "flipX").boolean());
}

TEST(Menus, GermEyesFlashAtRandomAndTheMonstersBlink) {
    std::string script;
    // 40 samples of 3 frames are 120 frames, which at 60 frames a second cover 2.0 s with one
    // sample each 0.05 s. The shut-eyes bounds below rest on this spacing: a 0.1 s blink spans 0.1
    // / 0.05 = 2 samples, give or take one at its edges.
    for (int i = 0; i < 40; ++i) script += "frames 3\ndump\n";  // 2.0 s .. 4.0 s, every 3 frames
    RunResult run = runGame("wait 2\n" + script);
    ASSERT_EQ(run.dumps.size(), 40u);
    int eyesShown = 0, shutEyes = 0;
    for (const Json& dump : run.dumps) {
        eyesShown += fieldOf(nodeIn(dump, "monsterEb1"), "visible").boolean();
        // The comparison binds tighter than +=, so each sample adds 1 when the shut-eyes picture
        // is showing and 0 otherwise.
        shutEyes += fieldOf(nodeIn(dump, "monster2"), "texture").string() == "full-demo.png";
    }
    // The flashes are random, so no exact count is asked for: the eyes must show at least once and
    // in fewer than half of the 40 samples.
    EXPECT_GT(eyesShown, 0);
    EXPECT_LT(eyesShown, 20);
    // monster2 shuts its eyes 1.0 s after the build for 0.1 s, so about 2 of the samples.
    EXPECT_GE(shutEyes, 1);
    EXPECT_LE(shutEyes, 3);
}

TEST(Menus, TouchesAndKeysBeforeRegistrationHaveNoEffect) {
    RunResult run = runGame(
        "wait 0.5\ntap 384,512\nkey back\n"       // the splash
        "wait 3.3\ntap @soundButton\nkey back\n"  // the main screen at 3.8 s
        "wait 0.05\ndump\n");
    // The waits add up to 0.5 + 3.3 = 3.8 s, short of the 4.0 s at which the main screen starts to
    // listen. Lengthening them past that point would make the taps count and defeat the test.
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.has("You pressed back button"));
    EXPECT_FALSE(run.has("Vec2("));
    EXPECT_FALSE(run.has("sound: tap button.mp3"));
    // A switch that had answered would have turned this flag off, so it catches a toggle even if
    // no sound or log line came with it.
    EXPECT_TRUE(fieldOf(fieldOf(run.lastDump(), "globals"), "music").boolean());
}

TEST(Menus, SoundSwitchTappedTwiceWithinOneSecondTogglesOnce) {
    RunResult run = runScriptFile("menus/sound_switch.script");
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_FALSE(fieldOf(fieldOf(run.dumps[0], "globals"), "music").boolean());
    EXPECT_EQ(fieldOf(nodeIn(run.dumps[0], "soundButton"), "texture").string(), "MS_sound-off.png");
    EXPECT_EQ(run.count("music-volume: 0"), 1u);
    EXPECT_DOUBLE_EQ(run.timeOf("music-volume: 0"), 4.017);
    // 1.0 s later the switch answers again.
    EXPECT_TRUE(fieldOf(fieldOf(run.dumps[1], "globals"), "music").boolean());
    // One line comes from the main screen setting the volume at its start, the other from the
    // switch being turned back on.
    EXPECT_EQ(run.timesOf("music-volume: 1").size(), 2u);
    EXPECT_EQ(run.count("sound: tap button.mp3"), 2u);
}

TEST(Menus, MutedMusicStaysMutedOnTheNextMainScreen) {
    RunResult run = runGame(
        "wait 4\ntap @soundButton\nwait 0.1\ntap @playButton\n"
        "wait 3.2\ntap @homeButton\nwait 1.5\ndump\n");
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.count("scene: MainScreen fade 0.5"), 1u);
    EXPECT_EQ(run.count("music: MUSIC.mp3"), 2u);  // started again by the new main screen
    EXPECT_EQ(fieldOf(nodeIn(run.lastDump(), "soundButton"), "texture").string(),
              "MS_sound-off.png");
    // The last volume line is the one that counts, since the first main screen's "music-volume: 1"
    // is still in the output. substr(8) drops the characters in front of the message so that the
    // whole message can be compared.
    EXPECT_EQ(run.linesWith("music-volume:").back().substr(8), "music-volume: 0");
}

TEST(Menus, ASecondFingerOnTheMainScreenChangesNothing) {
    RunResult run = runScriptFile("menus/second_finger.script");
    ASSERT_EQ(run.dumps.size(), 2u);
    EXPECT_TRUE(fieldOf(fieldOf(run.dumps[0], "globals"), "music").boolean());
    EXPECT_EQ(run.count("Vec2("), 2u);  // finger 0's end and the later tap's, never finger 1's
    // Once the first finger is up, the switch answers.
    EXPECT_FALSE(fieldOf(fieldOf(run.dumps[1], "globals"), "music").boolean());
    EXPECT_EQ(run.count("sound: tap button.mp3"), 1u);
}

TEST(Menus, BackKeyOnEveryMenuScreen) {
    RunResult run = runScriptFile("menus/back_keys.script");
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.dumps.size(), 3u);
    // Nothing on the splash or before the main screen registered at 4.0 s.
    EXPECT_DOUBLE_EQ(run.timeOf("You pressed back button"), 4.117);
    EXPECT_DOUBLE_EQ(run.timeOf("host: ShowFullScreenAd"), 4.117);
    // Checked again on the later main screen, where it is 1 and not 2 after that screen's first
    // press: the count starts afresh with each new main screen.
    EXPECT_EQ(member(run.dumps[0], "MainScreen", "_backPressed"), 1);

    // The level screen: effects stop and the main screen fades in at once.
    EXPECT_DOUBLE_EQ(run.timeOf("sound-stop-all"), 7.35);
    // at(0) throws when no such scene line exists, which gtest reports as a failed test, where [0]
    // on an empty vector would be undefined.
    EXPECT_DOUBLE_EQ(run.timesOf("scene: MainScreen fade 0.5").at(0), 7.35);
    EXPECT_EQ(fieldOf(fieldOf(run.dumps[1], "transition"), "kind").string(), "fade");

    // The new main screen asks for an advertisement first, then the second press ends the game.
    EXPECT_EQ(member(run.dumps[2], "MainScreen", "_backPressed"), 1);
    EXPECT_EQ(run.count("host: ShowFullScreenAd -> void"), 3u);  // two back presses, one visit
    EXPECT_EQ(run.count("You pressed back button"), 4u);
    EXPECT_TRUE(run.has("exit: 0"));
}

TEST(Menus, LevelScreenLayoutAndAnAdvertisementOnEveryVisit) {
    RunResult run = runGame(
        "wait 4\ntap @playButton\nwait 3.2\ndump\ntap @homeButton\n"
        "wait 4\ntap @playButton\nwait 2\ndump\n");
    ASSERT_EQ(run.dumps.size(), 2u);
    const Json& level = run.dumps[0];
    struct Expect {
        const char* name;
        const char* texture;
        double x, y;
    };
    // The home button's 954 + 130 = 1084 keeps the 130 apart because it is the level screen's
    // _screenOffset, checked in the first test.
    for (const Expect& e :
         {Expect{"background", "LS_background.png", 384, 512},
          Expect{"homeButton", "Setting_home-button.png", 70, 954 + 130},
          Expect{"legs[1]", "LS_leg1.png", 230, 730}, Expect{"legs[2]", "LS_leg2.png", 564, 730},
          Expect{"legs[3]", "LS_leg3.png", 230, 270}, Expect{"legs[4]", "LS_leg4.png", 564, 270}}) {
        const Json& n = nodeIn(level, e.name);
        EXPECT_EQ(fieldOf(n, "texture").string(), e.texture) << e.name;
        EXPECT_EQ(fieldOf(n, "x").number(), e.x) << e.name;
        EXPECT_EQ(fieldOf(n, "y").number(), e.y) << e.name;
    }
    EXPECT_EQ(fieldOf(nodeIn(level, "legs[3]"), "actions").number(), 1);
    EXPECT_EQ(fieldOf(nodeIn(level, "homeButton"), "actions").number(), 0);

    const auto adTimes = run.timesOf("host: ShowFullScreenAd -> void");
    const auto levelTimes = run.timesOf("scene: LevelScreen fade 0.5");
    // Both sizes are fatal checks because the loop below pairs the lists by index, visit by visit.
    ASSERT_EQ(adTimes.size(), 2u);
    ASSERT_EQ(levelTimes.size(), 2u);
    // The printed times are decimals held as doubles, so a difference such as 6.017 - 5.017 may
    // miss 1.0 by a rounding error; hence the tiny tolerance.
    for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(adTimes[i] - levelTimes[i], 1.0, 1e-9);
}

TEST(Menus, HomeButtonGrowsAndReturnsWhileTheScreenFadesOut) {
    RunResult run = runGame(
        "wait 4\ntap @playButton\nwait 3.2\ntap @homeButton\n"
        "frames 12\ndump\nframes 12\ndump\nframes 10\ndump\n");
    // At 60 frames a second the dumps fall 12, 24 and 34 frames after the tap: at the peak of the
    // growth (0.2 s), back at full size (0.4 s), and just past the scene change 0.5 s after the
    // tap (7.233 + 0.5 = 7.733).
    ASSERT_EQ(run.dumps.size(), 3u);
    // Tapped at 7.233; the feedback's first step is the frame after.
    EXPECT_NEAR(fieldOf(nodeIn(run.dumps[0], "homeButton"), "sx").number(), 1.1, 1e-5);
    EXPECT_NEAR(fieldOf(nodeIn(run.dumps[1], "homeButton"), "sx").number(), 1.0, 1e-5);
    EXPECT_FALSE(fieldOf(run.dumps[1], "input").boolean());  // the 1.5 s hold
    EXPECT_DOUBLE_EQ(run.timeOf("scene: MainScreen fade 0.5"), 7.733);
    EXPECT_EQ(fieldOf(fieldOf(run.dumps[2], "transition"), "kind").string(), "fade");
}

TEST(Menus, ALegTapChoosesThatFingerAndASecondTapInTheHoldIsIgnored) {
    RunResult run = runScriptFile("menus/leg_tap.script");
    ASSERT_EQ(run.exitCode, 0);
    const Json& dump = run.lastDump();
    EXPECT_EQ(fieldOf(fieldOf(dump, "globals"), "SelectedLeg").number(), 2);
    const auto bursts = run.timesOf("sound: particle 1.mp3");  // the play button's, one leg's
    // Also shows that the second leg tap made no burst; a third entry would mean it got through
    // the hold.
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_DOUBLE_EQ(bursts[1], 7.233);
    // The reward request, the "View" line and the scene change all fall on the same instant, 0.5 s
    // after the leg's burst at 7.233.
    EXPECT_DOUBLE_EQ(run.timeOf("log: Reward"), 7.733);
    EXPECT_DOUBLE_EQ(run.timeOf("host: ShowRewardAd -> void"), 7.733);
    EXPECT_DOUBLE_EQ(run.timeOf("log: View"), 7.733);
    EXPECT_TRUE(fieldOf(fieldOf(dump, "settings"), "Level2").boolean());
    EXPECT_FALSE(fieldOf(fieldOf(dump, "settings"), "Level3").boolean());
    ASSERT_TRUE(run.has("scene: Fingure_2")) << "the leg tap did not open finger 2's treatment";
    EXPECT_DOUBLE_EQ(run.timeOf("scene: Fingure_2 slide 0.5"), 7.733);
    EXPECT_EQ(fieldOf(fieldOf(dump, "transition"), "kind").string(), "slide");
    EXPECT_NE(findLayer(dump, "Fingure_2"), nullptr);
}

// Into one finger's treatment and back to the level screen with the treatment's back key.
std::string visitFinger(int finger) {
    // Indexed by finger number, 1 to 4, with an unused entry at 0. Tap heights count from the top
    // of the window while node places count from the bottom: legs[1] stands at y 730, so it is
    // tapped near 1024 - 730 = 294, written as 300.
    const char* at[] = {"", "230,300", "564,300", "230,760", "564,760"};
    return std::string("tap ") + at[finger] + "\nwait 2\nkey back\nwait 2.6\n";
}

TEST(Menus, RewardedAdvertisementOnFirstEntriesInARunAndAgainAfterARestart) {
    const TempDir dir("reward");
    // Both runs get the same settings file, which is what makes the second one a restart of the
    // first and not a fresh game.
    const std::vector<std::string> args{"--settings", dir.file("settings.txt")};
    const std::string toLevel = "wait 4\ntap @playButton\nwait 3.2\n";
    // The order of visits matters: 4 asks, 3 is spared because 4 came before it, 1 does not ask, 2
    // asks, and 2 again does not, which gives the two requests expected below. Visiting 3 before 4
    // would change the count.
    RunResult first = runGame(toLevel + visitFinger(4) + visitFinger(3) + visitFinger(1) +
                                  visitFinger(2) + visitFinger(2) + "dump\n",
                              args);
    RunResult second = runGame(toLevel + visitFinger(3) + "dump\n", args);
    ASSERT_EQ(first.exitCode, 0);
    ASSERT_TRUE(first.has("scene: Fingure_4")) << "finger 4's treatment did not open";
    // Finger 4 first spares finger 3; finger 1 never asks; finger 2 asks once.
    EXPECT_EQ(first.count("host: ShowRewardAd -> void"), 2u);
    EXPECT_EQ(first.count("log: View"), 4u);
    EXPECT_EQ(first.count("scene: PlayArea slide 0.5"), 1u);
    EXPECT_EQ(first.count("scene: Fingure_2 slide 0.5"), 2u);
    EXPECT_TRUE(fieldOf(fieldOf(first.lastDump(), "settings"), "Level3").boolean());
    // The launch reset the flags the first run left true.
    EXPECT_EQ(second.count("host: ShowRewardAd -> void"), 1u);
    EXPECT_EQ(second.count("scene: Fingure_3 slide 0.5"), 1u);
}

TEST(Menus, ViewScaleShrinksTheMainScreenButNotTheLevelScreen) {
    RunResult run =
        runGame("wait 3.25\ndump\nwait 0.35\ndump\nwait 0.4\ntap @playButton\nwait 1.7\ndump\n",
                {"--host-view-scale"});
    ASSERT_EQ(run.dumps.size(), 3u);
    EXPECT_DOUBLE_EQ(run.timeOf("host: ViewScaleCheck -> true"), 3.0);
    EXPECT_DOUBLE_EQ(run.timeOf("log: View SCale"), 3.0);
    const Json& halfway = fieldOf(run.dumps[0], "root");
    // The first dump, at 3.25 s, must catch the shrinking under way, strictly between the full
    // size and 0.92; the second, at 3.6 s, finds it finished.
    EXPECT_GT(fieldOf(halfway, "sy").number(), 0.92);
    EXPECT_LT(fieldOf(halfway, "sy").number(), 1.0);
    const Json& shrunk = fieldOf(run.dumps[1], "root");
    EXPECT_EQ(fieldOf(shrunk, "ax").number(), 0.5);
    EXPECT_EQ(fieldOf(shrunk, "ay").number(), 1.0);
    EXPECT_NEAR(fieldOf(shrunk, "sy").number(), 0.92, 1e-6);
    EXPECT_EQ(fieldOf(shrunk, "sx").number(), 1);
    // The top edge stays; the strip along the bottom is free.
    EXPECT_NEAR(fieldOf(shrunk, "screen")[1].number(), 0, 1e-3);
    // The anchor at the top (ay 1.0) makes the shrinking move the bottom edge only: 1024 * 0.92 =
    // 942.08, which leaves about 82 pixels free below.
    EXPECT_NEAR(fieldOf(shrunk, "screen")[3].number(), 1024 * 0.92, 1e-2);

    ASSERT_NE(findLayer(run.dumps[2], "LevelScreen"), nullptr);
    EXPECT_EQ(fieldOf(fieldOf(run.dumps[2], "root"), "sy").number(), 1);
    // The answer is asked for once in the run, so opening the level screen does not bring a second
    // check.
    EXPECT_EQ(run.count("host: ViewScaleCheck"), 1u);
}

TEST(Menus, AHostWithoutItsMethodsLeavesTheGameGoingOn) {
    RunResult run = runScriptFile(
        "menus/leg_tap.script",
        {"--host-view-scale", "--host-missing", "ViewScaleCheck,ShowFullScreenAd,ShowRewardAd"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.has("host: ViewScaleCheck -> missing"));
    // The view scale is switched on in the arguments, yet the missing method wins: without an
    // answer of true the screen is not scaled.
    EXPECT_FALSE(run.has("View SCale"));
    EXPECT_TRUE(run.has("host: ShowFullScreenAd -> missing"));
    EXPECT_TRUE(run.has("host: ShowRewardAd -> missing"));
    // The same instant as in the leg tap test with a working host, so a missing method neither
    // delays nor stops the way into the treatment.
    EXPECT_DOUBLE_EQ(run.timeOf("log: View"), 7.733);
    EXPECT_EQ(fieldOf(fieldOf(run.lastDump(), "globals"), "SelectedLeg").number(), 2);
}

}  // namespace
