#!/usr/bin/env python3
"""Fails when a source of the program includes a header of a layer above its
own, or a header that is not there, and names the file, the line and the two
layers.  Tests and tools may include anything.

    python3 tools/check_layers.py [SOURCE_FOLDER]
"""
import os
import re
import sys

# Two columns, each lowest first, that meet only at entry/: the program, and the
# machine it runs on.  In a column a layer may include its own headers and those of
# every layer before it; the folders on one line stand side by side and may not
# include each other.  A folder's subfolders belong to its layer.
PROGRAM = [
    ["base"],
    ["text"],
    ["settings"],
    ["platform"],
    ["files"],
    ["store", "net"],
    ["wiki"],
    ["ui"],
    ["app"],
]
MACHINE = [
    ["machine"],
    ["dos"],
]
COLUMNS = [PROGRAM, MACHINE]
# Where the two columns meet: the entry point makes the DOS services and hands them
# to the program, so it may include both.
MEETING = "entry"
# What each layer of the machine may reach in the program's column.  The core sees
# the machine only through the service interfaces; the machine needs nothing of the
# program but the names that base gives to what the PC itself defines (the BIOS key
# codes) and the code pages of text/ (its keyboard types a letter as the byte its
# screen shows for it); the DOS classes implement the interfaces of platform/ over
# the machine.
REACHES = {
    "machine": {"base", "text"},
    "dos": {"base", "text", "platform"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(folder):
    """Returns the top folder of a source folder, its column and its rank there, or None
    outside the program; entry/ stands above both columns."""
    top = folder.split("/")[0]
    if top == MEETING:
        return top, None, None
    for column in COLUMNS:
        for rank, group in enumerate(column):
            if top in group:
                return top, column, rank
    return None


def allowed(source_folder, header_folder):
    source = layer_of(source_folder)
    header = layer_of(header_folder)
    if source is None or header is None:
        return header is not None or source is None
    if source[0] == header[0] or source[0] == MEETING:
        return True
    if header[0] == MEETING:
        return False
    if source[1] is header[1]:
        return header[2] < source[2]
    return header[0] in REACHES.get(source[0], ())


def check(root):
    faults = []
    for folder, _, names in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative.split("/")[0] in ("tests", "tools", "build", "demo", ".git") or \
                relative.startswith("build"):
            continue
        if layer_of(relative) is None:
            continue
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header = match.group(1)
                    where = "%s/%s:%d" % (relative, name, number)
                    if not os.path.exists(os.path.join(root, header)):
                        faults.append("%s: includes %s, which does not exist" % (where, header))
                        continue
                    header_folder = os.path.dirname(header)
                    if not allowed(relative, header_folder):
                        faults.append("%s: %s (layer %s) includes %s from the layer %s, which is not below it"
                                      % (where, name, relative, header, header_folder))
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    if faults:
        print("%d include(s) point up a layer or at nothing" % len(faults))
        return 1
    print("Every include points down a layer.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
