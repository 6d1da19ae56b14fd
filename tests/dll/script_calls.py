#!/usr/bin/env python3
"""The installer's script against its plug-in, ini_helper.dll.

No System::Call holds a variable in its text: a value pasted into a call's text can rewrite the
call's arguments (a '"' in a path ends the string it was pasted into), so values travel on the
stack or in registers. And every ini_helper::NAME the script calls is a function that the built
DLL exports, so that no call fails only when it runs.

    script_calls.py OBJDUMP DLL SCRIPT
"""
import re
import subprocess
import sys

objdump, dll, script = sys.argv[1:4]
text = open(script, encoding="utf-8").read()
failures = []

# System::Call 'TEXT', "TEXT" or `TEXT`: NSIS's three quotes.
for match in re.finditer(r"System::Call\s+(['\"`])(.*?)\1", text, re.IGNORECASE):
    call = match.group(2)
    # $NAME, $0, $R0 and $(NAME) are values; ${NAME} is a constant of the build, and $$ a dollar.
    if re.search(r"\$(\w|\()", call.replace("$$", "")):
        line = text.count("\n", 0, match.start()) + 1
        failures.append(f"{script}:{line}: a variable in the text of a call: {call}")

exports = set()
listing = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
in_names = False
for row in listing.splitlines():
    if "[Ordinal/Name Pointer] Table" in row or "[Name Pointer/Ordinal] Table" in row:
        in_names = True
        continue
    name = re.match(r"\s*\[\s*\d+\]\s+(\w+)$", row)
    if in_names and name:
        exports.add(name.group(1))
    elif in_names and row.strip() == "":
        in_names = False

called = sorted(set(re.findall(r"\bini_helper::(\w+)", text)))
if not called:
    failures.append(f"{script}: calls no function of ini_helper")
for name in called:
    if name not in exports:
        failures.append(f"{script}: calls ini_helper::{name}, which {dll} does not export")

for failure in failures:
    print(failure, file=sys.stderr)
print(f"script_calls: {len(called)} functions of ini_helper called, every System::Call checked")
sys.exit(1 if failures else 0)
