/*
 * Plays the engine's sounds through one browser AudioContext: the C++ methods limit the arguments
 * and read the files, and the JavaScript object behind them decodes, starts and stops. A file goes
 * over once, on its first use, and is decoded asynchronously, so effects wait in the file's
 * pending list and music in want until the buffer arrives. Effects run straight to the master
 * gain, music through a gain of its own. Module.booAudio exists only after audioInit has
 * succeeded, so available_ guards the other calls.
 */
#include "engine/platform/web/WebAudio.h"

#include <emscripten.h>

#include <algorithm>

#include "engine/assets/AssetLocator.h"
#include "engine/log/Log.h"

namespace engine::web {
namespace {

// clang-format off
// The sound state lives on the JavaScript side (Module.booAudio) because the buffers, sources and
// the decoder are JavaScript objects.
EM_JS(int, audioInit, (), {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var ctx;
    try { ctx = new Context(); } catch (e) { return 0; }
    // Below this a sample counts as silence (about -72 dB); at most this much is skipped.
    var kQuiet = 1 / 4096, kMaxSkip = 0.1;
    var a = {ctx: ctx, sounds: {}, playing: {}, want: null, music: null, hidden: false, gaps: {}};
    a.master = ctx.createGain();
    a.musicGain = ctx.createGain();
    a.musicGain.connect(a.master);
    a.master.connect(ctx.destination);

    var silentFrames = function(buffer, fromEnd) {
        var limit = Math.min(buffer.length, Math.round(kMaxSkip * buffer.sampleRate));
        var data = [];
        for (var c = 0; c < buffer.numberOfChannels; ++c) data.push(buffer.getChannelData(c));
        for (var i = 0; i < limit; ++i) {
            var at = fromEnd ? buffer.length - 1 - i : i;
            for (var c = 0; c < data.length; ++c) if (Math.abs(data[c][at]) > kQuiet) return i;
        }
        return limit;
    };
    a.decoded = function(name, buffer) {
        var lead = silentFrames(buffer, false), tail = silentFrames(buffer, true);
        // A short clip that is quiet throughout would be skipped from both ends: 2000 silent
        // frames give lead 2000 and tail 2000, which puts the end before the start. Such a clip is
        // kept whole.
        if (lead + tail >= buffer.length) lead = tail = 0;
        var s = a.sounds[name];
        s.buffer = buffer;
        s.start = lead / buffer.sampleRate;
        s.end = (buffer.length - tail) / buffer.sampleRate;
        a.gaps[name] = {leadMs: 1000 * s.start, tailMs: 1000 * tail / buffer.sampleRate};
        var pending = s.pending;
        s.pending = [];
        pending.forEach(function(p) {
            // A tap's sound that had to wait for its decoder would only confuse now.
            if (p.loop || ctx.currentTime - p.asked < 0.25) a.play(p.id, name, p.loop, p.rate, p.pan, p.gain);
        });
        a.startMusic();
    };
    a.load = function(name, bytes) {
        var s = a.sounds[name] = {pending: []};
        var failed = function() {
            s.broken = true;
            s.pending = [];
            Module.ccall('booboo_web_audio_broken', null, ['string'], [name]);
        };
        try {
            var promise = ctx.decodeAudioData(bytes.buffer, function(b) { a.decoded(name, b); }, failed);
            if (promise && promise.catch) promise.catch(function() {});
        } catch (e) { failed(); }
    };
    a.source = function(s, loop, rate) {
        // A source node can be started only once, so each play needs a new one; the decoded buffer
        // is shared.
        var src = ctx.createBufferSource();
        src.buffer = s.buffer;
        src.playbackRate.value = rate;
        if (loop) {
            src.loop = true;
            src.loopStart = s.start;
            src.loopEnd = s.end;
        }
        return src;
    };
    a.play = function(id, name, loop, rate, pan, gain) {
        var s = a.sounds[name];
        if (!s || s.broken) return;
        if (!s.buffer) {
            s.pending.push({id: id, loop: loop, rate: rate, pan: pan, gain: gain, asked: ctx.currentTime});
            return;
        }
        // A loop passes this check: started on a suspended context, it begins when the clock runs
        // again.
        if (!loop && ctx.state !== 'running') return;
        var src = a.source(s, loop, rate), level = ctx.createGain(), last = src;
        level.gain.value = gain;
        if (ctx.createStereoPanner && pan !== 0) {
            var panner = ctx.createStereoPanner();
            panner.pan.value = pan;
            src.connect(panner);
            last = panner;
        }
        last.connect(level);
        level.connect(a.master);
        // The third argument is a length, not an end: with start 0.025 and end 1.5 it is 1.475
        // seconds. A loop gets none, since it would fall silent after that time.
        if (loop) src.start(0, s.start); else src.start(0, s.start, s.end - s.start);
        a.playing[id] = src;
        src.onended = function() { if (a.playing[id] === src) delete a.playing[id]; };
    };
    a.stop = function(id) {
        var src = a.playing[id];
        if (!src) return;
        delete a.playing[id];
        try { src.stop(); } catch (e) {}
    };
    a.stopAll = function() { Object.keys(a.playing).forEach(a.stop); };
    a.startMusic = function() {
        // Runs whenever a condition may have come true: a file decoded, music requested, the
        // context's state changed. Music that is already playing is left alone.
        var want = a.want, s = want && a.sounds[want.name];
        if (a.music || !s || !s.buffer || ctx.state !== 'running') return;
        var src = a.source(s, want.loop, 1);
        src.connect(a.musicGain);
        src.start(0, s.start);
        a.music = src;
        src.onended = function() {
            if (a.music !== src) return;
            a.music = null;
            // Without this the next decoded file or state change would start the finished track
            // again.
            a.want = null;
        };
    };
    a.playMusic = function(name, loop) {
        if (a.music) {
            var old = a.music;
            // Cleared before the stop because onended comes later; it then sees another source and
            // leaves the new want alone.
            a.music = null;
            try { old.stop(); } catch (e) {}
        }
        a.want = {name: name, loop: loop};
        a.startMusic();
    };
    a.setHidden = function(hidden) {
        a.hidden = hidden;
        // Suspending stops the context's clock, so music and effects go on from the same place
        // after resume.
        var change = hidden ? ctx.suspend() : ctx.resume();
        if (change && change.catch) change.catch(function() {});
    };
    // Sound may start only in a gesture; music asked for before starts then.
    var unlock = function() {
        if (a.hidden || ctx.state === 'running') return;
        var resumed = ctx.resume();
        if (resumed && resumed.catch) resumed.catch(function() {});
    };
    ['pointerdown', 'touchend', 'mousedown', 'keydown'].forEach(function(kind) {
        window.addEventListener(kind, unlock, true);
    });
    ctx.onstatechange = function() { a.startMusic(); };
    Module.booAudio = a;
    return 1;
});

// The slice is a copy: decodeAudioData detaches the buffer it is given, which must not be the
// module's own memory.
EM_JS(void, audioLoad, (const char* name, const uint8_t* bytes, int size), {
    Module.booAudio.load(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});

EM_JS(void, audioPlay, (int id, const char* name, int loop, float rate, float pan, float gain), {
    Module.booAudio.play(id, UTF8ToString(name), !!loop, rate, pan, gain);
});

EM_JS(void, audioStop, (int id), { Module.booAudio.stop(id); });
EM_JS(void, audioStopAll, (), { Module.booAudio.stopAll(); });
EM_JS(void, audioMusic, (const char* name, int loop), {
    Module.booAudio.playMusic(UTF8ToString(name), !!loop);
});
EM_JS(void, audioMusicVolume, (float volume), { Module.booAudio.musicGain.gain.value = volume; });
EM_JS(void, audioHidden, (int hidden), { Module.booAudio.setHidden(!!hidden); });
// clang-format on

}  // namespace

WebAudio::WebAudio() {
    available_ = audioInit() != 0;
    if (!available_) warn("this browser has no Web Audio, playing silently");
}

// True means the browser has the bytes, not that they decode. A file that cannot be read is not
// remembered, so the next request tries again; one that fails to decode stays in loaded_ and is
// silent.
bool WebAudio::load(const std::string& file) {
    if (loaded_.count(file)) return true;
    auto bytes = assets().read(file);
    if (!bytes) return false;
    loaded_.insert(file);
    audioLoad(file.c_str(), bytes->data(), static_cast<int>(bytes->size()));
    return true;
}

void WebAudio::playBackgroundMusic(const std::string& file, bool loop) {
    if (available_ && load(file)) audioMusic(file.c_str(), loop);
}

// The level sits on musicGain, so it can be set before any music starts and carries over to the
// next track.
void WebAudio::setBackgroundMusicVolume(float volume) {
    if (available_) audioMusicVolume(std::clamp(volume, 0.0f, 1.0f));
}

int WebAudio::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    if (!available_ || !load(file)) return 0;
    // Ids start at 1, leaving 0 for no sound. An id is returned even when the browser side drops
    // the effect, and stopping such an id does nothing.
    int id = ++lastEffectId_;
    // A pitch of 0 or less plays at normal speed; a pan of -1.5 becomes -1 and a gain of 2 becomes
    // 1.
    audioPlay(id, file.c_str(), loop, pitch > 0 ? pitch : 1.0f, std::clamp(pan, -1.0f, 1.0f),
              std::clamp(gain, 0.0f, 1.0f));
    return id;
}

void WebAudio::stopEffect(int id) {
    if (available_) audioStop(id);
}

void WebAudio::stopAllEffects() {
    if (available_) audioStopAll();
}

void WebAudio::pauseAll() {
    if (available_) audioHidden(1);
}

void WebAudio::resumeAll() {
    if (available_) audioHidden(0);
}

}  // namespace engine::web

// The failure handler in a.load reaches this through ccall by its plain C name; KEEPALIVE holds it
// in the module, where no C++ code calls it.
extern "C" EMSCRIPTEN_KEEPALIVE void booboo_web_audio_broken(const char* name) {
    engine::assets().reportBroken(name, "the browser cannot decode it");
}
