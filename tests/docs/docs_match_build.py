#!/usr/bin/env python3
"""What the README and docs/ say of the built files, against the built files.

Each row of CLAIMS names a doc, a pattern whose first group is the claim, and the fact of the
build it states. Every match in the doc is checked, and a row whose pattern no longer matches
fails too: a reworded sentence must bring its row along, or its figure goes unchecked.

A size is "N bytes", exact, or "about N KB", within 10% of N KiB (the tolerance the
Programs entry's size is held to). A list of files or of DLLs is the whole list, in any order.

    docs_match_build.py OBJDUMP SOURCE_DIR NAME=FILE...

NAME is one of the files the rows name: plugin, ini_helper, setup, zip.
"""
import re
import subprocess
import sys
import zipfile

# (doc, pattern with the claim as its first group, fact, the built file it is about, or for a
# quote the doc it is quoted from)
CLAIMS = [
    ("README.md", r"It is ([\d,.]+ bytes|about [\d.]+ KB)", "size", "plugin"),
    ("README.md", r"`([^`]+-setup\.exe)` \(the installer", "name", "setup"),
    ("README.md", r"-setup\.exe` \(the installer, (about [\d.]+ KB)", "size", "setup"),
    ("README.md", r"`([^`]+\.zip)` \(", "name", "zip"),
    ("README.md", r"\.zip` \(([^)]*)\)", "files", "zip"),
    ("docs/plugin.md", r"`build/mingw32/bin/Quorvantis_vis2\.dll` \(([\d,]+ bytes)\)", "size",
     "plugin"),
    ("docs/plugin.md", r"It imports only (.*?), so it", "imports", "plugin"),
    ("docs/installer.md", r"`([^`]+-setup\.exe)` \(the installer", "name", "setup"),
    ("docs/installer.md", r"-setup\.exe` \(the installer, (about [\d.]+ KB)", "size", "setup"),
    ("docs/installer.md", r"The installer is (about [\d.]+ KB)", "size", "setup"),
    ("docs/installer.md", r"`ini_helper\.dll`, which it and its uninstaller each carry, "
     r"(about [\d.]+ KB)", "size", "ini_helper"),
    ("docs/installer.md", r"`([^`]+\.zip)` \(", "name", "zip"),
    ("docs/installer.md", r"\.zip` \(([^)]*)\)", "files", "zip"),
    ("docs/building-and-testing.md", r"`ini_helper\.dll` imports only ([A-Z0-9, ]+ and [A-Z0-9]+)",
     "imports", "ini_helper"),
    # Figures quoted from the doc that measured them: each must stand there.
    ("README.md", r"`make test` about (\d+ min \d+ s) more", "quote",
     "docs/building-and-testing.md"),
    ("README.md", r"\(((?:\d+ min )?\d+ s) from a built tree", "quote",
     "docs/building-and-testing.md"),
]

objdump, source_dir = sys.argv[1:3]
built = dict(argument.split("=", 1) for argument in sys.argv[3:])


def doc_text(doc):
    # Prose wraps anywhere: a claim is matched on the text with its line ends as spaces.
    with open(f"{source_dir}/{doc}", encoding="utf-8") as file:
        return re.sub(r"\s+", " ", file.read())


def imports_of(path):
    """{DLL name in capitals: {function, ...}} from objdump's import tables."""
    listing = subprocess.run([objdump, "-p", path], check=True, capture_output=True,
                             text=True).stdout
    tables, current = {}, None
    for row in listing.splitlines():
        name = re.match(r"\s*DLL Name: (\S+?)(?:\.dll)?$", row, re.IGNORECASE)
        if name:
            current = tables.setdefault(name.group(1).upper(), set())
        elif current is not None and row.strip() == "":
            current = None
        elif current is not None:
            member = re.match(r"\s*[0-9a-f]+\s+\d+\s+(\w+)$", row)
            if member:
                current.add(member.group(1))
    return tables


def check_size(claim, path):
    size = len(open(path, "rb").read())
    exact = re.fullmatch(r"([\d,]+) bytes", claim)
    if exact:
        stated = int(exact.group(1).replace(",", ""))
        return None if stated == size else f"it is {size:,} bytes"
    about = re.fullmatch(r"about ([\d.]+) KB", claim)
    if not about:
        return "a size is written 'N bytes' or 'about N KB'"
    stated = float(about.group(1)) * 1024
    return None if abs(size - stated) <= stated / 10 else f"it is {size / 1024:.1f} KB"


def check_name(claim, path):
    name = path.replace("\\", "/").rsplit("/", 1)[-1]
    return None if claim == name else f"the build makes {name}"


def check_files(claim, path):
    stated = set(re.findall(r"`([^`]+)`", claim))
    held = set(zipfile.ZipFile(path).namelist())
    return None if stated == held else f"it holds {', '.join(sorted(held))}"


def check_imports(claim, path):
    tables = imports_of(path)
    if "`" not in claim:  # DLLs only: "KERNEL32, SHELL32 and USER32"
        stated = set(re.findall(r"[A-Z][A-Z0-9]+", claim))
        return None if stated == set(tables) else f"it imports from {', '.join(sorted(tables))}"
    # Functions and their DLL: "`A`, `B` (KERNEL32) and `C` (USER32)"
    stated = {}
    for functions, dll in re.findall(r"((?:`\w+`[, and]*)+) \((\w+)\)", claim):
        stated[dll.upper()] = set(re.findall(r"`(\w+)`", functions))
    if stated == tables:
        return None
    return "it imports " + "; ".join(f"{dll}: {', '.join(sorted(names))}"
                                     for dll, names in sorted(tables.items()))


def check_quote(claim, source):
    return None if claim in doc_text(source) else f"{source} did not measure it"


CHECKS = {"size": check_size, "name": check_name, "files": check_files, "imports": check_imports,
          "quote": check_quote}

failures = []
for doc, pattern, fact, file in CLAIMS:
    claims = [match.group(1) for match in re.finditer(pattern, doc_text(doc))]
    if not claims:
        failures.append(f"{doc}: no longer says /{pattern}/; bring its row in {__file__} along")
    subject = file if fact == "quote" else built[file]
    for claim in claims:
        wrong = CHECKS[fact](claim, subject)
        if wrong:
            failures.append(f"{doc}: says \"{claim}\" of {subject}, but {wrong}")

for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
