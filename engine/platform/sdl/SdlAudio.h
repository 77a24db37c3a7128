// The desktop sound backend over SDL_mixer: MP3 music and effects on mixer channels.
// It never takes the game down: a missing or undecodable file gives one warning and silence,
// and when no audio device opens the whole backend stays silent after one warning (the sound
// libraries' own lines about the failed open are kept off standard error).
// SDL_mixer cannot shift pitch, so the pitch argument is ignored (the game always asks for 1).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class SdlAudio : public AudioEngine {
  public:
    SdlAudio();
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

    // False when no audio device could be opened and everything plays silently.
    bool hasDevice() const { return open_; }
    // Whether the effect with this id is still sounding.
    bool isPlaying(int id) const;

    // Whether SDL_mixer decodes the file as an effect. Opens the mixer on the dummy driver
    // when nothing has opened it yet, so it works without a sound card.
    static bool canDecode(const std::filesystem::path& file);

  private:
    Mix_Chunk* effect(const std::string& file);
    int channelOf(int id) const;
    void claimChannel(int channel, int id);

    bool open_ = false;
    bool holdsSubsystem_ = false;  // the audio subsystem, started by this player
    Mix_Music* music_ = nullptr;
    std::string musicFile_;
    std::map<std::string, Mix_Chunk*> effects_;  // nullptr remembers a file that failed
    std::map<int, int> channelById_;
    std::vector<int> idOnChannel_;  // the id a channel was last given to; 0 for none
    int lastEffectId_ = 0;
};

}  // namespace engine
