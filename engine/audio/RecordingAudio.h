// The headless sound backend: plays nothing, writes one event line per request
// ("sound: FILE", "sound-loop: FILE", "sound-stop: ID", "sound-stop-all", "music: FILE",
// "music-volume: V") so scripts and tests can see what a player would hear, and keeps the
// requests in a list for tests to inspect.
#pragma once

#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace engine {

struct RecordedAudioCall {
    enum class Kind { Music, MusicVolume, Effect, StopEffect, StopAllEffects, PauseAll, ResumeAll };

    Kind kind;
    std::string file{};  // Music, Effect
    bool loop = false;
    float pitch = 1.0f, pan = 0.0f, gain = 1.0f;  // Effect
    float volume = 0.0f;                          // MusicVolume
    int id = 0;                                   // Effect (the id handed out), StopEffect
};

class RecordingAudio : public AudioEngine {
  public:
    void playBackgroundMusic(const std::string& file, bool loop) override;
    void setBackgroundMusicVolume(float volume) override;
    int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAll() override;
    void resumeAll() override;

    const std::vector<RecordedAudioCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

  private:
    std::vector<RecordedAudioCall> calls_;
    int lastEffectId_ = 0;
};

}  // namespace engine
