// The sound interface the game plays through: looping background music and short effects.
// A platform backend implements it (SDL_mixer on the desktop, a recorder for headless runs).
// File names are asset names; a missing or undecodable file is reported once and stays silent,
// the game goes on.
#pragma once

#include <string>

namespace engine {

class AudioEngine {
  public:
    virtual ~AudioEngine();

    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    // 0 is silent, 1 is full volume.
    virtual void setBackgroundMusicVolume(float volume) = 0;

    // Returns an id (> 0) for stopEffect, or 0 when nothing was played. Pan runs from -1 (left)
    // to 1 (right); gain from 0 to 1.
    virtual int playEffect(const std::string& file, bool loop, float pitch, float pan,
                           float gain) = 0;
    // An id whose sound already ended is ignored, even when its channel now plays another sound.
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;

    // The application going to the background and coming back.
    virtual void pauseAll() {}
    virtual void resumeAll() {}
};

}  // namespace engine
