/*
 * Passes the engine's sound calls on to JavaScript, handing over a file's bytes the first time it
 * is wanted and only its name after that. Everything hangs on available_, settled once in the
 * constructor: without it, each call does nothing and effects get id 0.
 */
#include "engine/platform/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/assets/AssetLocator.h"
#include "engine/log/Log.h"

// The sound itself is JavaScript (audio.js, linked as a library): Web Audio's buffers, sources
// and decoder are JavaScript objects.
extern "C" {
int booboo_audio_init();
void booboo_audio_load(const char* name, const uint8_t* bytes, int size);
void booboo_audio_play(int id, const char* name, int loop, float rate, float pan, float gain);
void booboo_audio_stop(int id);
void booboo_audio_stop_all();
void booboo_audio_music(const char* name, int loop);
void booboo_audio_music_volume(float volume);
void booboo_audio_hidden(int hidden);
}

namespace engine::web {

WebAudio::WebAudio() {
    available_ = booboo_audio_init() != 0;
    if (!available_) warn("this browser has no Web Audio, playing silently");
}

// True means the bytes were handed over, not that they decoded; a decoding failure is reported
// separately, through booboo_web_audio_broken. A file that could not be read is not remembered, so
// the next request tries it again.
bool WebAudio::load(const std::string& file) {
    if (loaded_.count(file)) return true;
    auto bytes = assets().read(file);
    if (!bytes) return false;
    loaded_.insert(file);
    booboo_audio_load(file.c_str(), bytes->data(), static_cast<int>(bytes->size()));
    return true;
}

void WebAudio::playBackgroundMusic(const std::string& file, bool loop) {
    if (available_ && load(file)) booboo_audio_music(file.c_str(), loop);
}

void WebAudio::setBackgroundMusicVolume(float volume) {
    if (available_) booboo_audio_music_volume(std::clamp(volume, 0.0f, 1.0f));
}

int WebAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (!available_ || !load(file)) return 0;
    // Counting starts at 1, which leaves 0 to mean that nothing was started.
    int id = ++lastEffectId_;
    // Pitch is passed as the playback rate, with zero or less replaced by 1. A pan of 1.5 becomes
    // 1 and a gain of -0.2 becomes 0.
    booboo_audio_play(id, file.c_str(), loop, pitch > 0 ? pitch : 1.0f,
                      std::clamp(pan, -1.0f, 1.0f), std::clamp(gain, 0.0f, 1.0f));
    return id;
}

void WebAudio::stopEffect(int id) {
    if (available_) booboo_audio_stop(id);
}

void WebAudio::stopAllEffects() {
    if (available_) booboo_audio_stop_all();
}

void WebAudio::pauseAll() {
    if (available_) booboo_audio_hidden(1);
}

void WebAudio::resumeAll() {
    if (available_) booboo_audio_hidden(0);
}

}  // namespace engine::web

// Called from outside the C++ code by its plain C name, which the keep-alive mark stops the linker
// from dropping.
extern "C" EMSCRIPTEN_KEEPALIVE void booboo_web_audio_broken(const char* name) {
    engine::assets().reportBroken(name, "the browser cannot decode it");
}
