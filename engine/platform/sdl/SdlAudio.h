// The desktop sound backend over SDL_mixer: MP3 music and effects on mixer channels.
// It never takes the game down: a missing or undecodable file gives one warning and silence,
// and when no audio device opens the whole backend stays silent after one warning (the sound
// libraries' own lines about the failed open are kept off standard error).
// SDL_mixer cannot shift pitch, so the pitch argument is ignored (the game always asks for 1).
// The device opens on a thread of its own: reaching a sound server takes milliseconds of waiting
// that the window's first frame need not share. Until the open has ended, the music asked for,
// its volume and a pause are kept and take effect once the device is there; effects asked for
// meanwhile are not played (they would sound late, out of step with what the child did).
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlAudio : public AudioEngine {
  public:
    // Starts opening the device and returns at once. `beforeOpen`, when given, runs first on the
    // opening thread (a test holds the open back with it). The audio subsystem must not be
    // started or stopped elsewhere until the open has ended (update or waitForDevice says so).
    explicit SdlAudio(std::function<void()> beforeOpen = {});
    // Waits for the open to end.
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void setBackgroundMusicVolume(float volume) override;
    int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAll() override;
    void resumeAll() override;

    // Once a frame: when the open has ended, takes its outcome (a device, with what was asked
    // for meanwhile, or the one warning and silence). True once it has.
    bool update();
    // Waits for the open to end and takes its outcome; false when no device opened and
    // everything plays silently.
    bool waitForDevice();
    // Whether the effect with this id is still sounding.
    bool isPlaying(int id) const;

    // Whether SDL_mixer decodes the file as an effect. Opens the mixer on the dummy driver
    // when nothing has opened it yet, so it works without a sound card.
    static bool canDecode(const std::filesystem::path& file);

  private:
    // What the opening thread found, read once it has set done_.
    struct OpenOutcome {
        bool holdsSubsystem = false;
        bool opened = false;
        std::string error;
    };
    // Whether the open has ended, taking its outcome the first time; waits for it if `wait`.
    bool settled(bool wait);
    Mix_Chunk* effect(const std::string& file);
    int channelOf(int id) const;
    void claimChannel(int channel, int id);

    std::thread opening_;
    std::atomic<bool> done_{false};
    OpenOutcome outcome_;  // written by the opening thread before done_
    bool settled_ = false;
    // Asked for before the open ended.
    std::optional<std::pair<std::string, bool>> pendingMusic_;
    std::optional<float> pendingVolume_;
    bool pendingPause_ = false;

    bool open_ = false;
    Mix_Music* music_ = nullptr;
    std::string musicFile_;
    std::map<std::string, Mix_Chunk*> effects_;  // nullptr remembers a file that failed
    std::map<int, int> channelById_;
    std::vector<int> idOnChannel_;  // the id a channel was last given to; 0 for none
    int lastEffectId_ = 0;
};

}  // namespace engine
