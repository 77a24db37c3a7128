// The module's sound library (engine/platform/web/audio.js) read as emscripten reads it, against a
// recording stand-in for Web Audio: the file parses as strict JavaScript (as page.js must too), and
// each promise the sound makes holds where no browser timing blurs it. The live tests hear the
// same code in the three browsers. Run once: the file is the same whichever engine loads it.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { REPO, check } from './lib.mjs';

const AUDIO_JS = path.join(REPO, 'engine/platform/web/audio.js');
const PAGE_JS = path.join(REPO, 'web/page.js');

// Web Audio as far as the library uses it, keeping what was made, started and stopped.
class StandInContext {
  constructor() {
    this.state = 'suspended';
    this.currentTime = 0;
    this.destination = { kind: 'destination' };
    this.started = [];
    this.decodes = [];
  }
  node(kind) {
    return { kind, connectedTo: [], connect(to) { this.connectedTo.push(to); return to; } };
  }
  createGain() { return Object.assign(this.node('gain'), { gain: { value: 1 } }); }
  createStereoPanner() { return Object.assign(this.node('panner'), { pan: { value: 0 } }); }
  createBufferSource() {
    const context = this;
    return Object.assign(this.node('source'), {
      playbackRate: { value: 1 },
      start(...at) { context.started.push({ source: this, at }); },
      stop() { this.stopped = true; },
    });
  }
  decodeAudioData(bytes, ok, fail) {
    this.decodes.push({ bytes, ok, fail });
    return Promise.resolve();
  }
  setState(state) {
    this.state = state;
    if (this.onstatechange) this.onstatechange();
    return Promise.resolve();
  }
  resume() { return this.setState('running'); }
  suspend() { return this.setState('suspended'); }
}

// A decoded sound of `frames` samples at 1000 Hz: silent for `lead` at the start and `tail` at
// the end, sound between.
function buffer(frames, lead, tail) {
  const samples = new Float32Array(frames).map((_, i) => (i >= lead && i < frames - tail ? 0.5 : 0));
  return { length: frames, sampleRate: 1000, numberOfChannels: 1, getChannelData: () => samples };
}

// The library loaded as emscripten's compiler loads it, in a page with or without Web Audio.
function load({ webAudio = true } = {}) {
  const listeners = {};
  const broken = [];
  const window = { addEventListener: (kind, listener) => { listeners[kind] = listener; } };
  if (webAudio) window.AudioContext = StandInContext;
  const page = {
    window, Math, Object, Float32Array,
    Module: { ccall: (name, result, types, args) => broken.push([name, ...args]) },
    // The C side's strings and bytes, handed over as they are.
    UTF8ToString: (text) => text,
    HEAPU8: new Uint8Array(64),
    LibraryManager: { library: {} },
    mergeInto: (library, functions) => Object.assign(library, functions),
  };
  vm.runInNewContext(fs.readFileSync(AUDIO_JS, 'utf8'), page, { filename: AUDIO_JS });
  const lib = page.LibraryManager.library;
  const ready = lib.booboo_audio_init();
  const audio = page.Module.booAudio;
  return { lib, ready, audio, context: audio && audio.ctx, listeners, broken };
}

// A file handed over and decoded, `after` seconds later.
function decoded(s, name, sound, after = 0) {
  s.lib.booboo_audio_load(name, 0, 8);
  s.context.currentTime += after;
  s.context.decodes[s.context.decodes.length - 1].ok(sound);
}

const CASES = [
  ['parses as strict JavaScript, as page.js does', () => {
    for (const file of [AUDIO_JS, PAGE_JS]) {
      check(fs.readFileSync(file, 'utf8').includes("'use strict';"), `${path.basename(file)} is not strict`);
      execFileSync(process.execPath, ['--check', file], { stdio: 'pipe' });
    }
  }],
  ['a browser without Web Audio plays silently', () => {
    check(load({ webAudio: false }).ready === 0, 'a page without Web Audio said it had sound');
  }],
  ['the silence the decoder adds is skipped, in loops and taps alike', () => {
    const s = load();
    s.listeners.pointerdown();
    decoded(s, 'tap.mp3', buffer(1000, 40, 25));
    s.lib.booboo_audio_play(1, 'tap.mp3', 0, 1, 0, 1);
    s.lib.booboo_audio_play(2, 'tap.mp3', 1, 1, 0, 1);
    const [tap, loop] = s.context.started;
    check(tap.at[1] === 0.04 && Math.abs(tap.at[2] - 0.935) < 1e-9, `the tap plays ${tap.at}, not from 0.04 s for 0.935 s`);
    check(loop.source.loopStart === 0.04 && loop.source.loopEnd === 0.975, `the loop runs ${loop.source.loopStart}-${loop.source.loopEnd} s`);
    const gaps = s.audio.gaps['tap.mp3'];
    check(gaps.leadMs === 40 && gaps.tailMs === 25, `the gaps read ${JSON.stringify(gaps)}`);
    // a short file silent throughout: nothing is skipped rather than all of it
    decoded(s, 'hush.mp3', buffer(150, 150, 150));
    check(s.audio.sounds['hush.mp3'].start === 0 && s.audio.sounds['hush.mp3'].end === 0.15, 'a silent file was cut away');
  }],
  ['before the first gesture taps are left out and music waits for it', () => {
    const s = load();
    decoded(s, 'music.mp3', buffer(2000, 0, 0));
    decoded(s, 'tap.mp3', buffer(100, 0, 0));
    s.lib.booboo_audio_music('music.mp3', 1);
    s.lib.booboo_audio_play(1, 'tap.mp3', 0, 1, 0, 1);
    check(s.context.started.length === 0, 'sound started before any gesture');
    s.listeners.keydown();
    check(s.context.started.length === 1 && s.audio.music === s.context.started[0].source, 'the gesture did not start the music alone');
    s.lib.booboo_audio_music_volume(0.25);
    check(s.audio.musicGain.gain.value === 0.25, 'the music level did not follow');
  }],
  ['a sound asked for while it decodes plays if it is still timely', () => {
    const s = load();
    s.listeners.pointerdown();
    s.lib.booboo_audio_load('late.mp3', 0, 8);
    s.lib.booboo_audio_play(1, 'late.mp3', 0, 1, 0, 1);
    s.lib.booboo_audio_play(2, 'late.mp3', 1, 1, 0.5, 1);
    s.context.currentTime = 0.3;
    s.context.decodes[0].ok(buffer(100, 0, 0));
    // the tap is 0.3 s late and dropped; the loop still starts, panned
    check(s.context.started.length === 1 && s.context.started[0].source.loop, 'a late tap played, or the loop did not');
    check(s.context.started[0].source.connectedTo[0].kind === 'panner', 'the loop was not panned');
    s.lib.booboo_audio_stop(2);
    check(s.context.started[0].source.stopped && !s.audio.playing[2], 'the loop did not stop');
  }],
  ['a file the browser cannot decode is reported once and stays silent', () => {
    const s = load();
    s.listeners.pointerdown();
    s.lib.booboo_audio_load('bad.mp3', 0, 8);
    s.lib.booboo_audio_play(1, 'bad.mp3', 1, 1, 0, 1);
    s.context.decodes[0].fail();
    s.lib.booboo_audio_play(2, 'bad.mp3', 1, 1, 0, 1);
    check(JSON.stringify(s.broken) === '[["booboo_web_audio_broken","bad.mp3"]]', `reported ${JSON.stringify(s.broken)}`);
    check(s.context.started.length === 0, 'a broken file played');
  }],
  ['a hidden page is silent and a gesture does not wake it', () => {
    const s = load();
    s.listeners.pointerdown();
    s.lib.booboo_audio_hidden(1);
    s.listeners.pointerdown();
    check(s.context.state === 'suspended', 'a gesture woke the sound of a hidden page');
    s.lib.booboo_audio_hidden(0);
    check(s.context.state === 'running', 'the sound did not come back with the page');
  }],
];

export async function tests() {
  return CASES.map(([what, run]) => ({ name: `audio library: ${what}`, engines: ['chromium'], parallel: true, run }));
}
