#!/usr/bin/env python3
"""Writes the sound seeds of fuzz/corpus/sound_files: short tones in the stream formats
libsndfile writes (through ctypes) and a small ProTracker module. Run from any folder."""
import ctypes
import ctypes.util
import math
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "sound_files")
FORMATS = {  # file name: libsndfile major | minor format
    "wav16.wav": 0x010000 | 0x0002, "wav8.wav": 0x010000 | 0x0005, "ulaw.wav": 0x010000 | 0x0010,
    "adpcm.wav": 0x010000 | 0x0012, "snd.aiff": 0x020000 | 0x0002, "snd.au": 0x030000 | 0x0002,
    "snd.flac": 0x170000 | 0x0002, "snd.ogg": 0x200000 | 0x0060,
}


class SfInfo(ctypes.Structure):
    _fields_ = [("frames", ctypes.c_int64), ("samplerate", ctypes.c_int), ("channels", ctypes.c_int),
                ("format", ctypes.c_int), ("sections", ctypes.c_int), ("seekable", ctypes.c_int)]


def write_streams():
    lib = ctypes.CDLL(ctypes.util.find_library("sndfile") or "libsndfile.so.1")
    lib.sf_open.restype = ctypes.c_void_p
    lib.sf_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(SfInfo)]
    lib.sf_write_short.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_short), ctypes.c_int64]
    lib.sf_close.argtypes = [ctypes.c_void_p]
    for name, fmt in FORMATS.items():
        for channels in (1, 2):
            if channels == 2 and name not in ("wav16.wav", "snd.ogg"):
                continue
            info = SfInfo(0, 8000, channels, fmt, 0, 0)
            path = os.path.join(HERE, f"{channels}ch_{name}")
            f = lib.sf_open(path.encode(), 0x20, ctypes.byref(info))
            if not f:
                raise SystemExit(f"{path}: libsndfile cannot write this format")
            n = 400 * channels
            samples = (ctypes.c_short * n)(*[int(8000 * math.sin(i * 0.3)) for i in range(n)])
            lib.sf_write_short(f, samples, n)
            lib.sf_close(f)


def module(orders):
    out = bytearray(b"seed".ljust(20, b"\0"))
    out += b"tone".ljust(22, b"\0") + struct.pack(">HbBHH", 16, 0, 64, 0, 16)
    out += bytes(30 * 30)
    out += bytes([orders, 127]) + bytes(range(orders)).ljust(128, b"\0") + b"M.K."
    for _ in range(orders):
        for row in range(64):
            # Sample 1 (high nibble of the third byte), period 214 (0x0D6).
            out += struct.pack(">BBBB", 0x00, 0xD6, 0x10, 0) if row % 8 == 0 else bytes(4)
            out += bytes(12)
    return bytes(out) + bytes(int(40 * math.sin(i * 0.8)) & 0xFF for i in range(32))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    write_streams()
    with open(os.path.join(HERE, "tone.mod"), "wb") as f:
        f.write(module(2))
