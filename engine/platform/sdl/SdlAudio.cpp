#include "engine/platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cmath>

#include "engine/assets/AssetLocator.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;
constexpr int kChunkSize = 1024;

// alsa-lib writes a line to standard error for every step of an open that fails, eight of them
// on a machine without a sound card; the one warning below is all a player needs. It is the
// library SDL itself uses (a second dlopen gives the same copy), quietened for the open alone.
class QuietAlsa {
  public:
    QuietAlsa() {
#if defined(__linux__)
        library_ = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library_) return;
        setHandler_ = reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&ignore);
#endif
    }
    ~QuietAlsa() {
#if defined(__linux__)
        if (setHandler_) setHandler_(nullptr);  // alsa-lib's own handler again
        if (library_) dlclose(library_);
#endif
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

  private:
    using Handler = void (*)(const char* file, int line, const char* function, int error,
                             const char* format, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}

    void* library_ = nullptr;
    SetHandler setHandler_ = nullptr;
};

bool openDevice() {
    return Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, kChunkSize) == 0;
}

bool openMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (!openDevice()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void closeMixer() {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool mixerIsOpen() {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    return Mix_QuerySpec(&frequency, &format, &channels) != 0;
}

int toMixVolume(float level) {
    return static_cast<int>(std::lround(std::clamp(level, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

// Full volume on the side the sound leans to, less on the other; centre resets the channel,
// which matters because channels are reused by later effects.
void applyPan(int channel, float pan) {
    pan = std::clamp(pan, -1.0f, 1.0f);
    auto side = [](float level) { return static_cast<Uint8>(std::lround(level * 255.0f)); };
    Uint8 left = pan > 0 ? side(1.0f - pan) : 255;
    Uint8 right = pan < 0 ? side(1.0f + pan) : 255;
    Mix_SetPanning(channel, left, right);
}

int freeChannel() {
    for (int channel = 0; channel < kChannels; ++channel) {
        if (!Mix_Playing(channel)) return channel;
    }
    return -1;
}

}  // namespace

// Where no device opens, the audio subsystem is kept until the player goes rather than quit at
// once: quitting it waits for the sound library's device watcher, which sleeps in steps of 100
// ms, and that wait came before the window's first frame on every machine without sound.
SdlAudio::SdlAudio(std::function<void()> beforeOpen) {
    // Started here, once every member it writes exists.
    opening_ = std::thread([this, beforeOpen = std::move(beforeOpen)] {
        if (beforeOpen) beforeOpen();
        {
            QuietAlsa quiet;
            outcome_.holdsSubsystem = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
            outcome_.opened = outcome_.holdsSubsystem && openDevice();
        }
        // SDL keeps its error text per thread.
        if (outcome_.opened) {
            Mix_AllocateChannels(kChannels);
        } else {
            outcome_.error = SDL_GetError();
        }
        done_.store(true, std::memory_order_release);
    });
}

SdlAudio::~SdlAudio() {
    if (opening_.joinable()) opening_.join();
    if (!outcome_.opened) {
        if (outcome_.holdsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [name, chunk] : effects_) {
        if (chunk) Mix_FreeChunk(chunk);
    }
    closeMixer();
}

bool SdlAudio::settled(bool wait) {
    if (settled_) return true;
    if (!wait && !done_.load(std::memory_order_acquire)) return false;
    opening_.join();
    settled_ = true;
    if (!outcome_.opened) {
        warn("audio device unavailable, playing silently (%s)", outcome_.error.c_str());
        return true;
    }
    open_ = true;
    idOnChannel_.assign(kChannels, 0);
    if (pendingVolume_) setBackgroundMusicVolume(*pendingVolume_);
    if (pendingMusic_) playBackgroundMusic(pendingMusic_->first, pendingMusic_->second);
    if (pendingPause_) pauseAll();
    return true;
}

bool SdlAudio::update() {
    return settled(false);
}

bool SdlAudio::waitForDevice() {
    settled(true);
    return open_;
}

void SdlAudio::playBackgroundMusic(const std::string& file, bool loop) {
    if (!settled(false)) {
        pendingMusic_.emplace(file, loop);
        return;
    }
    if (!open_) return;
    if (file != musicFile_) {
        auto path = assets().resolve(file);
        if (!path) return;
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        musicFile_ = file;
        music_ = Mix_LoadMUS(path->c_str());
        if (!music_) assets().reportBroken(file, Mix_GetError());
    }
    if (music_) Mix_PlayMusic(music_, loop ? -1 : 1);
}

void SdlAudio::setBackgroundMusicVolume(float volume) {
    if (!settled(false)) {
        pendingVolume_ = volume;
        return;
    }
    if (open_) Mix_VolumeMusic(toMixVolume(volume));
}

int SdlAudio::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan,
                         float gain) {
    if (!settled(false) || !open_) return 0;
    Mix_Chunk* chunk = effect(file);
    if (!chunk) return 0;
    // Choosing the channel ourselves lets volume and pan be set before the first sample plays.
    int channel = freeChannel();
    if (channel < 0) return 0;
    Mix_Volume(channel, toMixVolume(gain));
    applyPan(channel, pan);
    if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) return 0;
    int id = ++lastEffectId_;
    claimChannel(channel, id);
    return id;
}

void SdlAudio::stopEffect(int id) {
    int channel = channelOf(id);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelById_.erase(id);
    idOnChannel_[static_cast<size_t>(channel)] = 0;
}

void SdlAudio::stopAllEffects() {
    if (!settled(false) || !open_) return;
    Mix_HaltChannel(-1);
    channelById_.clear();
    std::fill(idOnChannel_.begin(), idOnChannel_.end(), 0);
}

void SdlAudio::pauseAll() {
    if (!settled(false)) {
        pendingPause_ = true;
        return;
    }
    if (!open_) return;
    Mix_Pause(-1);
    Mix_PauseMusic();
}

void SdlAudio::resumeAll() {
    if (!settled(false)) {
        pendingPause_ = false;
        return;
    }
    if (!open_) return;
    Mix_Resume(-1);
    Mix_ResumeMusic();
}

bool SdlAudio::isPlaying(int id) const {
    int channel = channelOf(id);
    return channel >= 0 && Mix_Playing(channel);
}

bool SdlAudio::canDecode(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    bool openedHere = false;
    if (!mixerIsOpen()) {
        // A probe must not need, or make a noise on, a real sound card.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        // A silent player keeps the subsystem on a driver without a device; the probe moves it
        // to the dummy, which that player never uses.
        if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_AudioInit("dummy");
        openedHere = openMixer();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (!openedHere) return false;
    }
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    bool decoded = chunk != nullptr;
    if (chunk) Mix_FreeChunk(chunk);
    if (openedHere) closeMixer();
    return decoded;
}

Mix_Chunk* SdlAudio::effect(const std::string& file) {
    if (auto cached = effects_.find(file); cached != effects_.end()) return cached->second;
    // A missing file is not remembered: the locator reports it once, and it may appear later.
    auto path = assets().resolve(file);
    if (!path) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path->c_str());
    if (!chunk) assets().reportBroken(file, Mix_GetError());
    effects_[file] = chunk;
    return chunk;
}

// Ids are only ever mapped to the channel they were last given, so a stale id finds nothing
// once its channel has been handed to a newer effect.
int SdlAudio::channelOf(int id) const {
    auto found = channelById_.find(id);
    if (found == channelById_.end()) return -1;
    return idOnChannel_[static_cast<size_t>(found->second)] == id ? found->second : -1;
}

void SdlAudio::claimChannel(int channel, int id) {
    int& owner = idOnChannel_[static_cast<size_t>(channel)];
    if (owner != 0) channelById_.erase(owner);
    owner = id;
    channelById_[id] = channel;
}

}  // namespace engine
