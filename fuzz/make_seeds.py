#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs into fuzz/seeds/<target>/. Deterministic: running it again
gives the same bytes, so the committed seeds can be checked with `git diff`."""
import pathlib
import re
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
        "cr_then_empty_lf_line": b"[Winamp]\rskin=Bento\n\n[in_mp3]\r\n",
    }
    for i, (name, text) in enumerate(files.items()):
        write("profile_text", name, bytes([i * 37 % 256, i * 11 % 256]) + text)


# The rows of players' layouts that the settings tests run, read from their one table.
LAYOUTS = SEEDS.parent.parent / "tests" / "support" / "player_layouts.h"
# The fuzzer's own places (player_settings_fuzz.cpp: the first of its player folders, its shell
# folders).
PLACES = {"<player>": "C:\\Program Files\\Winamp", "<root>": "C:\\",
          "<appdata>": "C:\\Users\\u\\AppData\\Roaming", "<desktop>": "C:\\Users\\u\\Desktop",
          "<base>": "C:\\S"}
# Its options byte.
NO_PATHS_INI, NO_SETTINGS_FILE, PLUGIN_FILES_THERE = 0x04, 0x08, 0x80


def c_tokens(text):
    """The tokens of C++ source: string literals as bytes, names, numbers and punctuation."""
    tokens, i = [], 0
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):
            i = text.index("\n", i)
        elif c.isspace():
            i += 1
        elif c == '"':
            value, i = bytearray(), i + 1
            while text[i] != '"':
                if text[i] != "\\":
                    value += text[i].encode("utf-8")
                    i += 1
                    continue
                e = text[i + 1]
                if e == "x":  # as many hex digits as follow, as C takes them
                    j = i + 2
                    while j < len(text) and text[j] in "0123456789abcdefABCDEF":
                        j += 1
                    value.append(int(text[i + 2:j], 16) & 0xFF)
                    i = j
                else:
                    value += {"r": b"\r", "n": b"\n", "t": b"\t", "0": b"\0"}.get(e, e.encode())
                    i += 2
            tokens.append(bytes(value))
            i += 1
        elif c.isalnum() or c == "_":
            j = i
            while j < len(text) and (text[j].isalnum() or text[j] in "_:"):
                j += 1
            tokens.append(text[i:j])
            i = j
        else:
            tokens.append(c)
            i += 1
    return tokens


def layout_rows():
    """The table's rows: each a list of its fields, string literals joined, macros expanded."""
    source = LAYOUTS.read_text(encoding="utf-8")
    macros = {}
    for name, params, body in re.findall(r"#define (QV_\w+)(\(\w+\))?((?:.*\\\n)*.*)", source):
        macros[name] = (params.strip("()") or None, c_tokens(body.replace("\\\n", " ")))
    body = source[source.index("std::vector<Layout> rows = {") + 28:]
    tokens, expanded = c_tokens(body[:body.index("\n    };")]), []
    while tokens:
        t = tokens.pop(0)
        if isinstance(t, str) and t in macros:
            param, replacement = macros[t]
            if param:
                close = tokens.index(")")
                argument, tokens = tokens[1:close], tokens[close + 1:]
                replacement = [a for r in replacement for a in (argument if r == param else [r])]
            tokens = replacement + tokens
            continue
        if isinstance(t, bytes) and expanded and isinstance(expanded[-1], bytes):
            expanded[-1] += t
        else:
            expanded.append(t)
    rows, row = [], None
    for t in expanded:
        if t == "{":
            row = [[]]
        elif t == "}":
            rows.append(row)
            row = None
        elif t == "," and row is not None:
            row.append([])
        elif row is not None:
            row[-1].append(t)
    return [[f[0] if len(f) == 1 else f for f in r] for r in rows if len(r) == 13]


def filled(text):
    for place, value in PLACES.items():
        text = text.replace(place.encode(), value.encode())
    return text


def player_settings_seeds():
    """One seed for each row of the layouts' table: options, paths.ini's size, the two files."""
    for name, paths_ini, stored, settings, _variable, plugin_there, *_ in layout_rows():
        options = (NO_PATHS_INI if paths_ini == "nullptr" else 0) | \
                  (NO_SETTINGS_FILE if settings == "nullptr" else 0) | \
                  (PLUGIN_FILES_THERE if plugin_there == "true" else 0)
        paths_bytes = b"" if paths_ini == "nullptr" else filled(paths_ini)
        if stored == "Stored::Utf16":
            paths_bytes = b"\xff\xfe" + paths_bytes.decode("utf-8").encode("utf-16-le")
        settings_bytes = b"" if settings == "nullptr" else filled(settings)
        write("player_settings", name.decode(),
              bytes([options]) + struct.pack("<H", len(paths_bytes)) + paths_bytes + settings_bytes)


if __name__ == "__main__":
    reduction_seeds()
    wav_seeds()
    profile_seeds()
    player_settings_seeds()
