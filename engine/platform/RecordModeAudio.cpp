/*
 * Sends sound requests to two backends: lines_ first, which hands out the ids the game sees, then
 * the real device. deviceIds_ joins the two numberings. Pausing and resuming reach the device
 * alone.
 */
#include "engine/platform/RecordModeAudio.h"

namespace engine {

// The headless backend keeps every request for tests; here nothing reads them.
void RecordModeAudio::playBackgroundMusic(const std::string& file, bool loop) {
    lines_.playBackgroundMusic(file, loop);
    lines_.clearCalls();
    device_.playBackgroundMusic(file, loop);
}

void RecordModeAudio::setBackgroundMusicVolume(float volume) {
    lines_.setBackgroundMusicVolume(volume);
    lines_.clearCalls();
    device_.setBackgroundMusicVolume(volume);
}

int RecordModeAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                float gain) {
    int id = lines_.playEffect(file, loop, pitch, pan, gain);
    lines_.clearCalls();
    int deviceId = device_.playEffect(file, loop, pitch, pan, gain);
    // If lines_ gives 7 and the device 3, the caller gets 7 and stopEffect(7) stops 3. Without a
    // positive device id nothing is stored, and a later stop ends after lines_.
    if (deviceId > 0) deviceIds_[id] = deviceId;
    return id;
}

void RecordModeAudio::stopEffect(int id) {
    lines_.stopEffect(id);
    lines_.clearCalls();
    auto found = deviceIds_.find(id);
    if (found == deviceIds_.end()) return;
    device_.stopEffect(found->second);
    deviceIds_.erase(found);
}

void RecordModeAudio::stopAllEffects() {
    lines_.stopAllEffects();
    lines_.clearCalls();
    device_.stopAllEffects();
    deviceIds_.clear();
}

void RecordModeAudio::pauseAll() {
    device_.pauseAll();
}

void RecordModeAudio::resumeAll() {
    device_.resumeAll();
}

}  // namespace engine
