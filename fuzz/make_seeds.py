#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs into fuzz/seeds/<target>/. Deterministic: running it again
gives the same bytes, so the committed seeds can be checked with `git diff`."""
import pathlib
import struct

SEEDS = pathlib.Path(__file__).resolve().parent / "seeds"
FRAME_BYTES = 2 * 576  # two channels of 576 spectrum bins


def write(target, name, data):
    folder = SEEDS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(bytes(data))


def reduction_seeds():
    write("band_reduction", "zeros", [0] * FRAME_BYTES)
    write("band_reduction", "tens", [10] * FRAME_BYTES)  # every band's level is its gain
    write("band_reduction", "full_scale", [255] * FRAME_BYTES)
    write("band_reduction", "ramp", [i % 256 for i in range(FRAME_BYTES)])


def chunk(cid, body):
    pad = b"\0" if len(body) % 2 else b""
    return cid + struct.pack("<I", len(body)) + body + pad


def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt_pcm(channels, rate, bits):
    align = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits))


def fmt_extensible(channels, rate, bits):
    align = channels * bits // 8
    pcm_guid = struct.pack("<H", 1) + bytes.fromhex("000000001000800000aa00389b71")
    mask = 0x4 if channels == 1 else 0x3
    body = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, bits,
                       mask) + pcm_guid
    return chunk(b"fmt ", body)


def samples8(channels, frames):
    return bytes((128 + 16 * ((i // channels) % 8) - 64 + 8 * (i % channels)) % 256
                 for i in range(frames * channels))


def samples16(channels, frames):
    return b"".join(struct.pack("<h", (i // channels - frames // 2) * 1000 - 300 * (i % channels))
                    for i in range(frames * channels))


def wav_seeds():
    frames = 8
    write("wav_reader", "pcm8_mono.wav", riff(fmt_pcm(1, 8000, 8), chunk(b"data", samples8(1, frames))))
    write("wav_reader", "pcm8_stereo.wav",
          riff(fmt_pcm(2, 11025, 8), chunk(b"data", samples8(2, frames))))
    write("wav_reader", "pcm16_mono.wav",
          riff(fmt_pcm(1, 22050, 16), chunk(b"data", samples16(1, frames))))
    # An odd-sized chunk before the audio: its pad byte must be skipped.
    write("wav_reader", "pcm16_stereo_list.wav",
          riff(fmt_pcm(2, 44100, 16), chunk(b"LIST", b"INFOabc"), chunk(b"data", samples16(2, frames))))
    write("wav_reader", "extensible16_stereo.wav",
          riff(fmt_extensible(2, 48000, 16), chunk(b"data", samples16(2, frames))))
    # The data chunk announces more bytes than the file holds (the RIFF size agrees with the
    # file, so only the chunk's own bound catches it).
    short_data = b"data" + struct.pack("<I", 2 * frames) + samples16(1, frames)[:-4]
    write("wav_reader", "truncated_data.wav", riff(fmt_pcm(1, 8000, 16), short_data))

if __name__ == "__main__":
    reduction_seeds()
    wav_seeds()
