// Sound: the event lines of the headless recorder, real MP3 playback through SDL_mixer on the
// dummy audio driver (the device opening on its own thread, requests kept until it has), what it
// plays as the disk driver writes it, and the machine's own device opening quietly.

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
#include <utility>
#include <vector>

#include "engine/assets/AssetLocator.h"
#include "engine/audio/RecordingAudio.h"
#include "engine/log/Log.h"
#include "engine/platform/RecordModeAudio.h"
#include "engine/platform/sdl/SdlAudio.h"

namespace fs = std::filesystem;

namespace {

// Event lines without their time stamps.
class CapturedLines {
  public:
    CapturedLines() {
        // The sink holds this object's address, so the object must stay in place while it listens,
        // and the destructor takes the sink away again. Keep one instance at a time, because a
        // second would replace the first one's sink.
        engine::events().setSink([this](const std::string& line) {
            // Cuts everything up to and including the first "] ", so that a line ending in "]
            // sound: poke.mp3" is kept as "sound: poke.mp3" and can be compared exactly.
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
    // GoogleTest gives null here when no test is running, so this may be called only from a test
    // or its set-up and tear-down.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::to_string(::getpid()) + "-" + test->test_suite_name() + "." + test->name();
    // Parameterised tests have slashes in both names. Process 4242 running the "Effect" case gets
    // "4242-Requests_RecordingAudioLines.WritesTheEventLine_Effect"; the process id keeps test
    // programs running side by side apart.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

// A fresh asset folder for one test; the process-wide locator points back afterwards.
class ScratchAssets {
  public:
    // The old root is saved in the initialiser list, before the body replaces it.
    ScratchAssets() : previous_(engine::assets().root()) {
        folder_ = fs::temp_directory_path() / ("booboo-audio-" + uniqueTestName());
        // Clears what an interrupted run with the same process id may have left, so that a file
        // expected to be absent really is.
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
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the caller goes on to use it.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

  private:
    fs::path previous_;
    fs::path folder_;
};

// ---- RecordingAudio ----

struct RecordingCase {
    // Also becomes the suffix of the test's name, so it must be unique within the table and made
    // of letters, digits and underscores.
    const char* name;
    std::function<void(engine::AudioEngine&)> play;
    std::vector<std::string> lines;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages in place
// of a dump of the object's bytes.
void PrintTo(const RecordingCase& c, std::ostream* out) {
    *out << c.name;
}

class RecordingAudioLines : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(RecordingAudioLines, WritesTheEventLine) {
    ScratchAssets folder;
    // Empty files are enough, because the recorder does not decode them. They must exist, though,
    // or a warning line would join the expected ones.
    folder.add("poke.mp3", "");
    folder.add("theme.mp3", "");
    CapturedLines lines;
    engine::RecordingAudio audio;
    GetParam().play(audio);
    // Compares the whole list, so an extra line fails as surely as a missing one. That is what
    // gives the pause and resume case, which expects no lines, its meaning.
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
    // Stops here on a wrong count, since the checks below index into the list. The stop request is
    // recorded as a call too, which makes three.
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
    // The missing file still gets an id and a sound line; only the warning is limited to the first
    // request.
    EXPECT_EQ(audio.playEffect("gone.mp3", false, 1, 0, 1), 1);
    EXPECT_EQ(audio.playEffect("gone.mp3", false, 1, 0, 1), 2);
    EXPECT_EQ(lines.all(), (std::vector<std::string>{"warning: asset missing: gone.mp3",
                                                     "sound: gone.mp3", "sound: gone.mp3"}));
}

// ---- RecordModeAudio ----

// A device that numbers its effects its own way and has no channel for "full.mp3".
class DeviceLog : public engine::AudioEngine {
  public:
    void playBackgroundMusic(const std::string& file, bool loop) override {
        log.push_back("music " + file + (loop ? " loop" : ""));
    }
    void setBackgroundMusicVolume(float volume) override {
        log.push_back("volume " + engine::format("%g", static_cast<double>(volume)));
    }
    int playEffect(const std::string& file, bool loop, float pitch, float pan,
                   float gain) override {
        log.push_back(engine::format("effect %s%s %g %g %g", file.c_str(), loop ? " loop" : "",
                                     static_cast<double>(pitch), static_cast<double>(pan),
                                     static_cast<double>(gain)));
        return file == "full.mp3" ? 0 : 100 + static_cast<int>(log.size());
    }
    void stopEffect(int id) override { log.push_back("stop " + std::to_string(id)); }
    void stopAllEffects() override { log.push_back("stop all"); }
    void pauseAll() override { log.push_back("pause"); }
    void resumeAll() override { log.push_back("resume"); }

    std::vector<std::string> log;
};

// The game sees the headless numbering and lines; the device gets every request with its own
// ids, and no stop for an effect it never played or has already stopped.
TEST(RecordModeAudio, NumbersAsHeadlessAndPlaysEverythingOnTheDevice) {
    ScratchAssets folder;
    for (const char* name : {"poke.mp3", "full.mp3", "theme.mp3"}) folder.add(name, "");
    CapturedLines lines;
    DeviceLog device;
    engine::RecordModeAudio audio(device);
    audio.playBackgroundMusic("theme.mp3", true);
    audio.setBackgroundMusicVolume(0.5f);
    EXPECT_EQ(audio.playEffect("poke.mp3", false, 1, -0.5f, 0.75f), 1);
    EXPECT_EQ(audio.playEffect("full.mp3", true, 1, 0, 1), 2);
    EXPECT_EQ(audio.playEffect("poke.mp3", true, 1, 0.25f, 1), 3);
    audio.stopEffect(3);
    audio.stopEffect(3);
    audio.stopEffect(2);
    audio.stopEffect(1);
    audio.pauseAll();
    audio.resumeAll();
    EXPECT_EQ(audio.playEffect("poke.mp3", true, 1, 0, 1), 4);
    audio.stopAllEffects();
    audio.stopEffect(4);
    EXPECT_EQ(lines.all(), (std::vector<std::string>{
                               "music: theme.mp3", "music-volume: 0.5", "sound: poke.mp3",
                               "sound-loop: full.mp3", "sound-loop: poke.mp3", "sound-stop: 3",
                               "sound-stop: 3", "sound-stop: 2", "sound-stop: 1",
                               "sound-loop: poke.mp3", "sound-stop-all", "sound-stop: 4"}));
    EXPECT_EQ(device.log,
              (std::vector<std::string>{
                  "music theme.mp3 loop", "volume 0.5", "effect poke.mp3 1 -0.5 0.75",
                  "effect full.mp3 loop 1 0 1", "effect poke.mp3 loop 1 0.25 1", "stop 105",
                  "stop 103", "pause", "resume", "effect poke.mp3 loop 1 0 1", "stop all"}));
}

// ---- SdlAudio ----

void putLittleEndian(std::string& out, uint32_t value, int bytes) {
    // Writes the lowest byte first: 22050 is 0x5622, so four bytes come out as 22 56 00 00.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A quarter second of a 440 Hz tone, 16-bit mono.
std::string toneWav() {
    constexpr uint32_t kRate = 22050;
    constexpr uint32_t kSamples = kRate / 4;
    std::string wav = "RIFF";
    // The size of all that follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header, then the samples. 22050 / 4 is cut to 5512 samples, so the data takes 11024 bytes
    // and this field holds 11060.
    putLittleEndian(wav, 36 + kSamples * 2, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);
    putLittleEndian(wav, 1, 2);  // PCM
    putLittleEndian(wav, 1, 2);  // mono
    putLittleEndian(wav, kRate, 4);
    // Bytes per second, followed by the bytes of one sample frame and the bits of one sample. The
    // three must agree with the rate and with 16-bit mono.
    putLittleEndian(wav, kRate * 2, 4);
    putLittleEndian(wav, 2, 2);
    putLittleEndian(wav, 16, 2);
    wav += "data";
    putLittleEndian(wav, kSamples * 2, 4);
    for (uint32_t i = 0; i < kSamples; ++i) {
        double sample = 12000.0 * std::sin(2.0 * M_PI * 440.0 * i / kRate);
        // Goes through int16_t first, because converting a negative double straight to an unsigned
        // type is undefined. A sample of -1 becomes 0xffffffff, of which the low two bytes are
        // written. The peak of 12000 stays well inside the 16-bit range.
        putLittleEndian(wav, static_cast<uint32_t>(static_cast<int16_t>(sample)), 2);
    }
    return wav;
}

class SdlAudioTest : public ::testing::Test {
  protected:
    // The last argument 0 leaves a driver already chosen in the environment alone.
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

    // Also runs after a skipped set-up, where the folder was never made; resetting an empty
    // optional does nothing.
    void TearDown() override { folder_.reset(); }

    fs::path path(const std::string& name) const { return folder_->folder() / name; }

    // Optional because ScratchAssets acts on construction: it is built in SetUp once the encoder
    // is known to be there, and its removal puts the asset root back.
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
    // Text still in the buffer belongs to what ran before, so it is pushed out while descriptor 2
    // still leads to the old place.
    std::fflush(stderr);
    // Keeps a second descriptor for the real standard error, the only way back once descriptor 2
    // points at the file.
    const int saved = ::dup(2);
    const int capture = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(capture, 2);
    ::close(capture);
    body();
    // Has to happen before descriptor 2 is switched back, or buffered text from the body would go
    // to the real standard error and be missing from the result.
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

// ---- What the desktop plays: SDL's disk driver writes the mixed output to a file ----

namespace output {

constexpr int kAmplitude = 8000;
constexpr size_t kFrameBytes = 4;  // 16-bit stereo
constexpr size_t kBuffer = 1024 * kFrameBytes;

// Half a second of a square wave at full strength, 16-bit mono at the mixer's rate, so every
// sample of the output is the tone's level times the channel's volume and pan.
std::string squareWav(int rate) {
    const uint32_t samples = static_cast<uint32_t>(rate) / 2;
    std::string wav = "RIFF";
    putLittleEndian(wav, 36 + samples * 2, 4);
    wav += "WAVEfmt ";
    putLittleEndian(wav, 16, 4);
    putLittleEndian(wav, 1, 2);
    putLittleEndian(wav, 1, 2);
    putLittleEndian(wav, static_cast<uint32_t>(rate), 4);
    putLittleEndian(wav, static_cast<uint32_t>(rate) * 2, 4);
    putLittleEndian(wav, 2, 2);
    putLittleEndian(wav, 16, 2);
    wav += "data";
    putLittleEndian(wav, samples * 2, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        const int16_t level = (i / 50) % 2 ? -kAmplitude : kAmplitude;
        putLittleEndian(wav, static_cast<uint16_t>(level), 2);
    }
    return wav;
}

struct Levels {
    int left = 0, right = 0;  // the loudest sample of each side
};

// The player on the disk driver, writing to a file of this test's; the environment as it was
// afterwards.
class DiskOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        folder_.emplace();
        raw_ = folder_->folder() / "played.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", raw_.c_str(), 1);
        ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // a buffer a millisecond, faster than real time
        audio_.emplace();
        ASSERT_TRUE(audio_->waitForDevice()) << "the disk driver opens";
        int rate = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        ASSERT_EQ(channels, 2) << "the desktop plays in stereo";
        ASSERT_EQ(format, AUDIO_S16LSB);
        folder_->add("tone.wav", squareWav(rate));
    }

    void TearDown() override {
        audio_.reset();
        for (const auto& [name, value] : saved_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
        folder_.reset();
    }

    // The loudest samples of what is played from now on: a few buffers are let pass first,
    // those that may have been mixed before the last request.
    Levels next() {
        std::error_code ec;
        const uintmax_t from = fs::file_size(raw_, ec) + 3 * kBuffer;
        const uintmax_t to = from + 4 * kBuffer;
        for (int wait = 0; wait < 20000 && fs::file_size(raw_, ec) < to; ++wait) ::usleep(500);
        std::ifstream in(raw_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(from));
        std::vector<char> bytes(to - from);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_EQ(static_cast<size_t>(in.gcount()), bytes.size()) << "the driver stopped writing";
        Levels levels;
        for (size_t i = 0; i + kFrameBytes <= static_cast<size_t>(in.gcount()); i += kFrameBytes) {
            auto sample = [&](size_t at) {
                return std::abs(int{static_cast<int16_t>(
                    static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8))});
            };
            levels.left = std::max(levels.left, sample(i));
            levels.right = std::max(levels.right, sample(i + 2));
        }
        return levels;
    }

    std::optional<ScratchAssets> folder_;
    fs::path raw_;
    std::optional<engine::SdlAudio> audio_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The level a side is expected at, within one step of the mixer's volume or pan.
void expectLevel(int played, double share, const char* side) {
    const double expected = kAmplitude * share;
    EXPECT_NEAR(played, expected, kAmplitude / 128.0 + 1) << side;
}

struct PanCase {
    float pan, gain;
    double left, right;  // the share of the tone's level each side plays
};

TEST_F(DiskOutputTest, EachSideHasTheEffectsGainAndPan) {
    const PanCase cases[] = {
        {0, 1, 1, 1},       {0, 0.5f, 0.5, 0.5}, {0, 0.3f, 0.3, 0.3},     {-1, 1, 1, 0},
        {1, 1, 0, 1},       {0.7f, 1, 0.3, 1},   {-0.4f, 0.5f, 0.5, 0.3}, {2.5f, 1, 0, 1},
        {-3, 0.5f, 0.5, 0}, {0, 1.5f, 1, 1},     {0, -0.5f, 0, 0},        {0.5f, 0, 0, 0},
    };
    for (const PanCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << ", gain " << c.gain);
        // The same channel every time: what one effect set must not stay for the next.
        const int id = audio_->playEffect("tone.wav", true, 1, c.pan, c.gain);
        ASSERT_GT(id, 0);
        const Levels levels = next();
        expectLevel(levels.left, c.left, "left");
        expectLevel(levels.right, c.right, "right");
        // The side a sound leans to plays at the effect's full gain, exactly.
        if (c.left == std::max(c.left, c.right) && c.gain == 1) {
            EXPECT_EQ(levels.left, kAmplitude);
        }
        if (c.right == std::max(c.left, c.right) && c.gain == 1) {
            EXPECT_EQ(levels.right, kAmplitude);
        }
        audio_->stopEffect(id);
        EXPECT_EQ(next().left, 0);
    }
}

TEST_F(DiskOutputTest, StoppingPausingAndResumingIsWhatIsHeard) {
    const int left = audio_->playEffect("tone.wav", true, 1, -1, 0.5f);
    const int right = audio_->playEffect("tone.wav", true, 1, 1, 0.25f);
    Levels both = next();
    expectLevel(both.left, 0.5, "left");
    expectLevel(both.right, 0.25, "right");

    audio_->pauseAll();
    both = next();
    EXPECT_EQ(both.left + both.right, 0) << "paused";
    audio_->resumeAll();
    both = next();
    expectLevel(both.left, 0.5, "left, resumed");
    expectLevel(both.right, 0.25, "right, resumed");

    audio_->stopEffect(left);
    both = next();
    EXPECT_EQ(both.left, 0);
    expectLevel(both.right, 0.25, "right, the left one stopped");
    audio_->stopAllEffects();
    EXPECT_EQ(next().right, 0);
    EXPECT_FALSE(audio_->isPlaying(right));
}

TEST_F(DiskOutputTest, MusicPlaysAtItsVolumeAndPausesWithTheEffects) {
    audio_->setBackgroundMusicVolume(0.25f);
    audio_->playBackgroundMusic("tone.wav", true);
    Levels music = next();
    expectLevel(music.left, 0.25, "left");
    expectLevel(music.right, 0.25, "right");
    audio_->setBackgroundMusicVolume(2);  // more than full is full
    expectLevel(next().left, 1, "full");
    audio_->setBackgroundMusicVolume(0.5f);
    audio_->pauseAll();
    EXPECT_EQ(next().left, 0) << "paused";
    audio_->resumeAll();
    expectLevel(next().right, 0.5, "resumed");
    // The tune asked for again plays on; another one takes its place.
    audio_->playBackgroundMusic("tone.wav", true);
    expectLevel(next().left, 0.5, "asked again");
}

}  // namespace output

// Ids stay with their effects however the channels are stopped and handed out again.
TEST_F(SdlAudioTest, AnIdKeepsItsEffectWhileOthersComeAndGo) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    audio.stopAllEffects();  // as a scene does before its first sound
    const int first = audio.playEffect("tone.mp3", true, 1, 0, 1);
    const int second = audio.playEffect("tone.mp3", true, 1, 0, 1);
    audio.stopEffect(second);
    const int third = audio.playEffect("tone.mp3", true, 1, 0, 1);  // the channel `second` had
    const int fourth = audio.playEffect("tone.mp3", true, 1, 0, 1);
    for (int id : {first, third, fourth}) EXPECT_TRUE(audio.isPlaying(id)) << id;
    EXPECT_FALSE(audio.isPlaying(second));
    audio.stopEffect(first);
    EXPECT_FALSE(audio.isPlaying(first));
    EXPECT_TRUE(audio.isPlaying(third));
    EXPECT_TRUE(audio.isPlaying(fourth));
}

// 32 effects sound at once; one more gets no channel and takes none from them.
TEST_F(SdlAudioTest, ThirtyTwoEffectsAtOnceAndNoMore) {
    engine::SdlAudio audio;
    ASSERT_TRUE(audio.waitForDevice());
    std::vector<int> ids;
    for (int i = 0; i < 32; ++i) ids.push_back(audio.playEffect("tone.mp3", true, 1, 0, 1));
    EXPECT_EQ(audio.playEffect("tone.mp3", true, 1, 0, 1), 0);
    for (int id : ids) EXPECT_TRUE(audio.isPlaying(id)) << id;
    audio.stopEffect(ids[5]);
    EXPECT_GT(audio.playEffect("tone.mp3", true, 1, 0, 1), ids.back());
}

}  // namespace
