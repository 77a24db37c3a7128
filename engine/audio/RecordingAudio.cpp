/*
 * Stands in for a sound device by appending each request to calls_ in order, with its arguments,
 * and plays nothing. Apart from pausing and resuming, each call also emits an event, which carries
 * less detail than the record.
 */
#include "engine/audio/RecordingAudio.h"

#include "engine/assets/AssetLocator.h"
#include "engine/log/Log.h"

namespace engine {

using Kind = RecordedAudioCall::Kind;

// A missing file is reported by the locator, yet the request is still recorded: the line says
// what the game asked for, which is what scripts check.
void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    assets().resolve(file);
    calls_.push_back({.kind = Kind::Music, .file = file, .loop = loop});
    events().emit("music", file);
}

void RecordingAudio::setBackgroundMusicVolume(float volume) {
    calls_.push_back({.kind = Kind::MusicVolume, .volume = volume});
    // %g drops trailing zeros, so 0.50 is emitted as 0.5 and 1.0 as 1.
    events().emit("music-volume", format("%g", static_cast<double>(volume)));
}

int RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                               float gain) {
    assets().resolve(file);
    // The id is handed out even when the file did not resolve, so later stop calls can be matched
    // to this request.
    int id = ++lastEffectId_;
    calls_.push_back({.kind = Kind::Effect,
                      .file = file,
                      .loop = loop,
                      .pitch = pitch,
                      .pan = pan,
                      .gain = gain,
                      .id = id});
    // Pitch, pan, gain and id are found only in calls_.
    events().emit(loop ? "sound-loop" : "sound", file);
    return id;
}

void RecordingAudio::stopEffect(int id) {
    // The id is recorded as given, without checking that such an effect was started.
    calls_.push_back({.kind = Kind::StopEffect, .id = id});
    events().emit("sound-stop", std::to_string(id));
}

void RecordingAudio::stopAllEffects() {
    calls_.push_back({.kind = Kind::StopAllEffects});
    events().emit("sound-stop-all", "");
}

void RecordingAudio::pauseAll() {
    calls_.push_back({.kind = Kind::PauseAll});
}

void RecordingAudio::resumeAll() {
    calls_.push_back({.kind = Kind::ResumeAll});
}

}  // namespace engine
