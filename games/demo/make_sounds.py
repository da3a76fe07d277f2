#!/usr/bin/python3
"""Makes every sound of the demo game: synthesised effects and loops, a small
ProTracker module written by the writer below, an Ogg Vorbis piece, and the spoken
lines (espeak-ng reads the texts that make_game.py lists in voices.json).

Needs Debian's espeak-ng and vorbis-tools (oggenc). Run from anywhere:
/usr/bin/python3 games/demo/make_sounds.py. The output in sounds/ and music/ is
committed, so the build does not need this script."""

import array
import json
import math
import os
import random
import struct
import subprocess
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
SOUNDS = os.path.join(HERE, "sounds")
MUSIC = os.path.join(HERE, "music")
RATE = 22050


def write_wav(path, samples, rate=RATE):
    """Mono 16-bit; samples are floats in -1..1."""
    data = array.array("h", (int(max(-1.0, min(1.0, s)) * 32000) for s in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


def write_ogg(path, samples, rate=RATE):
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "in.wav")
        write_wav(wav, samples, rate)
        subprocess.run(["oggenc", "-Q", "-q", "0", "-o", path, wav], check=True)


def envelope(n, attack, release):
    for i in range(n):
        a = min(1.0, i / max(1, attack))
        r = min(1.0, (n - i) / max(1, release))
        yield a * r


def noise(rnd, n):
    return [rnd.uniform(-1, 1) for _ in range(n)]


def lowpass(samples, amount):
    out, y = [], 0.0
    for s in samples:
        y += amount * (s - y)
        out.append(y)
    return out


def tone(freq, seconds, shape=math.sin, volume=0.6, attack=0.005, release=0.05):
    n = int(RATE * seconds)
    env = list(envelope(n, int(attack * RATE), int(release * RATE)))
    return [volume * env[i] * shape(2 * math.pi * freq * i / RATE) for i in range(n)]


def sweep(f0, f1, seconds, volume=0.5):
    n = int(RATE * seconds)
    phase, out = 0.0, []
    for i, e in enumerate(envelope(n, 100, n // 3)):
        phase += 2 * math.pi * (f0 + (f1 - f0) * i / n) / RATE
        out.append(volume * e * math.sin(phase))
    return out


def effects():
    rnd = random.Random(11)
    step = lowpass(noise(rnd, int(RATE * 0.09)), 0.25)
    write_wav(os.path.join(SOUNDS, "step.wav"), [s * e for s, e in zip(step, envelope(len(step), 20, 1500))])
    creak = []
    for i in range(int(RATE * 0.5)):
        f = 180 + 60 * math.sin(i / 900)
        creak.append(0.4 * math.copysign(1, math.sin(2 * math.pi * f * i / RATE)) * (1 - i / (RATE * 0.5)))
    write_wav(os.path.join(SOUNDS, "creak.wav"), lowpass(creak, 0.3))
    write_wav(os.path.join(SOUNDS, "unlock.wav"), tone(1400, 0.05, volume=0.5) + [0.0] * 1500 + tone(900, 0.08))
    door = lowpass(noise(rnd, int(RATE * 0.35)), 0.08)
    write_wav(os.path.join(SOUNDS, "door.wav"), [3 * s * e for s, e in zip(door, envelope(len(door), 50, 4000))])
    splash = lowpass(noise(rnd, int(RATE * 0.6)), 0.4)
    write_wav(os.path.join(SOUNDS, "splash.wav"), [s * e for s, e in zip(splash, envelope(len(splash), 30, 9000))])
    write_wav(os.path.join(SOUNDS, "chest.wav"), sweep(120, 60, 0.4, 0.7))
    write_wav(os.path.join(SOUNDS, "coin.wav"), tone(2100, 0.12, volume=0.4) + tone(2800, 0.25, volume=0.4))
    write_wav(os.path.join(SOUNDS, "pickup.wav"), sweep(400, 900, 0.15))
    write_wav(os.path.join(SOUNDS, "gull.wav"), sweep(1500, 900, 0.25, 0.3) + sweep(1600, 1000, 0.3, 0.3))
    thunder = lowpass(noise(rnd, int(RATE * 1.6)), 0.03)
    write_wav(os.path.join(SOUNDS, "thunder.wav"), [5 * s * e for s, e in zip(thunder, envelope(len(thunder), 300,
                                                                                                 20000))])
    waves = []
    raw = lowpass(noise(rnd, RATE * 4), 0.05)
    for i, s in enumerate(raw):
        waves.append(3 * s * (0.55 + 0.45 * math.sin(2 * math.pi * i / (RATE * 4))))
    write_ogg(os.path.join(SOUNDS, "waves.ogg"), waves)
    rain = lowpass(noise(rnd, RATE * 3), 0.6)
    write_ogg(os.path.join(SOUNDS, "rain.ogg"), [0.5 * s for s in rain])


# ---------------------------------------------------------------- ProTracker module

PERIODS = {  # octaves 1..3 of the ProTracker period table
    "C-1": 856, "D-1": 762, "E-1": 678, "F-1": 640, "G-1": 570, "A-1": 508, "B-1": 453,
    "C-2": 428, "D-2": 381, "E-2": 339, "F-2": 320, "G-2": 285, "A-2": 254, "B-2": 226,
    "C-3": 214, "D-3": 190, "E-3": 170, "F-3": 160, "G-3": 143, "A-3": 127, "B-3": 113,
}


def mod_cell(note, sample, effect=0, param=0):
    period = PERIODS[note] if note else 0
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, param])


def write_mod(path, title, samples, patterns, order):
    """samples: list of (name, signed 8-bit bytes, volume, loop start, loop length) in
    bytes; patterns: lists of 64 rows of 4 cells (note, sample) or None."""
    out = bytearray(title.encode("ascii")[:20].ljust(20, b"\0"))
    for i in range(31):
        if i < len(samples):
            name, data, volume, loop_start, loop_length = samples[i]
            out += name.encode("ascii")[:22].ljust(22, b"\0")
            out += struct.pack(">HBBHH", len(data) // 2, 0, volume, loop_start // 2, max(1, loop_length // 2))
        else:
            out += bytes(22) + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    out += bytes([len(order), 127]) + bytes(order).ljust(128, b"\0") + b"M.K."
    for pattern in patterns:
        for row in pattern:
            for cell in row:
                out += mod_cell(*cell) if cell else bytes(4)
    for _, data, _, _, _ in samples:
        out += data
    with open(path, "wb") as f:
        f.write(out)


def sample_bytes(fn, length):
    return bytes(int(max(-127, min(127, fn(i) * 110))) & 0xFF for i in range(length))


def beach_module():
    # One period of each waveform; the module loops them. 32 bytes at C-2 sound near 261 Hz.
    pluck = sample_bytes(lambda i: math.sin(2 * math.pi * i / 32) * 0.8 + 0.2 * math.sin(6 * math.pi * i / 32), 32)
    bass = sample_bytes(lambda i: 1.0 if i < 16 else -1.0, 32)
    rnd = random.Random(5)
    shaker = sample_bytes(lambda i: rnd.uniform(-0.5, 0.5) * (1 - i / 800), 800)
    samples = [("pluck", pluck, 40, 0, 32), ("bass", bass, 36, 0, 32), ("shaker", shaker, 24, 0, 2)]
    melody_a = ["E-3", None, "G-3", None, "A-3", None, "G-3", "E-3", "D-3", None, "C-3", None, "D-3", None, "E-3",
                None] * 2 + ["G-3", None, "A-3", None, "B-3", None, "A-3", "G-3", "E-3", None, "D-3", None, "C-3",
                             None, None, None] * 2
    melody_b = ["C-3", None, "E-3", None, "G-3", None, "E-3", None, "F-3", None, "A-3", None, "G-3", None, "E-3",
                None] * 2 + ["D-3", None, "F-3", None, "E-3", None, "D-3", None, "C-3", None, None, None, "G-2",
                             None, None, None] * 2
    bass_line = ["C-1", None, None, None, "G-1", None, None, None, "A-1", None, None, None, "F-1", None, None,
                 None] * 4

    def pattern(melody):
        rows = []
        for r in range(64):
            rows.append([(melody[r], 1) if melody[r] else None, (bass_line[r], 2) if bass_line[r] else None,
                         ("C-3", 3) if r % 4 == 2 else None, None])
        rows[0][3] = (None, 0, 0xF, 5)  # speed 5 ticks a row
        return rows

    write_mod(os.path.join(MUSIC, "beach.mod"), "tessaly beach", samples, [pattern(melody_a), pattern(melody_b)],
              [0, 0, 1, 0])


def hut_piece():
    chords = [(220.0, 261.6, 329.6), (174.6, 220.0, 261.6), (196.0, 246.9, 293.7), (164.8, 207.7, 246.9)]
    out = []
    for chord in chords * 2:
        n = int(RATE * 2.0)
        env = list(envelope(n, 2000, 6000))
        for i in range(n):
            t = i / RATE
            s = sum(math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t) for f in chord)
            out.append(0.12 * env[i] * s)
    write_ogg(os.path.join(MUSIC, "hut.ogg"), out)


# ---------------------------------------------------------------- voices

def voices():
    with open(os.path.join(HERE, "voices.json"), encoding="utf-8") as f:
        lines = json.load(f)
    for line in lines:
        with tempfile.TemporaryDirectory() as tmp:
            wav = os.path.join(tmp, "voice.wav")
            subprocess.run(["espeak-ng", "-v", line["voice"], "-p", str(line["pitch"]), "-s", str(line["speed"]),
                            "-w", wav, line["text"]], check=True)
            subprocess.run(["oggenc", "-Q", "-q", "0", "--resample", "16000", "-o",
                            os.path.join(SOUNDS, line["file"]), wav], check=True)


def main():
    for folder in (SOUNDS, MUSIC):
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            os.remove(os.path.join(folder, old))
    effects()
    beach_module()
    hut_piece()
    voices()


if __name__ == "__main__":
    main()
