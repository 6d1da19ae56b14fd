#!/usr/bin/env python3
"""The summary at the end of `make test`: for each preset the test cases that ran, passed, were
skipped and failed, with the name of every case that failed; every program that scripts/wine-run
ran a second time; the fuzz runs; the free disk space; and one closing line for the whole run.
It exits 1 when anything failed or a preset did not run to its end, else 0.

A ctest entry may hold many cases: under Wine a GoogleTest program's cases all run in one entry
(tests/CMakeLists.txt). So the cases are counted from what each entry printed, as ctest keeps it
in the build folder's Testing/Temporary/LastTest.log: GoogleTest's own closing lines where the
entry is a GoogleTest program, else the entry itself is one case. Each preset's cases, one a
line with their result, are also written to LOGS/PRESET.cases.

    test-summary.py LOGS PRESET=BUILD_FOLDER...

LOGS holds PRESET.log (ctest's output for each preset) and, if they are there, wine-reruns.log,
fuzz.log and disk.log.
"""
import os
import re
import sys

RAN = re.compile(r"^\[==========\] (\d+) tests? from \d+ test suites? ran\.")
PASSED = re.compile(r"^\[  PASSED  \] (\d+) tests?\.")
LISTED = re.compile(r"^\[  (FAILED|SKIPPED) +\] (\d+) tests?, listed below:")
NAMED = re.compile(r"^\[  (FAILED|SKIPPED) +\] (\S+)(, where .*)?$")
STARTED = re.compile(r"^\[ RUN      \] (\S+)")
ENDED = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] (\S+) \(")
ENTRY = re.compile(r"^\d+/\d+ Testing: (.*)$")
# ctest's own closing line; entries that skipped count among those that passed there.
CLOSING = re.compile(r"^\d+% tests passed, (\d+) tests? failed out of \d+")


def entries(last_test_log):
    """(name, output lines, ctest's result: "Passed", "Failed" or "Skipped") for each entry of
    the log. Its part after the output ends with the entry's end time; an entry that failed says
    "Test Failed." there, one skipped by its exit code "Skipped"."""
    name, output, after, inside = None, [], [], False
    with open(last_test_log, encoding="utf-8", errors="replace") as log:
        for raw in log:
            line = raw.rstrip("\r\n").rstrip("\r")
            m = ENTRY.match(line)
            if m and not inside:
                name, output, after = m.group(1), [], []
                continue
            if name is None:
                continue
            if line == "Output:" and not inside:
                inside, after = True, []
            elif line == "<end of output>":
                inside = False
            elif inside:
                output.append(line)
            elif line.startswith(f'"{name}" end time:'):
                result = "Passed"
                if any(a.startswith("Test Failed") for a in after):
                    result = "Failed"
                elif any(a.startswith("Test Skipped") for a in after):
                    result = "Skipped"
                yield name, output, result
                name = None
            else:
                after.append(line)


def cases(name, output, result):
    """The entry's cases: the counts of those that passed, failed and were skipped, the names of
    those that failed, and every case with its result, one a line."""
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    ran = next((int(m.group(1)) for m in map(RAN.match, output) if m), None)
    ended = [(m.group(2), m.group(1)) for m in map(ENDED.match, output) if m]
    if ran is None:
        # No GoogleTest summary: not a GoogleTest program, or one that did not get to its end;
        # then the case it was running is the one that failed.
        done = {case for case, _ in ended}
        unfinished = [m.group(1) for m in map(STARTED.match, output) if m and m.group(1) not in done]
        verdict = {"Passed": "passed", "Skipped": "skipped"}.get(result, "failed")
        case = name
        if verdict == "failed" and unfinished:
            case = f"{name}: {unfinished[-1]} (did not end)"
        counts[verdict] = 1
        return counts, [case] if verdict == "failed" else [], [f"{case}: {verdict}"]
    listed = {"FAILED": [], "SKIPPED": []}
    kind = None
    for line in output:
        m = LISTED.match(line)
        if m:
            kind = m.group(1)
            continue
        m = NAMED.match(line)
        if kind and m and m.group(1) == kind:
            listed[kind].append(m.group(2))
        else:
            kind = None
    counts["passed"] = next((int(m.group(1)) for m in map(PASSED.match, output) if m), 0)
    counts["failed"] = len(listed["FAILED"])
    counts["skipped"] = len(listed["SKIPPED"])
    def label(case):
        return case if case == name else f"{name}: {case}"

    failed = [label(case) for case in listed["FAILED"]]
    if result != "Passed" and not failed:
        # Every case passed, yet the program failed (its exit code): that is a failure too.
        failed.append(f"{name} (its exit code, after its cases)")
        counts["failed"] += 1
    verdicts = {"OK": "passed", "FAILED": "failed", "SKIPPED": "skipped"}
    lines = [f"{label(case)}: {verdicts[v]}" for case, v in ended]
    return counts, failed, lines


def preset_summary(preset, build, logs):
    """The counts of one preset, the names of its failed cases, and whether it ran to the end."""
    console = os.path.join(logs, f"{preset}.log")
    last = os.path.join(build, "Testing", "Temporary", "LastTest.log")
    closing = None
    try:
        with open(console, encoding="utf-8", errors="replace") as f:
            closing = next((m for m in map(CLOSING.match, f) if m), None)
    except OSError:
        pass
    finished = closing is not None
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    failed, lines = [], []
    if finished and os.path.exists(last):
        failed_entries = 0
        for name, output, result in entries(last):
            failed_entries += result == "Failed"
            entry_counts, entry_failed, entry_lines = cases(name, output, result)
            for key in counts:
                counts[key] += entry_counts[key]
            failed += entry_failed
            lines += entry_lines
        # An entry ctest could not start (no such program) has no output there.
        unstarted = int(closing.group(1)) - failed_entries
        if unstarted > 0:
            counts["failed"] += unstarted
            failed.append(f"{unstarted} entries that did not start (see {console})")
        with open(os.path.join(logs, f"{preset}.cases"), "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in sorted(lines)))
    return counts, failed, finished


# Below this much free space at its lowest, the run is said to have filled the disk.
DISK_NEARLY_FULL = 256 * 1024 * 1024


def disk_summary(disk_log):
    """The line on the free space under build/ during the run, from disk.log ("START LOWEST"
    in bytes); None without it."""
    try:
        with open(disk_log, encoding="utf-8") as f:
            start, lowest = (int(n) for n in f.read().split())
    except (OSError, ValueError):
        return None
    gb = 1000 ** 3
    line = (f"  disk         {start / gb:.1f} GB free under build/ at the start, "
            f"{lowest / gb:.1f} GB at the lowest")
    if lowest < DISK_NEARLY_FULL:
        line += "; the disk ran full, which fails tests and cuts their logs: free some space"
    return line


def main():
    if len(sys.argv) < 3 or any("=" not in a for a in sys.argv[2:]):
        sys.exit(__doc__)
    logs = sys.argv[1]
    print("Summary of make test")
    total = {"passed": 0, "failed": 0, "skipped": 0}
    ok = True
    for arg in sys.argv[2:]:
        preset, build = arg.split("=", 1)
        counts, failed, finished = preset_summary(preset, build, logs)
        if not finished:
            print(f"  {preset:<12} did not run to the end (log: {os.path.join(logs, preset + '.log')})")
            total["failed"] += 1
            ok = False
            continue
        ran = sum(counts.values())
        note = f", {counts['failed']} FAILED" if counts["failed"] else ""
        print(f"  {preset:<12} {ran:4d} cases ran, {counts['passed']:4d} passed, "
              f"{counts['skipped']} skipped{note}")
        for case in failed:
            print(f"    FAILED {case}")
        for key in total:
            total[key] += counts[key]
        ok = ok and not counts["failed"]
    reruns_log = os.path.join(logs, "wine-reruns.log")
    reruns = []
    if os.path.exists(reruns_log):
        with open(reruns_log, encoding="utf-8", errors="replace") as f:
            reruns = [line.rstrip("\n") for line in f if line.strip()]
    if reruns:
        print(f"  wine-run     {len(reruns)} program(s) run a second time:")
        for line in reruns:
            print(f"    {line}")
    else:
        print("  wine-run     no program run a second time")
    fuzz_log = os.path.join(logs, "fuzz.log")
    if os.path.exists(fuzz_log):
        with open(fuzz_log, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("fuzz "):
                    print("  " + line.rstrip("\n"))
                    ok = ok and ": FAILED" not in line
                    total["failed"] += ": FAILED" in line
    disk_line = disk_summary(os.path.join(logs, "disk.log"))
    if disk_line:
        print(disk_line)
    print(f"tests: {total['passed']} passed, {total['skipped']} skipped, {total['failed']} failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
