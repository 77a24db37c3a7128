// The scenes' sound effects as the audio engine receives them: every effect the game plays
// (a button's tap, a burst's sound) is played once, at its own pitch, centred, at full gain.
// A pitch or a gain of 0 is silence on a device, though the headless event line names the
// file all the same, so the request itself is read here.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/audio/RecordingAudio.h"
#include "engine/core/Engine.h"
#include "engine/nodes/Node.h"
#include "scenekit/SceneKit.h"
#include "tests/support/FreshRuntime.h"

namespace {

class SceneKitSound : public testsupport::FreshRuntime {
  protected:
    void SetUp() override { engine::engine().setAudio(&audio); }
    void TearDown() override {
        engine::engine().setAudio(nullptr);
        FreshRuntime::TearDown();
    }
    engine::RecordingAudio audio;
};

TEST_F(SceneKitSound, EveryEffectPlaysOnceAtItsPitchCentredAtFullGain) {
    auto parent = engine::Node::create();
    const struct {
        const char* what;
        std::function<void()> play;
        const char* file;
    } cases[] = {
        {"a sound", [] { playSound("splash.mp3"); }, "splash.mp3"},
        {"the tap", [] { TapItem(); }, "tap button.mp3"},
        {"a tool's burst",
         [&] {
             setParticle(parent.get(), {10, 20}, false);
         },
         "particle 1.mp3"},
        {"a phase's burst",
         [&] {
             setParticle(parent.get(), {10, 20}, true);
         },
         "View Complete Particle.mp3"},
    };
    for (const auto& c : cases) {
        audio.clearCalls();
        c.play();
        ASSERT_EQ(audio.calls().size(), 1u) << c.what;
        const engine::RecordedAudioCall& call = audio.calls()[0];
        EXPECT_EQ(call.kind, engine::RecordedAudioCall::Kind::Effect) << c.what;
        EXPECT_EQ(call.file, c.file) << c.what;
        EXPECT_FALSE(call.loop) << c.what;
        EXPECT_EQ(call.pitch, 1.0f) << c.what;
        EXPECT_EQ(call.pan, 0.0f) << c.what;
        EXPECT_EQ(call.gain, 1.0f) << c.what;
    }
}

}  // namespace
