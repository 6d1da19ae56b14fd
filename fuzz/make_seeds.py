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


def fmt_pcm(channels, rate, bits, tag=1):
    align = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits))


def fmt_extensible(channels, rate, bits, sub_format=1):
    align = channels * bits // 8
    guid = struct.pack("<H", sub_format) + bytes.fromhex("000000001000800000aa00389b71")
    mask = {1: 0x4, 2: 0x3, 6: 0x3F}[channels]
    body = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * align, align, bits, 22, bits,
                       mask) + guid
    return chunk(b"fmt ", body)


def with_sizes(wav, riff_size, data_size):
    """The file with its RIFF and data sizes replaced, as a writer to a pipe leaves them."""
    data_at = wav.index(b"data") + 4
    wav = wav[:4] + struct.pack("<I", riff_size) + wav[8:]
    return wav[:data_at] + struct.pack("<I", data_size) + wav[data_at + 4:]


def samples8(channels, frames):
    return bytes((128 + 16 * ((i // channels) % 8) - 64 + 8 * (i % channels)) % 256
                 for i in range(frames * channels))


def samples16(channels, frames):
    return b"".join(struct.pack("<h", (i // channels - frames // 2) * 1000 - 300 * (i % channels))
                    for i in range(frames * channels))


def samples24(channels, frames):
    return b"".join(struct.pack("<i", ((i // channels - frames // 2) * 300000 - 7 * (i % channels))
                                << 8)[1:] for i in range(frames * channels))


def samples_float(channels, frames, fmt):
    return b"".join(struct.pack(fmt, (i // channels - frames // 2) / frames * (1 + i % channels))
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
    write("wav_reader", "pcm24_stereo.wav",
          riff(fmt_pcm(2, 44100, 24), chunk(b"data", samples24(2, frames))))
    write("wav_reader", "pcm32_mono.wav",
          riff(fmt_pcm(1, 48000, 32), chunk(b"data", samples24(1, frames) * 2)))
    fact = chunk(b"fact", struct.pack("<I", frames))
    write("wav_reader", "float32_stereo.wav",
          riff(fmt_pcm(2, 44100, 32, tag=3), fact, chunk(b"data", samples_float(2, frames, "<f"))))
    write("wav_reader", "float64_mono.wav",
          riff(fmt_pcm(1, 96000, 64, tag=3), fact, chunk(b"data", samples_float(1, frames, "<d"))))
    write("wav_reader", "extensible_float_5_1.wav",
          riff(fmt_extensible(6, 48000, 32, sub_format=3), chunk(b"data", samples_float(6, frames, "<f"))))
    # Written to a pipe: ffmpeg leaves 0xFFFFFFFF (after a LIST chunk), sox 0x7FFFF000.
    piped = riff(fmt_pcm(2, 44100, 16), chunk(b"LIST", b"INFOISFT\x0e\0\0\0Lavf59.27.100\0"),
                 chunk(b"data", samples16(2, frames)))
    write("wav_reader", "pipe_ffmpeg.wav", with_sizes(piped, 0xFFFFFFFF, 0xFFFFFFFF))
    plain = riff(fmt_pcm(1, 22050, 16), chunk(b"data", samples16(1, frames)))
    write("wav_reader", "pipe_sox.wav", with_sizes(plain, 0x7FFFF024, 0x7FFFF000))
    # Not played: A-law, and the 64-bit RF64 header.
    write("wav_reader", "alaw.wav", riff(fmt_pcm(1, 8000, 8, tag=6), chunk(b"data", bytes(frames))))
    write("wav_reader", "rf64.wav", b"RF64" + with_sizes(plain, 0xFFFFFFFF, 0xFFFFFFFF)[4:])

def profile_seeds():
    """Two bytes that choose the edit and its key, then a profile file."""
    files = {
        "player_crlf": b"[Winamp]\r\nutf8=1\r\nskin=Big Bento\r\n; chosen by hand\r\n"
                       b"visplugin_name=vis_milk2.dll\r\nDisVis = 1\r\n\r\n[in_mp3]\r\n"
                       b"visplugin_name=other\r\nmax_bufsize_k=128",
        "cr_only": b"[Winamp]\rskin=Bento\rdisvis=1\r[in_mp3]\rx=1",
        "mixed_ends": b"[W]\n\r\r\nk=1\r\r\nj\n[X]\n",
        "last_bracket": b"[Winamp]x]\r\ndisvis=1\r\n[Winamp] ; main\r\ndisvis=0\r\n",
        "nul_names": b"[Win\0amp]\r\ndisvis\0old=1\r\nk \0x=2\r\nv=ab\0cd\r\n",
        "blanks": b"\v[ Winamp ]\x1a\r\n\tdisvis\f=\v1\x1a\r\n\xa0k=1\r\n",
        "quotes": b"[W]\r\na=\"x\"\r\nb='x'\r\nc=\"x'\r\nd=\"\r\ne= \" x \" \r\n",
        "duplicates": b"k=0\r\n[W]\r\nk\r\nk=1\r\n[w]\r\nk=2\r\n[]\r\nk=3",
        "bom": b"\xef\xbb\xbf[Winamp]\r\nVISDir=D:\\\xd0\x9f\xd0\xbb\r\n",
        "integers": b"[W]\r\na=0x1F\r\nb=-12\r\nc= +7x\r\nd=0b101\r\ne=99999999999\r\n",
        "invalid_headers": b"[W]\r\n[X\r\n[Y=5\r\n[\r\n=1\r\n",
        "utf16": b"\xff\xfe[\0W\0]\0\r\0\n\0",
    }
    for i, (name, text) in enumerate(files.items()):
        write("profile_text", name, bytes([i * 37 % 256, i * 11 % 256]) + text)


if __name__ == "__main__":
    reduction_seeds()
    wav_seeds()
    profile_seeds()
