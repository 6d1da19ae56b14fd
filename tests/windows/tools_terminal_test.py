#!/usr/bin/env python3
"""The tools in a real terminal: a pseudo-terminal, as a user's terminal emulator gives one,
with Wine's console between the program and it. What the terminal would show is rebuilt from
what came through, scrolled-off lines included, and checked:

- bandmon's live view, while vishost plays a steady tone made by sox into the plug-in (started
  once bandmon waits for the region): the view once, redrawn in place, and no plain line of
  levels (the output meant for a pipe);
- vishost's log, with the plug-in and the sound in folders named in Cyrillic with spaces: the
  paths as they are.

    tools_terminal_test.py WINE_RUN BIN_DIR
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROWS, COLUMNS = 50, 120
TONE_SECONDS = 3  # a steady tone: the levels hold still for long stretches
DEADLINE_SECONDS = 60


class Screen:
    """The part of a VT100 terminal that Wine's console uses: text, CR, LF, backspace, cursor
    positioning and movement, erasing; everything that scrolls off the top is kept."""

    def __init__(self, rows, columns):
        self.rows, self.columns = rows, columns
        self.lines = [[" "] * columns for _ in range(rows)]
        self.top = 0  # index in self.lines of the screen's first row
        self.row = self.column = 0

    def _line(self):
        return self.lines[self.top + self.row]

    def _down(self):
        if self.row == self.rows - 1:
            self.lines.append([" "] * self.columns)
            self.top += 1
        else:
            self.row += 1

    def feed(self, text):
        i = 0
        while i < len(text):
            c = text[i]
            if c == "\x1b":
                m = re.compile(r"\[([0-9;?]*)([A-Za-z@])").match(text, i + 1)
                if m:
                    self._csi(m.group(1), m.group(2))
                    i = m.end()
                    continue
                m = re.compile(r"\][^\x07\x1b]*(\x07|\x1b\\)").match(text, i + 1)  # a title
                i = m.end() if m else i + 2
                continue
            if c == "\r":
                self.column = 0
            elif c == "\n":
                self._down()
            elif c == "\b":
                self.column = max(0, self.column - 1)
            elif c >= " ":
                if self.column >= self.columns:
                    self.column = 0
                    self._down()
                self._line()[self.column] = c
                self.column += 1
            i += 1

    def _csi(self, params, final):
        if params.startswith("?"):
            return  # modes: the cursor shown or hidden
        numbers = [int(p) if p else 0 for p in params.split(";")] if params else []
        n = numbers[0] if numbers and numbers[0] > 0 else 1
        if final == "H" or final == "f":
            row = numbers[0] if numbers and numbers[0] > 0 else 1
            column = numbers[1] if len(numbers) > 1 and numbers[1] > 0 else 1
            self.row, self.column = min(row, self.rows) - 1, min(column, self.columns) - 1
        elif final == "A":
            self.row = max(0, self.row - n)
        elif final == "B":
            self.row = min(self.rows - 1, self.row + n)
        elif final == "C":
            self.column = min(self.columns - 1, self.column + n)
        elif final == "D":
            self.column = max(0, self.column - n)
        elif final == "G":
            self.column = min(self.columns, n) - 1
        elif final == "K":
            mode = numbers[0] if numbers else 0
            line = self._line()
            span = {0: range(self.column, self.columns), 1: range(0, self.column + 1)}.get(
                mode, range(self.columns))
            for x in span:
                line[x] = " "
        elif final == "J":
            mode = numbers[0] if numbers else 0
            first = self.top + (self.row + 1 if mode == 0 else 0)
            last = self.top + (self.row if mode == 1 else self.rows)
            for y in range(first, last):
                self.lines[y] = [" "] * self.columns
            if mode != 2:
                self.feed("\x1b[K" if mode == 0 else "\x1b[1K")
        # anything else (colours) changes no text

    def text(self):
        return ["".join(line).rstrip() for line in self.lines]


def run_in_terminal(args, cwd, seconds=DEADLINE_SECONDS, on_output=None):
    """Runs `args` with a pseudo-terminal as its standard input and output; its exit code and
    the terminal's lines. `on_output`, if given, is called with all that came through so far
    (as text) whenever more comes."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    # A UTF-8 terminal: its programs get their arguments and print in UTF-8.
    env = dict(os.environ, LC_ALL="C.UTF-8")
    process = subprocess.Popen(args, cwd=cwd, stdin=slave, stdout=slave, stderr=slave, env=env,
                               start_new_session=True)
    os.close(slave)
    received = b""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other side has closed
                break
            if not chunk:
                break
            received += chunk
            if on_output:
                on_output(received.decode("utf-8", "replace"))
        elif process.poll() is not None:
            break
    os.close(master)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    screen = Screen(ROWS, COLUMNS)
    screen.feed(received.decode("utf-8", "replace"))
    return process.returncode, screen.text()


def check_bandmon_view(wine_run, bin_dir, tmp):
    """bandmon starts first and waits for the region; vishost starts once bandmon says so, so
    that bandmon sees the whole tone however long either takes to start."""
    faults = []
    tone = os.path.join(tmp, "steady tone.wav")
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone,
                    "synth", str(TONE_SECONDS), "sine", "1000", "vol", "0.5"], check=True)
    with open(os.path.join(tmp, "vishost.log"), "w+") as log:
        vishost = []

        def start_vishost_once_bandmon_waits(text):
            if not vishost and "bandmon: waiting up to" in text:
                vishost.append(subprocess.Popen(
                    [wine_run, "vishost.exe", "Quorvantis_vis2.dll", "--wav", tone],
                    cwd=bin_dir, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT))

        code, lines = run_in_terminal([wine_run, "bandmon.exe", "--wait", "60000"], bin_dir,
                                      on_output=start_vishost_once_bandmon_waits)
        if not vishost:
            faults.append("bandmon never said that it waits for the region")
        else:
            try:
                vishost[0].wait(timeout=10)
            except subprocess.TimeoutExpired:
                vishost[0].kill()
                vishost[0].wait()
            log.seek(0)
            if vishost[0].returncode != 0:
                faults.append(f"vishost exited {vishost[0].returncode}:\n{log.read()}")
    if code != 0:
        faults.append(f"bandmon exited {code}")
    plain = [l for l in lines if re.fullmatch(r"\d+( \d+){19}", l.strip())]
    if plain:
        faults.append(f"{len(plain)} plain line(s) of levels in the live view, e.g. {plain[0]!r}")
    first_rows = [l for l in lines if re.match(r"\s*0\s+0 Hz \|", l)]  # band 0: bin 0
    if len(first_rows) != 1:
        faults.append(f"the view's first row appears {len(first_rows)} times, not once")
    if not any("bandmon: the region has closed" in l for l in lines):
        faults.append("bandmon did not say that the region closed")
    return faults, lines


def check_vishost_paths(wine_run, bin_dir, tmp):
    folder = os.path.join(tmp, "Плеер с пробелами")
    os.mkdir(folder)
    dll = os.path.join(folder, "Мой плагин.dll")
    wav = os.path.join(folder, "тон 1 кГц.wav")
    shutil.copy(os.path.join(bin_dir, "Quorvantis_vis2.dll"), dll)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav,
                    "synth", "0.3", "sine", "1000"], check=True)
    code, lines = run_in_terminal([wine_run, "vishost.exe", dll, "--wav", wav], bin_dir)
    faults = []
    if code != 0:
        faults.append(f"vishost exited {code}")
    for expected in (f"Sound: {wav} (44100 Hz, mono, 16-bit PCM)", f"Unloaded {dll}"):
        if expected not in lines:
            faults.append(f"no line {expected!r}")
    return faults, lines


def main():
    wine_run, bin_dir = sys.argv[1], sys.argv[2]
    failed = False
    for check in (check_bandmon_view, check_vishost_paths):
        with tempfile.TemporaryDirectory() as tmp:
            faults, lines = check(wine_run, bin_dir, tmp)
        shown = "\n".join(lines).strip("\n")
        if faults:
            failed = True
            print(f"{check.__name__}: FAILED\n- " + "\n- ".join(faults))
            print("--- the terminal, scrolled-off lines included ---\n" + shown)
        else:
            print(f"{check.__name__}: passed; the terminal at the end:\n" + shown)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
