// Sound in a recorded session, in a window or in the page: played on the device, yet numbered
// and reported exactly as the headless runner's sound is (the same ids, the same "sound:" event
// lines), so that the session and the headless replay of its recording print the same lines and
// keep the same ids in the game's members.
// Depends on the headless sound backend for the numbering and the lines.
#pragma once

#include <map>

#include "engine/audio/RecordingAudio.h"

namespace engine {

class RecordModeAudio : public AudioEngine {
  public:
    explicit RecordModeAudio(AudioEngine& device) : device_(device) {}

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void setBackgroundMusicVolume(float volume) override;
    int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAll() override;
    void resumeAll() override;

  private:
    AudioEngine& device_;
    RecordingAudio lines_;
    std::map<int, int> deviceIds_;  // our id to the device's, for effects that may still sound
};

}  // namespace engine
