"""Sounds of the game, synthesised with sox and encoded with lame.

Everything is rendered at 48 kHz mono so that musical note lengths are whole
numbers of samples; sox runs with -R (fixed random seeds) and -D (no dither)
so the output never changes between runs.
"""

import os
import shutil
import subprocess
import tempfile
from concurrent.futures import ThreadPoolExecutor

RATE = 48000
EIGHTH = 11250                      # samples: 128 beats per minute
BAR = 8 * EIGHTH                    # 16 bars = 30.0 s

SOX = ["sox", "-R", "-D", "-q"]
FMT = ["-r", str(RATE), "-c", "1", "-b", "16"]

# The mix, as RMS over each whole file: every effect at one loudness, the music 9 dB under them
# so the cheers come through (tests/engine/sound_levels_test.cpp holds the ranges).
EFFECT_RMS_DB = -16.0
MUSIC_RMS_DB = EFFECT_RMS_DB - 9.0


def hz(name):
    names = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
    n = names[name[0]]
    rest = name[1:]
    if rest.startswith("#"):
        n += 1
        rest = rest[1:]
    octave = int(rest)
    midi = 12 * (octave + 1) + n
    return 440.0 * 2 ** ((midi - 69) / 12.0)


def sox(*args):
    subprocess.run(SOX + [str(a) for a in args], check=True)


def rms_db(wav):
    stats = subprocess.run(["sox", wav, "-n", "stats"], check=True, capture_output=True, text=True).stderr
    for line in stats.splitlines():
        if line.startswith("RMS lev dB"):
            return float(line.split()[-1])
    raise RuntimeError("sox stats gave no RMS level for %s" % wav)


def at_rms(wav, target_db):
    """A copy of wav turned up or down to target_db RMS (the gain is the same for every sample,
    so a seamless loop stays seamless)."""
    out = wav[:-4] + "_lv.wav"
    sox(wav, out, "gain", "%.3f" % (target_db - rms_db(wav)))
    return out


def lame(wav, mp3, kbps=96):
    subprocess.run(["lame", "--quiet", "--noreplaygain", "-m", "m", "--cbr", "-b", str(kbps), "-q", "2",
                    wav, mp3], check=True)


class Notes:
    """Renders note files once each (cached by their parameters)."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.jobs = {}

    def note(self, kind, freqs, samples, gain, release=0.05):
        key = (kind, tuple(round(x, 3) for x in freqs), samples, gain, release)
        if key not in self.jobs:
            name = os.path.join(self.tmp, "n%04d.wav" % len(self.jobs))
            self.jobs[key] = name
        return self.jobs[key]

    def render(self):
        def one(item):
            (kind, freqs, samples, gain, release), name = item
            if kind == "rest":
                sox("-n", *FMT, name, "trim", "0", "%ds" % samples)
                return
            if kind == "shaker":
                sox("-n", *FMT, name, "synth", "%ds" % samples, "whitenoise", "gain", "-12", "highpass", "5000",
                    "fade", "q", "0.002", "%ds" % samples, "%ds" % (samples - 96), "gain", gain)
                return
            tones = []
            for fr in freqs:
                tones += [kind, "%.3f" % fr]
            sox("-n", *FMT, name, "synth", "%ds" % samples, *tones, "remix", "-",
                "fade", "q", "0.004", "%ds" % samples, "%.3f" % release, "gain", gain)
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            list(pool.map(one, self.jobs.items()))


# ---------------- the tune ----------------

CHORDS = {"C": ("C3", "E4", "G4", "C5"), "G": ("G2", "D4", "G4", "B4"), "Am": ("A2", "E4", "A4", "C5"),
          "F": ("F2", "F4", "A4", "C5")}
FIFTH = {"C": "G2", "G": "D3", "Am": "E3", "F": "C3"}
PROGRESSION = ["C", "G", "Am", "F", "C", "G", "F", "G", "C", "G", "Am", "F", "F", "G", "C", "G"]

PHRASE_A = [
    [("C5", 1), ("E5", 1), ("G5", 2), ("E5", 1), ("G5", 1), ("C6", 2)],
    [("B5", 2), ("G5", 2), ("D5", 2), ("G5", 2)],
    [("A5", 1), ("B5", 1), ("C6", 2), ("E5", 2), ("A5", 2)],
    [("F5", 2), ("A5", 1), ("G5", 1), ("F5", 2), ("E5", 2)],
]
PHRASE_B = [
    [("E5", 1), ("F5", 1), ("G5", 2), ("G5", 1), ("A5", 1), ("G5", 2)],
    [("D5", 1), ("E5", 1), ("F5", 2), ("F5", 1), ("G5", 1), ("F5", 2)],
    [("A5", 2), ("G5", 1), ("F5", 1), ("E5", 2), ("D5", 2)],
    [("D5", 2), ("G5", 2), ("B4", 2), ("D5", 2)],
]
PHRASE_A2 = [
    [("C5", 1), ("E5", 1), ("G5", 2), ("E5", 1), ("G5", 1), ("C6", 2)],
    [("B5", 2), ("G5", 1), ("A5", 1), ("B5", 2), ("G5", 2)],
    [("A5", 1), ("B5", 1), ("C6", 2), ("B5", 1), ("A5", 1), ("E5", 2)],
    [("F5", 2), ("A5", 1), ("G5", 1), ("F5", 2), ("C5", 2)],
]
PHRASE_C = [
    [("A5", 1), ("G5", 1), ("F5", 1), ("A5", 1), ("C6", 2), ("A5", 2)],
    [("B5", 1), ("A5", 1), ("G5", 1), ("B5", 1), ("D6", 2), ("B5", 2)],
    [("C6", 2), ("G5", 2), ("E5", 2), ("C5", 2)],
    [("D5", 2), ("G5", 2), ("B4", 2), ("D5", 1), (None, 1)],
]
MELODY = PHRASE_A + PHRASE_B + PHRASE_A2 + PHRASE_C


def voice_files(notes):
    mel, bass, chords, shaker = [], [], [], []
    for bar, chord in zip(MELODY, PROGRESSION):
        for name, n in bar:
            if name is None:
                mel.append(notes.note("rest", (), n * EIGHTH, 0))
            else:
                mel.append(notes.note("pluck", (hz(name), hz(name) * 2), n * EIGHTH, -4, 0.08))
        root = CHORDS[chord][0]
        for i, b in enumerate((root, FIFTH[chord], root, FIFTH[chord])):
            bass.append(notes.note("pluck", (hz(b), hz(b) * 2.0), 2 * EIGHTH, -6, 0.1))
        for i in range(8):
            if i % 2 == 0:
                chords.append(notes.note("rest", (), EIGHTH, 0))
            else:
                chords.append(notes.note("pluck", tuple(hz(x) for x in CHORDS[chord][1:]), EIGHTH, -14, 0.06))
            shaker.append(notes.note("shaker", (), EIGHTH // 2, -30 if i % 2 == 0 else -24))
            shaker.append(notes.note("rest", (), EIGHTH - EIGHTH // 2, 0))
    return mel, bass, chords, shaker


def concat(files, out, tmp, tag):
    # sox concatenates its inputs in order; long lists go through a few steps
    chunks = []
    for i in range(0, len(files), 200):
        c = os.path.join(tmp, "%s_%d.wav" % (tag, i))
        sox(*files[i:i + 200], c)
        chunks.append(c)
    if len(chunks) == 1:
        shutil.move(chunks[0], out)
    else:
        sox(*chunks, out)


def music(out_dir, tmp):
    notes = Notes(tmp)
    voices = voice_files(notes)
    notes.render()
    tracks = []
    for tag, files in zip(("mel", "bass", "chords", "shaker"), voices):
        t = os.path.join(tmp, tag + ".wav")
        concat(files, t, tmp, tag)
        tracks.append(t)
    mix = os.path.join(tmp, "mix.wav")
    sox("-m", "-v", "0.5", tracks[0], "-v", "0.42", tracks[1], "-v", "0.4", tracks[2], "-v", "0.35", tracks[3],
        mix)
    # two loops back to back, a little room sound, then keep the second loop:
    # its start already holds the echo of the end, so the loop point is seamless
    two = os.path.join(tmp, "two.wav")
    sox(mix, mix, two, "gain", "-n", "-8", "reverb", "25", "50", "60", "gain", "-n", "-1.5")
    loop = os.path.join(tmp, "loop.wav")
    sox(two, loop, "trim", "%ds" % (16 * BAR), "%ds" % (16 * BAR))
    lame(at_rms(loop, MUSIC_RMS_DB), os.path.join(out_dir, "MUSIC.mp3"), 96)


def tap(out_dir, tmp):
    w = os.path.join(tmp, "tap.wav")
    sox("-n", *FMT, w, "synth", "0.09", "sine", "520-1250", "fade", "q", "0.002", "0.09", "0.07",
        "gain", "-n", "-4")
    lame(at_rms(w, EFFECT_RMS_DB), os.path.join(out_dir, "tap button.mp3"), 96)


def shower(out_dir, tmp):
    total, xf = 2.1, 0.5
    noise = os.path.join(tmp, "noise.wav")
    sox("-n", *FMT, noise, "synth", "%.2f" % total, "pinknoise", "lowpass", "4200", "highpass", "250",
        "tremolo", "9", "12", "gain", "-n", "-6")
    body = os.path.join(tmp, "sh_body.wav")
    sox(noise, body, "trim", "%.2f" % xf, "fade", "q", "0", "%.2f" % (total - xf), "%.2f" % xf)
    head = os.path.join(tmp, "sh_head.wav")
    sox(noise, head, "trim", "0", "%.2f" % xf, "fade", "q", "%.2f" % xf, "pad", "%.2f" % (total - 2 * xf))
    loop = os.path.join(tmp, "sh_loop.wav")
    sox("-m", "-v", "1", body, "-v", "1", head, loop)
    lame(at_rms(loop, EFFECT_RMS_DB), os.path.join(out_dir, "shower.mp3"), 96)


def chime(out_dir, tmp, notes_, step, name, length, kind="sine", gain=-3):
    parts = []
    for i, (nm, dur) in enumerate(notes_):
        p = os.path.join(tmp, "%s_%d.wav" % (name.replace(" ", "_"), i))
        fr = hz(nm)
        sox("-n", *FMT, p, "synth", "%.3f" % dur, kind, "%.3f" % fr, kind, "%.3f" % (fr * 2.01), "remix", "-",
            "gain", "-6",
            "fade", "q", "0.003", "%.3f" % dur, "%.3f" % (dur * 0.85), "pad", "%.3f" % (i * step),
            "%.3f" % max(0.0, length - i * step - dur))
        parts.append(p)
    mix = os.path.join(tmp, name.replace(" ", "_") + "_mix.wav")
    args = []
    for p in parts:
        args += ["-v", "0.5", p]
    sox("-m", *args, mix, "gain", "-n", "-8", "reverb", "30", "50", "80", "trim", "0", "%.3f" % length, "fade", "q", "0",
        "%.3f" % length, "0.08", "gain", "-n", str(gain))
    lame(at_rms(mix, EFFECT_RMS_DB), os.path.join(out_dir, name), 128)


def build(out_dir):
    tmp = tempfile.mkdtemp(prefix="boo_snd_")
    try:
        music(out_dir, tmp)
        tap(out_dir, tmp)
        shower(out_dir, tmp)
        chime(out_dir, tmp, [("E6", 0.25), ("G6", 0.25), ("C7", 0.3), ("E7", 0.3)], 0.06, "particle 1.mp3", 0.6)
        chime(out_dir, tmp, [("C5", 0.18), ("E5", 0.18), ("G5", 0.18), ("C6", 0.9), ("E6", 0.9), ("G5", 0.9)],
              0.15, "View Complete Particle.mp3", 1.5, kind="triangle", gain=-3)
    finally:
        shutil.rmtree(tmp)
    print("sounds: 5")
