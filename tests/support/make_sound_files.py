#!/usr/bin/env python3
"""The one list of the sound files the tests make with the tools users make them with: sox,
ffmpeg and espeak-ng, through pipes as well as into files, in every sample format and layout the
WAV reader plays, cut off or mislabelled as files in the wild are, in the formats it refuses
(and each of those converted as its message says), and a long sparse file beside a short one.
The native tests read them through the reader (wav_files_test.cpp), the tests under Wine play
them through vishost (sound_files_test.cpp); both take the list from the table this script
writes.

Every tone file holds, from its start, a tone at the frequency of one FFT bin of the player's
512-point transform (bin k is k * rate / 512 Hz): channel 0 at -12 dBFS, channel 1 at -18 dBFS
(a mono file: channel 0's tone). Further channels (5.1) carry a tone of another bin, which would
light another band if a wrong channel were played. Under Wine the tone lights one band; natively
the reader's samples are compared with the tone as computed.

    make_sound_files.py FOLDER        make every file in FOLDER, each command written to FOLDER.log
    make_sound_files.py --table FILE  write the list as a C++ table for the tests

The files are made side by side, in a new folder that then takes FOLDER's place, and only when
FOLDER does not already hold every file of this script's list: the build of every preset asks
for them, and one copy serves them all. Any command that fails ends the script with a non-zero
exit and leaves FOLDER as it was.
"""
import concurrent.futures
import fcntl
import hashlib
import os
import shlex
import shutil
import struct
import subprocess
import sys
import threading
from dataclasses import dataclass, field

SECONDS = 0.5  # each tone; vishost plays in real time
LEVELS = (0.25, 0.125)  # channels 0 and 1: Winamp's spectrum holds the tone's bins at 255
OTHER_LEVEL = 0.25  # the tone of channels 2 and up
LONG_BYTES = 700 << 20  # the long file: 69 minutes of 44.1 kHz 16-bit stereo
CANONICAL_HEADER = 44  # the 44-byte header of PCM: its sizes and byte rate below
RIFF_SIZE_AT = 4
BYTE_RATE_AT = 28
DATA_SIZE_AT = 40

# The band that a tone at FFT bin k lights: it lands on entries 2k-1..2k+2, which the band's
# window (centre - 1 .. centre + 1) holds.
BAND_OF_BIN = {6: 5, 19: 8, 39: 10, 78: 12, 137: 15}

# The data sizes writers leave when they cannot seek back to fill them in.
SOX_PLACEHOLDER = 0x7FFFF000  # also espeak-ng's
SOX_PLACEHOLDER_6_BYTE_FRAMES = 0x7FFFEFFC  # sox rounds its placeholder down to whole frames
FFMPEG_PLACEHOLDER = 0xFFFFFFFF

SOX = "sox -V1"  # quiet
FFMPEG = "ffmpeg -loglevel error -y"
# The reader's hints name the file and the one to make of it beside it: {dir} in them is the
# folder the file is in, with its separator, as the tests open it.


def hz(fft_bin, rate):
    """The frequency of FFT bin `fft_bin` of a 512-point transform at `rate`: exact in decimal,
    since 512 is a power of two."""
    return fft_bin * rate / 512


@dataclass
class SoundFile:
    name: str  # the tests' name for it
    file: str  # its name in the folder
    command: str  # shell, {src}: the tone as 64-bit float (made first), {out}: the file
    rate: int
    channels: int
    bin: int  # the tone's FFT bin; 0: no tone of ours (speech)
    description: str = ""  # the reader's, for a file it plays
    error: str = ""  # the reader's one line, for a file it refuses
    check: str = "tone"  # natively: "tone" (the samples), "bytes" (the file's own), "opens"
    tolerance: int = 2  # in steps of 16 bits: what the file's own sample size rounds away
    other_bin: int = 0  # the tone of channels 2 and up
    warning: str = ""  # the one warning the reader gives
    placeholder: int = 0  # the data size a pipe leaves, where the tool leaves one
    frames: int = 0  # 0: the tone's
    seconds: float = SECONDS
    edit: str = ""  # what is done to the file once made, as files in the wild are edited
    data_start: int = 0  # "bytes": where the samples begin, read off the file by hand
    sample_bytes: int = 0  # "bytes": mono, so also the frame's
    group: str = "playable"  # "playable", "refused", "memory" (the long file and its twin),
    # "playlist" (two files of different rates and channel counts for a playlist)
    conversion: str = ""  # "refused": the command its message gives, {in} and {out}
    source: list = field(default_factory=list)  # filled in below: each channel's (bin, level)

    def band(self):
        return BAND_OF_BIN[self.bin] if self.bin else -1


def tone(name, file, command, rate, channels, bin, description, **more):
    return SoundFile(name, file, command, rate, channels, bin, description, **more)


CD16 = "44100 Hz, stereo, 16-bit PCM"

PLAYABLE = [
    # Through a pipe: sizes the writer cannot fill in, the data to the file's end.
    tone("SoxPipe16", "sox через трубу.wav",
         f"{SOX} {{src}} -t raw - | {SOX} -D -t raw -r 44100 -c 2 -e floating-point -b 64 - "
         "-b 16 -t wav - | cat > {out}", 44100, 2, 6, CD16, placeholder=SOX_PLACEHOLDER),
    tone("SoxPipeExtensible32", "sox 32 бита через трубу.wav",
         f"{SOX} {{src}} -t raw - | {SOX} -D -t raw -r 48000 -c 2 -e floating-point -b 64 - "
         "-e signed-integer -b 32 -t wav - | cat > {out}", 48000, 2, 137,
         "48000 Hz, stereo, 32-bit PCM", placeholder=SOX_PLACEHOLDER),
    tone("SoxPipe24", "sox 24 бита через трубу.wav",
         f"{SOX} {{src}} -t raw - | {SOX} -D -t raw -r 48000 -c 2 -e floating-point -b 64 - "
         "-b 24 -t wav - | cat > {out}", 48000, 2, 19, "48000 Hz, stereo, 24-bit PCM",
         placeholder=SOX_PLACEHOLDER_6_BYTE_FRAMES),
    tone("FfmpegPipe", "ffmpeg pipe.wav",
         f"{FFMPEG} -i {{src}} -c:a pcm_s16le -f wav pipe:1 | cat > {{out}}", 44100, 2, 39, CD16,
         placeholder=FFMPEG_PLACEHOLDER),
    # espeak-ng's own header (0x7FFFF000) and the moment of silence it says for nothing, then
    # a tone; and its speech. RIFF 0x7FFFF024, the canonical 44-byte header.
    tone("EspeakNgPipe", "espeak-ng через трубу.wav",
         f"{{ espeak-ng --stdout ''; {SOX} -D -n -t raw -r 22050 -c 1 -b 16 -e signed-integer - "
         f"synth {SECONDS} sine {hz(137, 22050)} vol {LEVELS[0]}; }} | cat > {{out}}", 22050, 1,
         137, "22050 Hz, mono, 16-bit PCM", check="bytes", data_start=44, sample_bytes=2,
         placeholder=SOX_PLACEHOLDER),
    tone("EspeakNgSpeech", "espeak-ng hello.wav", "espeak-ng --stdout hello > {out}", 22050, 1, 0,
         "22050 Hz, mono, 16-bit PCM", check="bytes", data_start=44, sample_bytes=2,
         placeholder=SOX_PLACEHOLDER),
    # sox's own synthesizer as a user types it: an extensible fmt (40) and a fact chunk (12)
    # first, RIFF 0x7FFFF048.
    tone("SoxSynthPipe", "sox synth через трубу.wav",
         f"{SOX} -n -r 48000 -t wav - synth {SECONDS} sine {hz(39, 48000)} vol {LEVELS[0]} "
         "| cat > {out}", 48000, 1, 39, "48000 Hz, mono, 32-bit PCM", check="bytes",
         data_start=80, sample_bytes=4, placeholder=SOX_PLACEHOLDER),
    tone("Sox24", "24 бита.wav", f"{SOX} -D {{src}} -b 24 {{out}}", 44100, 2, 39,
         "44100 Hz, stereo, 24-bit PCM"),
    tone("Ffmpeg24At96kHz", "ffmpeg 24-bit 96 kHz.wav", f"{FFMPEG} -i {{src}} -c:a pcm_s24le {{out}}",
         96000, 2, 78, "96000 Hz, stereo, 24-bit PCM"),
    tone("Sox32", "32-bit integer.wav", f"{SOX} -D {{src}} -e signed-integer -b 32 {{out}}", 48000,
         2, 137, "48000 Hz, stereo, 32-bit PCM"),
    tone("SoxFloat32", "float 32.wav", f"{SOX} {{src}} -e floating-point -b 32 {{out}}", 44100, 2,
         6, "44100 Hz, stereo, 32-bit float", tolerance=1),
    tone("FfmpegFloat64", "float 64.wav", f"{FFMPEG} -i {{src}} -c:a pcm_f64le {{out}}", 48000, 2,
         78, "48000 Hz, stereo, 64-bit float", tolerance=1),
    # 5.1, WAVE_FORMAT_EXTENSIBLE: front left, front right, centre, LFE, back left, back right.
    tone("Ffmpeg51", "5.1 extensible.wav", f"{FFMPEG} -i {{src}} -c:a pcm_s16le {{out}}", 48000, 6,
         39, "48000 Hz, 6 channels, 16-bit PCM", other_bin=137),
    tone("Sox51Float", "5.1 float (sox).wav", f"{SOX} {{src}} -e floating-point -b 32 {{out}}",
         44100, 6, 19, "44100 Hz, 6 channels, 32-bit float", tolerance=1, other_bin=78),
    tone("Sox51At24Bit", "5.1 24 бита (sox).wav", f"{SOX} -D {{src}} -b 24 {{out}}", 44100, 6, 6,
         "44100 Hz, 6 channels, 24-bit PCM", other_bin=78),
    # 8 bits: steps of 256, and sox rounds to the nearest.
    tone("Sox8", "8 бит.wav", f"{SOX} -D {{src}} -b 8 {{out}}", 22050, 2, 19,
         "22050 Hz, stereo, 8-bit PCM", tolerance=130),
    tone("SoxMono8kHz", "моно 8 кГц.wav", f"{SOX} -D {{src}} -b 16 {{out}}", 8000, 1, 39,
         "8000 Hz, mono, 16-bit PCM"),
    tone("Sox192kHz", "192 kHz.wav", f"{SOX} -D {{src}} -b 24 {{out}}", 192000, 2, 6,
         "192000 Hz, stereo, 24-bit PCM"),
    # Half a second of 44.1 kHz stereo 16-bit is 88200 bytes of data; 1001 cut off leave 87199,
    # 21799 whole frames and 3 bytes more.
    tone("SoxCutOff", "обрезанный.wav", f"{SOX} -D {{src}} -b 16 {{out}} && truncate -s -1001 {{out}}",
         44100, 2, 39, CD16, frames=21799,
         warning="cut off: the data chunk announces 88200 bytes, the file holds 87199; "
                 "playing those"),
    # Three bytes more than whole frames, and a data size that counts them (88203): the partial
    # last frame is dropped without a word.
    tone("SoxPartialLastFrame", "partial last frame.wav", f"{SOX} -D {{src}} -b 16 {{out}}", 44100,
         2, 78, CD16, edit="partial"),
    # A byte rate of 176401 where 44100 Hz x 4 bytes is 176400.
    tone("SoxByteRateOffByOne", "byte rate off by one.wav", f"{SOX} -D {{src}} -b 16 {{out}}",
         44100, 2, 137, CD16, edit="byte rate",
         warning="byte rate 176401 disagrees with 44100 Hz x 4-byte frames (176400); playing at "
                 "44100 Hz"),
]

# The long file and its short twin, both 44.1 kHz 16-bit stereo with bin 39 from the start. The
# long one is a sparse file of LONG_BYTES: sox's header and 3 s of tone, its sizes set to the
# whole file, then silence that takes no disk space.
MEMORY = [
    tone("LongSparse", "долгий 700 МБ.wav", f"{SOX} -D {{src}} -b 16 {{out}}", 44100, 2, 39, CD16,
         seconds=3, edit="long", frames=(LONG_BYTES - CANONICAL_HEADER) // 4, group="memory"),
    tone("Short10s", "короткий 10 с.wav", f"{SOX} -D {{src}} -b 16 {{out}}", 44100, 2, 39, CD16,
         seconds=10, group="memory"),
]


def converted_name(file, suffix):
    """The file beside `file` that the reader's hint makes: its extension replaced by `suffix` and
    .wav, and -pcm before .wav where that would be the file itself."""
    stem = os.path.splitext(file)[0]
    made = stem + suffix + ".wav"
    return stem + suffix + "-pcm.wav" if made.lower() == file.lower() else made


def refused(name, file, command, format, rate=44100, channels=2):
    hint = f'; convert it with: sox "{{dir}}{file}" -b 16 "{{dir}}{converted_name(file, "-16bit")}"'
    return SoundFile(name, file, command, rate, channels, 39, error=f"not playable: {format}{hint}",
                     group="refused", conversion=f"{SOX} {{in}} -b 16 {{out}}")


def other_format(name, file, command, what, rate=44100):
    """A sound that is no WAV at all, as ffmpeg writes it: named by its first bytes, with the
    conversion that makes a WAV of it (ffmpeg reads every one of them)."""
    return SoundFile(name, file, command, rate, 2, 39,
                     error=f'{what}, not WAV; convert it with: ffmpeg -i "{{dir}}{file}" '
                           f'"{{dir}}{converted_name(file, "")}"',
                     group="refused", conversion=f"{FFMPEG} -i {{in}} {{out}}")


REFUSED = [
    refused("SoxALaw", "a-law.wav", f"{SOX} {{src}} -e a-law {{out}}", "A-law (format tag 0x0006)"),
    refused("FfmpegALaw", "a-law (ffmpeg).wav", f"{FFMPEG} -i {{src}} -c:a pcm_alaw {{out}}",
            "A-law (format tag 0x0006)"),
    refused("SoxULaw", "u-law (sox).wav", f"{SOX} {{src}} -e u-law {{out}}",
            "u-law (format tag 0x0007)"),
    refused("FfmpegULaw", "u-law.wav", f"{FFMPEG} -i {{src}} -c:a pcm_mulaw {{out}}",
            "u-law (format tag 0x0007)"),
    refused("SoxMsAdpcm", "ms adpcm.wav", f"{SOX} {{src}} -e ms-adpcm {{out}}",
            "Microsoft ADPCM (format tag 0x0002)"),
    refused("SoxImaAdpcm", "ima adpcm (sox).wav", f"{SOX} {{src}} -e ima-adpcm {{out}}",
            "IMA ADPCM (format tag 0x0011)"),
    refused("FfmpegImaAdpcm", "ima adpcm.wav", f"{FFMPEG} -i {{src}} -c:a adpcm_ima_wav {{out}}",
            "IMA ADPCM (format tag 0x0011)"),
    refused("SoxGsm", "gsm.wav", f"{SOX} {{src}} -e gsm-full-rate {{out}}",
            "GSM 6.10 (format tag 0x0031)", rate=8000, channels=1),
    refused("FfmpegRf64", "rf64.wav", f"{FFMPEG} -i {{src}} -rf64 always -c:a pcm_s16le {{out}}",
            "RF64 (a WAV for files over 4 GB)"),
    # Sounds users have that are no WAV; ffmpeg writes an ID3 tag before an MP3 unless told not.
    other_format("FfmpegMp3", "песня.mp3", f"{FFMPEG} -i {{src}} -c:a libmp3lame {{out}}",
                 "an MP3 file (with an ID3 tag)"),
    other_format("FfmpegMp3WithoutTag", "без тега.mp3",
                 f"{FFMPEG} -i {{src}} -c:a libmp3lame -id3v2_version 0 {{out}}", "an MP3 file"),
    other_format("FfmpegFlac", "flac.flac", f"{FFMPEG} -i {{src}} {{out}}", "a FLAC file"),
    other_format("SoxFlac", "flac (sox).flac", f"{SOX} {{src}} -b 16 {{out}}", "a FLAC file"),
    other_format("FfmpegVorbis", "vorbis.ogg", f"{FFMPEG} -i {{src}} -c:a libvorbis {{out}}",
                 "an Ogg Vorbis file"),
    other_format("FfmpegOpus", "opus.opus", f"{FFMPEG} -i {{src}} {{out}}", "an Opus file",
                 rate=48000),
    other_format("FfmpegM4a", "aac.m4a", f"{FFMPEG} -i {{src}} {{out}}", "an M4A file (MP4 audio)"),
    other_format("FfmpegAiff", "aiff.aiff", f"{FFMPEG} -i {{src}} {{out}}", "an AIFF file"),
]

# Two sounds for a playlist, at two rates and channel counts, each of whole decoded blocks of 576
# samples (so that every block the player computes is all sound): a constant offset of 8192
# (a quarter of full scale), mono at 44.1 kHz, 77 blocks; a 3 kHz tone at -12 dBFS, stereo at
# 48 kHz, 84 blocks. sox makes both at their own rate (-r before -n), so nothing is resampled.
PLAYLIST = [
    tone("PlaylistOffset", "смещение 8192.wav",
         f"{SOX} -D -r 44100 -n -c 1 -b 16 {{out}} synth 44352s sine 0 dcshift 0.25", 44100, 1, 0,
         "44100 Hz, mono, 16-bit PCM", check="bytes", data_start=44, sample_bytes=2,
         frames=44352, group="playlist"),
    tone("PlaylistTone3kHz", "3 кГц 48 кГц.wav",
         f"{SOX} -D -r 48000 -n -c 2 -b 16 {{out}} synth 48384s sine 3000 vol 0.25", 48000, 2, 0,
         "48000 Hz, stereo, 16-bit PCM", check="opens", frames=48384, group="playlist"),
]


def converted(r):
    """A refused file converted as the reader's message says: it must play."""
    layout = "stereo" if r.channels == 2 else "mono"
    return SoundFile(r.name + "Converted", os.path.splitext(r.file)[0] + ", converted.wav",
                     r.conversion, r.rate, r.channels, r.bin, f"{r.rate} Hz, {layout}, 16-bit PCM",
                     check="opens")


CONVERTED = [converted(r) for r in REFUSED]
ALL = PLAYABLE + CONVERTED + MEMORY + REFUSED + PLAYLIST

for f in ALL:
    # Channels 0 and 1 the tone (a mono file: channel 0's), any further channel the other one.
    f.source = [(f.bin, LEVELS[0])] if f.channels == 1 else [(f.bin, LEVELS[0]), (f.bin, LEVELS[1])]
    f.source += [(f.other_bin, OTHER_LEVEL)] * (f.channels - len(f.source))
    if not f.frames:
        f.frames = int(f.rate * f.seconds)


def aevalsrc(f):
    """ffmpeg's expression source of the tone as 64-bit float: each channel's sine."""
    sines = "|".join(f"{level}*sin(2*PI*{hz(b, f.rate)}*t)" for b, level in f.source)
    layout = ":c=5.1" if f.channels == 6 else ""
    return f"{FFMPEG} -f lavfi -i 'aevalsrc={sines}:s={f.rate}:d={f.seconds}{layout}' -c:a pcm_f64le {{out}}"


LOG = sys.stdout  # make() writes the commands to FOLDER.log
WRITING = threading.Lock()  # the files are made side by side: whole lines each


def say(line):
    with WRITING:
        print(line, file=LOG, flush=True)


def run(command, **paths):
    for key, path in paths.items():
        command = command.replace("{" + key + "}", shlex.quote(path))
    say(command)
    done = subprocess.run(["bash", "-o", "pipefail", "-c", command], stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"make_sound_files.py: this command failed (exit code {done.returncode}):\n"
                 f"  {command}\n{done.stderr}")


def patch32(path, at, value):
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(struct.pack("<I", value))


def edit(path, how):
    with open(path, "rb") as f:
        header = f.read(CANONICAL_HEADER)
    if header[12:16] != b"fmt " or header[36:40] != b"data":
        sys.exit(f"{path}: not the canonical 44-byte header that the edit expects")
    if how == "partial":
        size = os.path.getsize(path) - CANONICAL_HEADER + 3
        with open(path, "ab") as f:
            f.write(b"\x01\x02\x03")
        patch32(path, DATA_SIZE_AT, size)
        patch32(path, RIFF_SIZE_AT, CANONICAL_HEADER - 8 + size)
        say(f"# 3 bytes appended, the data size set to {size}")
    elif how == "byte rate":
        (rate,) = struct.unpack("<I", header[BYTE_RATE_AT:BYTE_RATE_AT + 4])
        patch32(path, BYTE_RATE_AT, rate + 1)
        say(f"# the byte rate set to {rate + 1}")
    elif how == "long":
        patch32(path, DATA_SIZE_AT, LONG_BYTES - CANONICAL_HEADER)
        patch32(path, RIFF_SIZE_AT, LONG_BYTES - 8)
        say(f"# the sizes set to a file of {LONG_BYTES} bytes")
        os.truncate(path, LONG_BYTES)


def make_one(folder, index, f, conversion=None):
    """Makes one file (and the file converted from it, for a refused one), its tone in a source
    file of its own."""
    out = os.path.join(folder, f.file)
    source = os.path.join(folder, f"source {index}.wav")
    if "{src}" in f.command:
        run(aevalsrc(f), out=source)
    run(f.command, src=source, out=out)
    if f.edit:
        edit(out, f.edit)
    if conversion:
        run(conversion.command, out=os.path.join(folder, conversion.file), **{"in": out})
    if os.path.exists(source):
        os.remove(source)


# What the folder's files were made by: this script, whose list and commands say what they hold.
STAMP = ".made by"


def made_by():
    with open(__file__, "rb") as script:
        return hashlib.sha256(script.read()).hexdigest() + "\n"


def up_to_date(folder):
    try:
        with open(os.path.join(folder, STAMP)) as stamp:
            if stamp.read() != made_by():
                return False
    except OSError:
        return False
    return all(os.path.exists(os.path.join(folder, f.file)) for f in ALL)


def make(folder):
    global LOG
    folder = os.path.abspath(folder)
    parent = os.path.dirname(folder)
    os.makedirs(parent, exist_ok=True)
    # The presets' builds may ask at the same time: one makes the files, the others wait.
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if up_to_date(folder):
            return
        LOG = open(folder + ".log", "w", encoding="utf-8")
        new = folder + ".new"
        shutil.rmtree(new, ignore_errors=True)
        os.makedirs(new)
        conversions = dict(zip((r.name for r in REFUSED), CONVERTED))
        files = PLAYABLE + MEMORY + REFUSED + PLAYLIST
        with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 2) as pool:
            jobs = [pool.submit(make_one, new, i, f, conversions.get(f.name))
                    for i, f in enumerate(files)]
            for job in concurrent.futures.as_completed(jobs):
                job.result()  # the first command that failed ends the script
        with open(os.path.join(new, STAMP), "w") as stamp:
            stamp.write(made_by())
        shutil.rmtree(folder, ignore_errors=True)
        os.rename(new, folder)


def c_string(text):
    """A C++ string literal of UTF-8 text (the compilers read and write UTF-8)."""
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def table(path):
    rows = []
    for f in ALL:
        (bin0, level0), (bin1, level1) = (f.source + f.source)[:2]
        rows.append(
            f"    {{{c_string(f.name)}, {c_string(f.file)}, SoundFileGroup::{f.group.capitalize()}, "
            f"{c_string(f.description)}, {c_string(f.warning)}, {c_string(f.error)}, "
            f"SoundFileCheck::{f.check.capitalize()}, {f.rate}, {f.channels}, {bin0}, {level0}, "
            f"{bin1}, {level1}, {f.band()}, {f.tolerance}, {f.placeholder:#x}u, {f.frames}u, "
            f"{int(f.rate * f.seconds)}u, {f.data_start}u, {f.sample_bytes}u}},")
    text = f"""// Generated by tests/support/make_sound_files.py from its list: edit the list there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum class SoundFileGroup {{ Playable, Refused, Memory, Playlist }};
// How the native tests check the samples: against the tone as computed, against the top 16 bits
// of the file's own samples (mono, 16 bits or more), or not at all (a lossy format converted).
enum class SoundFileCheck {{ Tone, Bytes, Opens }};

struct SoundFile {{
    const char* name;        // the tests' name for it
    const char* file;        // its name in the folder, UTF-8
    SoundFileGroup group;
    const char* description; // the reader's, for a file it plays
    const char* warning;     // the one warning it gives, or ""
    const char* error;       // the reader's one line, for a file it refuses ({dir}: its folder)
    SoundFileCheck check;
    int rate, channels;
    int bin0;                // channel 0's tone: FFT bin of 512 (bin * rate / 512 Hz) ...
    double level0;           // ... and level (of full scale); 0: no tone of ours
    int bin1;                // channel 1's (a mono file: channel 0's)
    double level1;
    int band;                // the band the tone lights through the player's spectrum, or -1
    int tolerance;           // in steps of 16 bits
    std::uint32_t placeholder; // the data size a pipe leaves, or 0
    std::uint64_t frames;      // the frames the reader finds (Bytes: from the file's size)
    std::uint64_t toneFrames;  // of them, those that carry the tone
    std::size_t dataStart, sampleBytes; // Bytes: where the samples begin, and their size
}};

inline constexpr SoundFile SoundFiles[] = {{
{chr(10).join(rows)}
}};

// The files of one group, for a table of cases.
inline std::vector<SoundFile> SoundFilesOf(SoundFileGroup group) {{
    std::vector<SoundFile> files;
    for (const SoundFile& f : SoundFiles) {{
        if (f.group == group) {{
            files.push_back(f);
        }}
    }}
    return files;
}}

// The file of that name in the list; it must be there.
inline const SoundFile& SoundFileNamed(std::string_view name) {{
    for (const SoundFile& f : SoundFiles) {{
        if (name == f.name) {{
            return f;
        }}
    }}
    throw std::invalid_argument(std::string(name) + ": no such sound file in the list");
}}

// The reader's line for a file it refuses, opened in `folder` (with its separator at the end).
inline std::string RefusalIn(const SoundFile& f, std::string_view folder) {{
    std::string line = f.error;
    for (std::size_t at; (at = line.find("{{dir}}")) != std::string::npos;) {{
        line.replace(at, 5, folder);
    }}
    return line;
}}

// A failing case names the file, not its bytes.
inline void PrintTo(const SoundFile& f, std::ostream* os) {{
    *os << f.name;
}}
"""
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--table":
        table(sys.argv[2])
    elif len(sys.argv) == 2 and not sys.argv[1].startswith("-"):
        make(sys.argv[1])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
