#!/usr/bin/env python3
"""Makes the sound files of the vishost tests under Wine (sound_files_test.cpp), with the tools
users make them with: sox, ffmpeg and espeak-ng, through pipes as well as into files, in every
sample format and layout vishost plays, cut off or mislabelled as files in the wild are, and in
the formats it refuses. Each file's name says what it is; some are Cyrillic, as is the folder's,
whose name also has spaces.

Every playable file holds a tone at the frequency of one FFT bin of the player's 512-point
transform (bin k is k * rate / 512 Hz), at -12 dBFS, in channels 0 and 1 (for 5.1: front left
and right). The other channels of a 5.1 file carry a tone of another bin, which lights another
band if a wrong channel is played. The test names the band each bin lights.

    make_sound_files.py FOLDER

Each command is printed as it runs; any that fails ends the script with a non-zero exit.
"""
import os
import shlex
import shutil
import struct
import subprocess
import sys

SECONDS = 0.5  # each tone; vishost plays in real time
LEVEL = 0.25  # -12 dBFS: the player's spectrum is held at 255 on the tone's bin
LONG_BYTES = 700 << 20  # the long file: 69 minutes of 44.1 kHz 16-bit stereo
LONG_TONE_SECONDS = 3
SHORT_SECONDS = 10

# The canonical 44-byte header of 16-bit PCM: where its sizes and byte rate sit.
RIFF_SIZE_AT = 4
BYTE_RATE_AT = 28
DATA_SIZE_AT = 40
CANONICAL_HEADER = 44


def hz(fft_bin, rate):
    """The frequency of FFT bin `fft_bin` of a 512-point transform at `rate`: exact in decimal,
    since 512 is a power of two."""
    return fft_bin * rate / 512


def sox_tone(rate, channels, fft_bin, encoding, seconds=SECONDS):
    """sox's options for a file of `encoding` and the effects that make the tone."""
    return (f"-r {rate} -c {channels} {encoding} {{out}} "
            f"synth {seconds} sine {hz(fft_bin, rate)} vol {LEVEL}")


def aevalsrc(rate, channels, layout=""):
    """ffmpeg's expression source: `channels` lists each channel's FFT bin."""
    sines = "|".join(f"{LEVEL}*sin(2*PI*{hz(b, rate)}*t)" for b in channels)
    return f"-f lavfi -i 'aevalsrc={sines}:s={rate}:d={SECONDS}{layout}'"


SOX = "sox -V1 -D -n"  # quiet, no dither: the tone as computed
FFMPEG = "ffmpeg -loglevel error -y"

# (file name, shell command with {out} for the file's quoted path). The bins: 6 lights band 5,
# 19 band 8, 39 band 10, 78 band 12, 137 band 15 (the test says why).
PLAYABLE = [
    # Through a pipe: the writer cannot go back to fill in the sizes (sox and espeak-ng leave
    # 0x7FFFF000, ffmpeg 0xFFFFFFFF).
    ("sox через трубу.wav",
     f"{SOX} -r 44100 -c 2 -b 16 -t wav - synth {SECONDS} sine {hz(6, 44100)} vol {LEVEL}"
     " | cat > {out}"),
    # sox rounds its placeholder down to whole frames: 0x7FFFEFFC for these 6-byte frames.
    ("sox 24 бита через трубу.wav",
     f"{SOX} -r 48000 -c 2 -b 24 -t wav - synth {SECONDS} sine {hz(19, 48000)} vol {LEVEL}"
     " | cat > {out}"),
    ("ffmpeg pipe.wav",
     f"{FFMPEG} {aevalsrc(44100, [39, 39])} -c:a pcm_s16le -f wav pipe:1 | cat > {{out}}"),
    # espeak-ng's own header and a moment of silence (it says nothing), then a tone.
    ("espeak-ng через трубу.wav",
     f"{{ espeak-ng --stdout ''; {SOX} -t raw -r 22050 -c 1 -b 16 -e signed-integer - "
     f"synth {SECONDS} sine {hz(137, 22050)} vol {LEVEL}; }} | cat > {{out}}"),
    ("24 бита.wav", f"{SOX} {sox_tone(44100, 2, 39, '-b 24')}"),
    ("ffmpeg 24-bit 96 kHz.wav", f"{FFMPEG} {aevalsrc(96000, [78, 78])} -c:a pcm_s24le {{out}}"),
    ("32-bit integer.wav", f"{SOX} {sox_tone(48000, 2, 137, '-e signed-integer -b 32')}"),
    ("float 32.wav", f"{SOX} {sox_tone(44100, 2, 6, '-e floating-point -b 32')}"),
    ("float 64.wav", f"{FFMPEG} {aevalsrc(48000, [78, 78])} -c:a pcm_f64le {{out}}"),
    # 5.1, WAVE_FORMAT_EXTENSIBLE: front left, front right, centre, LFE, back left, back right.
    ("5.1 extensible.wav",
     f"{FFMPEG} {aevalsrc(48000, [39, 39, 137, 137, 137, 137], ':c=5.1')} -c:a pcm_s16le {{out}}"),
    ("5.1 24 бита (sox).wav",
     f"{SOX} -r 44100 -c 6 -b 24 {{out}} synth {SECONDS} sine {hz(6, 44100)} sine {hz(6, 44100)}"
     + "".join(f" sine {hz(78, 44100)}" for _ in range(4)) + f" vol {LEVEL}"),
    ("8 бит.wav", f"{SOX} {sox_tone(22050, 2, 19, '-b 8')}"),
    ("моно 8 кГц.wav", f"{SOX} {sox_tone(8000, 1, 39, '-b 16')}"),
    ("192 kHz.wav", f"{SOX} {sox_tone(192000, 2, 6, '-b 24')}"),
    # 88200 bytes of data announced, 1001 of them cut off.
    ("обрезанный.wav", f"{SOX} {sox_tone(44100, 2, 39, '-b 16')} && truncate -s -1001 {{out}}"),
]

# Files the tools make that are then edited as files in the wild are: (name, command, edit).
EDITED = [
    # Three bytes more than whole frames, and a data size that counts them: 88203.
    ("partial last frame.wav", f"{SOX} {sox_tone(44100, 2, 78, '-b 16')}", "partial"),
    # A byte rate of 176401 where 44100 Hz x 4 bytes is 176400.
    ("byte rate off by one.wav", f"{SOX} {sox_tone(44100, 2, 137, '-b 16')}", "byte rate"),
]

# The formats vishost refuses, each with bin 39; and each converted as vishost's message says
# (`sox in.wav -b 16 out.wav`), which must play.
UNPLAYABLE = [
    ("a-law.wav", f"{SOX} {sox_tone(44100, 2, 39, '-e a-law')}"),
    ("u-law.wav", f"{FFMPEG} {aevalsrc(44100, [39, 39])} -c:a pcm_mulaw {{out}}"),
    ("ms adpcm.wav", f"{SOX} {sox_tone(44100, 2, 39, '-e ms-adpcm')}"),
    ("ima adpcm.wav", f"{FFMPEG} {aevalsrc(44100, [39, 39])} -c:a adpcm_ima_wav {{out}}"),
    ("rf64.wav", f"{FFMPEG} {aevalsrc(44100, [39, 39])} -rf64 always -c:a pcm_s16le {{out}}"),
]


def converted_name(name):
    return name[: -len(".wav")] + ", converted.wav"


# The long file and its short twin, both 44.1 kHz 16-bit stereo with bin 39. The long one is a
# sparse file of LONG_BYTES: sox's header and LONG_TONE_SECONDS of tone, its sizes set to the
# whole file, then silence that takes no disk space.
LONG = [
    ("долгий 700 МБ.wav", f"{SOX} {sox_tone(44100, 2, 39, '-b 16', LONG_TONE_SECONDS)}", "long"),
    ("короткий 10 с.wav", f"{SOX} {sox_tone(44100, 2, 39, '-b 16', SHORT_SECONDS)}", None),
]


def run(command, out):
    line = command.replace("{out}", shlex.quote(out))
    print(line, flush=True)
    subprocess.run(["bash", "-o", "pipefail", "-c", line], check=True)


def patch32(path, at, value):
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(struct.pack("<I", value))


def check_canonical(path):
    with open(path, "rb") as f:
        header = f.read(CANONICAL_HEADER)
    if header[12:16] != b"fmt " or header[36:40] != b"data":
        sys.exit(f"{path}: not the canonical 44-byte header that the edit expects")


def edit(path, how):
    check_canonical(path)
    if how == "partial":
        size = os.path.getsize(path) - CANONICAL_HEADER + 3
        with open(path, "ab") as f:
            f.write(b"\x01\x02\x03")
        patch32(path, DATA_SIZE_AT, size)
        patch32(path, RIFF_SIZE_AT, CANONICAL_HEADER - 8 + size)
        print(f"# 3 bytes appended, the data size set to {size}", flush=True)
    elif how == "byte rate":
        with open(path, "rb") as f:
            f.seek(BYTE_RATE_AT)
            (rate,) = struct.unpack("<I", f.read(4))
        patch32(path, BYTE_RATE_AT, rate + 1)
        print(f"# the byte rate set to {rate + 1}", flush=True)
    elif how == "long":
        patch32(path, DATA_SIZE_AT, LONG_BYTES - CANONICAL_HEADER)
        patch32(path, RIFF_SIZE_AT, LONG_BYTES - 8)
        print(f"# the sizes set to a file of {LONG_BYTES} bytes", flush=True)
        run(f"truncate -s {LONG_BYTES} {{out}}", path)


def main():
    folder = sys.argv[1]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)

    def at(name):
        return os.path.join(folder, name)

    for name, command in PLAYABLE + UNPLAYABLE:
        run(command, at(name))
    for name, command, how in EDITED + LONG:
        run(command, at(name))
        if how:
            edit(at(name), how)
    for name, _ in UNPLAYABLE:
        run(f"sox -V1 {shlex.quote(at(name))} -b 16 {{out}}", at(converted_name(name)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
