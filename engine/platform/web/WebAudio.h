// The browser's sound backend over Web Audio: MP3 music and effects decoded by the browser
// itself. Browsers start sound only after the first touch or key, so music asked for earlier
// begins then, and a one-shot effect asked for while sound is locked or the page is hidden is
// left out rather than played late. The silence a decoder may add at the start of an MP3 (and
// pad at its end) is measured on every decoded file and skipped, so loops are seamless and taps
// sound at once. A missing or undecodable file gives one warning and silence; a browser without
// Web Audio plays silently after one warning.
// Depends on emscripten and the asset locator.
#pragma once

#include <set>
#include <string>

#include "engine/audio/AudioEngine.h"

namespace engine::web {

class WebAudio : public AudioEngine {
  public:
    WebAudio();

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void setBackgroundMusicVolume(float volume) override;
    int playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAll() override;
    void resumeAll() override;

  private:
    // Hands the file to the browser to decode, once; false when it cannot be read.
    bool load(const std::string& file);

    bool available_ = false;
    std::set<std::string> loaded_;
    int lastEffectId_ = 0;
};

}  // namespace engine::web
