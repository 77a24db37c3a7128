// The mix of the packaged sounds, decoded by the desktop build's own decoder: nothing clips, the
// effects are loud enough and the music sits 8 to 10 dB (RMS) under every one of them, and the
// two loops (the music and the running water) join their end to their start without a click
// or a gap. Every packaged sound is measured; the figures are printed for the record.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::Contains;

namespace {

constexpr int kRate = 48000;
const fs::path kAssets = BOOBOO_DEFAULT_ASSET_DIR;
const fs::path kManifest =
    fs::path(BOOBOO_TEST_DATA).parent_path().parent_path() / "assets" / "manifest.txt";

struct Sound {
    const char* file;
    bool music;
    bool loops;
};

const Sound kSounds[] = {
    {"MUSIC.mp3", true, true},
    {"shower.mp3", false, true},
    {"tap button.mp3", false, false},
    {"particle 1.mp3", false, false},
    {"View Complete Particle.mp3", false, false},
};

// Below this peak a decoder's overshoot cannot reach full scale.
constexpr double kMaxPeakDb = -1.0;
// An effect quieter than this is lost under the music even at 8 dB.
constexpr double kMinEffectRmsDb = -18.0;
constexpr double kMinMusicUnderEffectDb = 8.0;
constexpr double kMaxMusicUnderEffectDb = 10.0;
// The seam, where the loop's end runs into its start: the window across it (10 ms either side)
// against the windows before and after it; the 10 ms on either side of it against the quietest
// 10 ms of the loop away from the seam (a decoder's silent start is quieter than anything the
// tune holds); the last-to-first jump against the largest sample-to-sample step away from the
// seam (a click). "Away" is more than 50 ms from it, beyond any encoder's delay.
constexpr size_t kSeamHalfWindow = kRate / 100;
constexpr size_t kSeamZone = kRate / 20;
constexpr double kMaxSeamRmsStepDb = 4.0;
constexpr double kMaxSeamQuietDb = 3.0;
constexpr double kMaxSeamJumpRatio = 1.0;

double dbfs(double amplitude) {
    return 20.0 * std::log10(std::max(amplitude, 1e-9) / 32768.0);
}

double rms(const std::vector<int16_t>& s, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(count));
}

// The loop played twice in a row: the samples around its seam.
std::vector<int16_t> acrossTheSeam(const std::vector<int16_t>& s, size_t half) {
    std::vector<int16_t> joined(s.end() - long(half), s.end());
    joined.insert(joined.end(), s.begin(), s.begin() + long(half));
    return joined;
}

struct Levels {
    double peakDb = 0;
    double rmsDb = 0;
    double seamJump = 0;       // |last - first| over the largest step inside
    double seamRmsStepDb = 0;  // the window across the seam against its two neighbours
    double seamQuietDb = 0;    // how much quieter beside the seam than the quietest inside
};

Levels measure(const std::vector<int16_t>& s) {
    Levels l;
    int peak = 0;
    for (int16_t x : s) peak = std::max(peak, std::abs(int(x)));
    l.peakDb = dbfs(peak);
    l.rmsDb = dbfs(rms(s, 0, s.size()));
    if (s.size() < 4 * kSeamZone) return l;

    const size_t w = kSeamHalfWindow, awayFrom = kSeamZone, awayTo = s.size() - kSeamZone;
    int largestStep = 1;
    for (size_t i = awayFrom + 1; i < awayTo; ++i) {
        largestStep = std::max(largestStep, std::abs(int(s[i]) - s[i - 1]));
    }
    l.seamJump = std::abs(int(s.back()) - s.front()) / double(largestStep);

    const double seam = rms(acrossTheSeam(s, w), 0, 2 * w);
    const double before = rms(s, s.size() - 3 * w, 2 * w);
    const double after = rms(s, w, 2 * w);
    l.seamRmsStepDb = std::abs(dbfs(seam) - dbfs((before + after) / 2));
    double quietestAway = rms(s, awayFrom, w);
    for (size_t from = awayFrom; from + w <= awayTo; from += w) {
        quietestAway = std::min(quietestAway, rms(s, from, w));
    }
    const double quieterSide = std::min(rms(s, 0, w), rms(s, s.size() - w, w));
    l.seamQuietDb = dbfs(quietestAway) - dbfs(quieterSide);
    return l;
}

// What is wrong with a loop's seam; empty when it joins cleanly.
std::vector<std::string> seamFaults(const Levels& l) {
    std::vector<std::string> faults;
    if (l.seamJump > kMaxSeamJumpRatio) faults.push_back("a click");
    if (l.seamRmsStepDb > kMaxSeamRmsStepDb) faults.push_back("a step in loudness");
    if (l.seamQuietDb > kMaxSeamQuietDb) faults.push_back("a gap");
    return faults;
}

class SoundLevels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }

    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(kRate, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
    }
    void TearDown() override {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // The sound as the game's mixer holds it: mono 16-bit at 48 kHz.
    static std::vector<int16_t> decode(const fs::path& file) {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) return {};
        const auto* data = reinterpret_cast<const int16_t*>(chunk->abuf);
        std::vector<int16_t> samples(data, data + chunk->alen / 2);
        Mix_FreeChunk(chunk);
        return samples;
    }
};

TEST_F(SoundLevels, EverySoundIsCleanTheMusicSitsUnderTheEffectsAndTheLoopsAreSeamless) {
    std::vector<std::pair<const Sound*, Levels>> measured;
    for (const Sound& sound : kSounds) {
        SCOPED_TRACE(sound.file);
        const std::vector<int16_t> samples = decode(kAssets / sound.file);
        ASSERT_FALSE(samples.empty()) << Mix_GetError();
        if (sound.loops) {
            ASSERT_GT(samples.size(), 4 * kSeamZone);
        }
        const Levels l = measure(samples);
        std::printf("%-28s peak %6.2f dBFS  RMS %6.2f dBFS", sound.file, l.peakDb, l.rmsDb);
        if (sound.loops) {
            std::printf(
                "  seam: jump %.2f of the largest step, RMS step %.2f dB, %+.2f dB"
                " against the quietest away",
                l.seamJump, l.seamRmsStepDb, l.seamQuietDb);
        }
        std::printf("\n");
        EXPECT_LE(l.peakDb, kMaxPeakDb);
        if (!sound.music) {
            EXPECT_GE(l.rmsDb, kMinEffectRmsDb);
        }
        if (sound.loops) {
            EXPECT_EQ(seamFaults(l), std::vector<std::string>{});
        }
        measured.emplace_back(&sound, l);
    }
    const auto music = std::find_if(measured.begin(), measured.end(),
                                    [](const auto& m) { return m.first->music; });
    ASSERT_NE(music, measured.end());
    for (const auto& [sound, l] : measured) {
        if (sound->music) continue;
        SCOPED_TRACE(sound->file);
        const double under = l.rmsDb - music->second.rmsDb;
        EXPECT_GE(under, kMinMusicUnderEffectDb);
        EXPECT_LE(under, kMaxMusicUnderEffectDb);
    }
}

// The seam checks see what a child would hear: the music with a decoder's silent start, and
// with a click where its end meets its start.
TEST_F(SoundLevels, TheSeamChecksCatchAGapAndAClick) {
    const std::vector<int16_t> music = decode(kAssets / "MUSIC.mp3");
    ASSERT_FALSE(music.empty()) << Mix_GetError();
    ASSERT_EQ(seamFaults(measure(music)), std::vector<std::string>{});

    std::vector<int16_t> gap(1105, 0);  // an MP3 encoder's delay, left in by the decoder
    gap.insert(gap.end(), music.begin(), music.end());
    EXPECT_THAT(seamFaults(measure(gap)), Contains("a gap"));

    std::vector<int16_t> click = music;
    click.back() = static_cast<int16_t>(click.front() > 0 ? -30000 : 30000);
    EXPECT_THAT(seamFaults(measure(click)), Contains("a click"));
}

// A sound added to the package without a place in the table above would go unmeasured.
TEST(SoundTable, HoldsEveryPackagedSound) {
    std::set<std::string> packaged, listed;
    std::ifstream in(kManifest);
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with(".mp3")) packaged.insert(line);
    }
    for (const Sound& sound : kSounds) listed.insert(sound.file);
    EXPECT_EQ(packaged, listed);
}

}  // namespace
