// The browser's sound for the module (engine/platform/web/WebAudio.cpp), given to emscripten as a
// JavaScript library (--js-library): Web Audio buffers, sources and the decoder are JavaScript
// objects, so the sound's state lives here, on Module.booAudio, and the C++ side only calls these
// functions. The silence a decoder adds at the start of an MP3 (and pads at its end) is measured
// on every decoded file and skipped, so loops are seamless and taps sound at once. Sound may
// start only in a gesture: music asked for before starts then, and a one-shot effect asked for
// while sound is locked or the page is hidden is left out rather than played late.
'use strict';

mergeInto(LibraryManager.library, {
  // 1 with the sound ready, 0 in a browser without Web Audio.
  booboo_audio_init: function () {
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
      var want = a.want, s = want && a.sounds[want.name];
      if (a.music || !s || !s.buffer || ctx.state !== 'running') return;
      var src = a.source(s, want.loop, 1);
      src.connect(a.musicGain);
      src.start(0, s.start);
      a.music = src;
      src.onended = function() {
        if (a.music !== src) return;
        a.music = null;
        a.want = null;
      };
    };
    a.playMusic = function(name, loop) {
      if (a.music) {
        var old = a.music;
        a.music = null;
        try { old.stop(); } catch (e) {}
      }
      a.want = {name: name, loop: loop};
      a.startMusic();
    };
    a.setHidden = function(hidden) {
      a.hidden = hidden;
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
  },

  booboo_audio_load: function (name, bytes, size) {
    Module.booAudio.load(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
  },

  booboo_audio_play: function (id, name, loop, rate, pan, gain) {
    Module.booAudio.play(id, UTF8ToString(name), !!loop, rate, pan, gain);
  },

  booboo_audio_stop: function (id) {
    Module.booAudio.stop(id);
  },

  booboo_audio_stop_all: function () {
    Module.booAudio.stopAll();
  },

  booboo_audio_music: function (name, loop) {
    Module.booAudio.playMusic(UTF8ToString(name), !!loop);
  },

  booboo_audio_music_volume: function (volume) {
    Module.booAudio.musicGain.gain.value = volume;
  },

  booboo_audio_hidden: function (hidden) {
    Module.booAudio.setHidden(!!hidden);
  },
});
