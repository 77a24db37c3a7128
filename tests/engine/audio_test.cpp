// Sound: the event lines of the headless recorder, real MP3 playback through SDL_mixer on the
// dummy audio driver (the device opening on its own thread, requests kept until it has), and the
// machine's own device opening quietly.

#include <SDL.h>
#include <SDL_mixer.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/log/Log.h"
#include "engine/platform/sdl/SdlAudio.h"

namespace fs = std::filesystem;

namespace {

// Event lines without their time stamps.
class CapturedLines {
  public:
    CapturedLines() {
        engine::events().setSink([this](const std::string& line) {
            lines_.push_back(line.substr(line.find("] ") + 2));
        });
    }
    ~CapturedLines() { engine::events().setSink(nullptr); }

    const std::vector<std::string>& all() const { return lines_; }
    std::vector<std::string> warnings() const {
        std::vector<std::string> found;
        for (const auto& line : lines_) {
            if (line.starts_with("warning: ")) found.push_back(line);
        }
        return found;
    }
    void clear() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
};

// The running test's full name, fit to be one path component.
std::string uniqueTestName() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::to_string(::getpid()) + "-" + test->test_suite_name() + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// A fresh asset folder for one test; the process-wide locator points back afterwards.
class ScratchAssets {
  public:
    ScratchAssets() : previous_(engine::assets().root()) {
        folder_ = fs::temp_directory_path() / ("booboo-audio-" + uniqueTestName());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        engine::assets().setRoot(folder_);
    }
    ~ScratchAssets() {
        engine::assets().setRoot(previous_);
        fs::remove_all(folder_);
    }

    const fs::path& folder() const { return folder_; }
    void add(const std::string& name, const std::string& bytes) {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

  private:
    fs::path previous_;
    fs::path folder_;
};

// ---- RecordingAudio ----

struct RecordingCase {
    const char* name;
    std::function<void(engine::AudioEngine&)> play;
    std::vector<std::string> lines;
};

void PrintTo(const RecordingCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordingAudioLines : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(RecordingAudioLines, WritesTheEventLine) {
    ScratchAssets folder;
    folder.add("poke.mp3", "");
    folder.add("theme.mp3", "");
    CapturedLines lines;
    engine::RecordingAudio audio;
    GetParam().play(audio);
    EXPECT_EQ(lines.all(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RecordingAudioLines,
    ::testing::Values(
        RecordingCase{"Effect",
                      [](auto& a) { a.playEffect("poke.mp3", false, 1, 0, 1); },
                      {"sound: poke.mp3"}},
        RecordingCase{"LoopingEffect",
                      [](auto& a) { a.playEffect("poke.mp3", true, 1, 0, 1); },
                      {"sound-loop: poke.mp3"}},
        RecordingCase{"StopEffect",
                      [](auto& a) { a.stopEffect(a.playEffect("poke.mp3", true, 1, 0, 1)); },
                      {"sound-loop: poke.mp3", "sound-stop: 1"}},
        RecordingCase{"StopAll", [](auto& a) { a.stopAllEffects(); }, {"sound-stop-all"}},
        RecordingCase{"Music",
                      [](auto& a) { a.playBackgroundMusic("theme.mp3", true); },
                      {"music: theme.mp3"}},
        RecordingCase{"VolumeWhole",
                      [](auto& a) {
                          a.setBackgroundMusicVolume(0);
                          a.setBackgroundMusicVolume(1);
                      },
                      {"music-volume: 0", "music-volume: 1"}},
        RecordingCase{"VolumeFraction",
                      [](auto& a) { a.setBackgroundMusicVolume(0.25f); },
                      {"music-volume: 0.25"}},
        RecordingCase{"PauseAndResumeAreSilent",
                      [](auto& a) {
                          a.pauseAll();
                          a.resumeAll();
                      },
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordingAudio, IdsCountFromOneAndCallsAreKept) {
    ScratchAssets folder;
    folder.add("poke.mp3", "");
    CapturedLines lines;
    engine::RecordingAudio audio;
    EXPECT_EQ(audio.playEffect("poke.mp3", false, 1, 0, 1), 1);
    EXPECT_EQ(audio.playEffect("poke.mp3", true, 1.0f, -0.5f, 0.75f), 2);
    audio.stopEffect(2);

    using Kind = engine::RecordedAudioCall::Kind;
    const auto& calls = audio.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, Kind::Effect);
    EXPECT_EQ(calls[1].file, "poke.mp3");
    EXPECT_TRUE(calls[1].loop);
    EXPECT_FLOAT_EQ(calls[1].pan, -0.5f);
    EXPECT_FLOAT_EQ(calls[1].gain, 0.75f);
    EXPECT_EQ(calls[1].id, 2);
    EXPECT_EQ(calls[2].kind, Kind::StopEffect);
    EXPECT_EQ(calls[2].id, 2);
}

TEST(RecordingAudio, MissingFileWarnsOnceButStillPlays) {
    ScratchAssets folder;
    CapturedLines lines;
    engine::RecordingAudio audio;
    EXPECT_EQ(audio.playEffect("gone.mp3", false, 1, 0, 1), 1);
    EXPECT_EQ(audio.playEffect("gone.mp3", false, 1, 0, 1), 2);
    EXPECT_EQ(lines.all(), (std::vector<std::string>{"warning: asset missing: gone.mp3",
                                                     "sound: gone.mp3", "sound: gone.mp3"}));
}

// ---- SdlAudio ----

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A quarter second of a 440 Hz tone, 16-bit mono.
std::string toneWav() {
    constexpr uint32_t kRate = 22050;
    constexpr uint32_t kSamples = kRate / 4;
    std::string wav = "RIFF";
    putLittleEndian(wav, 36 + kSamples * 2, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);
    putLittleEndian(wav, 1, 2);  // PCM
    putLittleEndian(wav, 1, 2);  // mono
    putLittleEndian(wav, kRate, 4);
    putLittleEndian(wav, kRate * 2, 4);
    putLittleEndian(wav, 2, 2);
    putLittleEndian(wav, 16, 2);
    wav += "data";
    putLittleEndian(wav, kSamples * 2, 4);
    for (uint32_t i = 0; i < kSamples; ++i) {
        double sample = 12000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        putLittleEndian(wav, static_cast<uint32_t>(static_cast<int16_t>(sample)), 2);
    }
    return wav;
}

class SdlAudioTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 0); }

    void SetUp() override {
        ASSERT_EQ(std::system("command -v lame >/dev/null 2>&1"), 0)
            << "lame is absent (tools/setup.sh installs it)";
        folder_.emplace();
        folder_->add("tone.wav", toneWav());
        std::string command = "lame --quiet '" + (folder_->folder() / "tone.wav").string() + "' '" +
                              (folder_->folder() / "tone.mp3").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        folder_->add("broken.mp3", "ID3 this is not an mp3 at all");
    }

    void TearDown() override { folder_.reset(); }

    fs::path path(const std::string& name) const { return folder_->folder() / name; }

    std::optional<ScratchAssets> folder_;
};

TEST_F(SdlAudioTest, CanDecodeTellsMp3FromJunk) {
    EXPECT_TRUE(engine::SdlAudio::canDecode(path("tone.mp3")));
    EXPECT_FALSE(engine::SdlAudio::canDecode(path("broken.mp3")));
    EXPECT_FALSE(engine::SdlAudio::canDecode(path("absent.mp3")));
    EXPECT_FALSE(engine::SdlAudio::canDecode(folder_->folder()));
}

TEST_F(SdlAudioTest, CanDecodeWhileThePlayerHoldsTheMixer) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    int id = audio.playEffect("tone.mp3", true, 1, 0, 1);
    EXPECT_TRUE(engine::SdlAudio::canDecode(path("tone.mp3")));
    EXPECT_TRUE(audio.isPlaying(id));
}

TEST_F(SdlAudioTest, PlaysAndStopsEffects) {
    CapturedLines lines;
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    int left = audio.playEffect("tone.mp3", true, 1.0f, -1.0f, 0.5f);
    int right = audio.playEffect("tone.mp3", true, 1.0f, 0.7f, 1.0f);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, left);
    EXPECT_TRUE(audio.isPlaying(left));
    EXPECT_TRUE(audio.isPlaying(right));

    audio.stopEffect(left);
    EXPECT_FALSE(audio.isPlaying(left));
    EXPECT_TRUE(audio.isPlaying(right));

    audio.stopAllEffects();
    EXPECT_FALSE(audio.isPlaying(right));
    EXPECT_TRUE(lines.all().empty());
}

TEST_F(SdlAudioTest, StaleIdDoesNotStopTheSoundOnItsOldChannel) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    int first = audio.playEffect("tone.mp3", true, 1, 0, 1);
    audio.stopEffect(first);
    int second = audio.playEffect("tone.mp3", true, 1, 0, 1);  // takes the freed channel
    audio.stopEffect(first);
    EXPECT_TRUE(audio.isPlaying(second));
    EXPECT_FALSE(audio.isPlaying(first));
    EXPECT_FALSE(audio.isPlaying(0));
    EXPECT_FALSE(audio.isPlaying(12345));
}

TEST_F(SdlAudioTest, MusicPlaysPausesAndResumes) {
    CapturedLines lines;
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    audio.playBackgroundMusic("tone.mp3", true);
    audio.setBackgroundMusicVolume(0.5f);
    int id = audio.playEffect("tone.mp3", true, 1, 0, 1);
    audio.pauseAll();
    audio.resumeAll();
    EXPECT_TRUE(audio.isPlaying(id));
    audio.playBackgroundMusic("tone.mp3", true);  // the same tune again restarts it
    EXPECT_TRUE(lines.all().empty());
}

TEST_F(SdlAudioTest, MissingAndBrokenFilesWarnOnceEach) {
    CapturedLines lines;
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(audio.playEffect("absent.mp3", false, 1, 0, 1), 0);
        EXPECT_EQ(audio.playEffect("broken.mp3", false, 1, 0, 1), 0);
        audio.playBackgroundMusic("absent.mp3", true);
    }
    auto warnings = lines.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "warning: asset missing: absent.mp3");
    EXPECT_TRUE(warnings[1].starts_with("warning: asset damaged: broken.mp3")) << warnings[1];
    EXPECT_GT(audio.playEffect("tone.mp3", false, 1, 0, 1), 0);
}

// Holds a player's open back until released, so that the game's requests come while it opens.
class HeldOpen {
  public:
    std::function<void()> gate() const {
        return [released = released_] { released.wait(); };
    }
    void release() { promise_.set_value(); }

  private:
    std::promise<void> promise_;
    std::shared_future<void> released_ = promise_.get_future().share();
};

// What the game asks for while the device still opens: the last music asked for, its volume
// and whether the game is in the background take effect once it has opened; an effect is not
// played late, and a player that goes before it is ever asked leaves nothing behind.
TEST_F(SdlAudioTest, WhatIsAskedWhileTheDeviceOpensTakesEffectOnceItHasOpened) {
    struct Case {
        const char* name;
        bool pause, resume;
        int paused;
    };
    for (const Case& c : {Case{"playing", false, false, 0}, Case{"paused", true, false, 1},
                          Case{"paused, then resumed", true, true, 0}}) {
        SCOPED_TRACE(c.name);
        CapturedLines lines;
        HeldOpen held;
        engine::SdlAudio audio(held.gate());
        audio.playBackgroundMusic("absent.mp3", true);  // replaced before the device is there
        audio.playBackgroundMusic("tone.mp3", true);
        audio.setBackgroundMusicVolume(0.25f);
        if (c.pause) audio.pauseAll();
        if (c.resume) audio.resumeAll();
        EXPECT_EQ(audio.playEffect("tone.mp3", true, 1, 0, 1), 0);
        audio.stopAllEffects();
        EXPECT_FALSE(audio.update());
        held.release();
        ASSERT_TRUE(audio.waitForDevice());
        EXPECT_TRUE(audio.update());
        EXPECT_EQ(Mix_PlayingMusic(), 1);
        EXPECT_EQ(Mix_PausedMusic(), c.paused);
        EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);
        EXPECT_EQ(Mix_Playing(-1), 0);
        EXPECT_TRUE(lines.all().empty());
    }
    CapturedLines lines;
    {
        HeldOpen held;
        engine::SdlAudio audio(held.gate());
        audio.playBackgroundMusic("tone.mp3", true);
        held.release();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_TRUE(lines.all().empty());
}

// Every request, before the failed open has ended and after: silence, one warning, no crash.
TEST_F(SdlAudioTest, NoDeviceMeansSilenceAndOneWarning) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    CapturedLines lines;
    {
        HeldOpen held;
        engine::SdlAudio audio(held.gate());
        auto askForEverything = [&audio] {
            EXPECT_EQ(audio.playEffect("tone.mp3", true, 1, 0, 1), 0);
            audio.playBackgroundMusic("tone.mp3", true);
            audio.setBackgroundMusicVolume(1);
            audio.stopEffect(1);
            audio.stopAllEffects();
            audio.pauseAll();
            audio.resumeAll();
        };
        askForEverything();
        held.release();
        EXPECT_FALSE(audio.waitForDevice());
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        askForEverything();
        EXPECT_TRUE(audio.update());
    }
    old ? ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(lines.all().size(), 1u);
    EXPECT_TRUE(lines.all()[0].starts_with("warning: audio device unavailable")) << lines.all()[0];
}

// What `body` writes to the process's standard error, at the level of the file descriptor,
// where C libraries write.
std::string standardErrorOf(const std::function<void()>& body) {
    const fs::path file = fs::temp_directory_path() / ("booboo-stderr-" + uniqueTestName());
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(capture, 2);
    ::close(capture);
    body();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    fs::remove(file);
    return text;
}

// The device the machine has, as a player's game opens it (the tests' dummy driver set aside):
// nothing on standard error from the sound libraries, and on a machine without a sound card
// the one warning and silence.
TEST(SdlAudioDevice, TheSystemsDeviceOpensOrWarnsOnceAndNothingElseIsPrinted) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::unsetenv("SDL_AUDIODRIVER");
    CapturedLines lines;
    bool hasDevice = false;
    const std::string errors = standardErrorOf([&] {
        engine::SdlAudio audio;
        hasDevice = audio.waitForDevice();
    });
    saved ? ::setenv("SDL_AUDIODRIVER", saved->c_str(), 1) : ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(errors, "");
    if (hasDevice) {
        EXPECT_TRUE(lines.all().empty());
    } else {
        ASSERT_EQ(lines.all().size(), 1u);
        EXPECT_TRUE(
            lines.all()[0].starts_with("warning: audio device unavailable, playing silently"))
            << lines.all()[0];
    }
}

}  // namespace
