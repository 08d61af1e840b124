#!/usr/bin/env python3
"""Fails when a source of the program includes a header of a layer above its
own, or a header that is not there, and names the file, the line and the two
layers.  Tests and tools may include anything.

    python3 tools/check_layers.py [SOURCE_FOLDER]
"""
import os
import re
import sys

# Lowest first.  A layer may include its own headers and those of every
# layer before it; the folders on one line stand side by side and may not
# include each other.
LAYERS = [
    ["base"],
    ["text"],
    ["settings"],
    ["platform"],
    ["store", "net"],
    ["wiki"],
    ["ui"],
    ["app"],
]
# The DOS services and the machine below them are reached by the entry point
# only: the core sees the machine through the service interfaces.
MACHINE = [["platform/machine", "platform/machine/posix"], ["platform/dos"]]
ENTRY = "entry"

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def rank_of(folder):
    """Returns (rank, group) of a source folder, or None outside the program."""
    for rank, group in enumerate(MACHINE):
        if folder in group:
            return (1 + rank / 10.0, "machine")
    for rank, group in enumerate(LAYERS):
        if folder in group:
            return (rank, "core")
    if folder == ENTRY:
        return (len(LAYERS), "entry")
    return None


def allowed(source_folder, header_folder):
    source = rank_of(source_folder)
    header = rank_of(header_folder)
    if source is None or header is None:
        return header is not None or source is None
    if source_folder == header_folder:
        return True
    if source[1] == "entry":
        return True
    if source[1] == "machine":
        # The DOS classes call the machine and implement the interfaces of
        # platform/; the machine calls only itself.
        if source_folder == "platform/dos":
            return header_folder in ("platform", "base", "text") or header[1] == "machine"
        # The machine needs nothing of the program but the names that base
        # gives to what the PC itself defines (the BIOS key codes).
        return header_folder.startswith("platform/machine") or header_folder == "base"
    if header[1] != "core":
        return False
    return header[0] < source[0]


def check(root):
    faults = []
    for folder, _, names in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        if relative.split("/")[0] in ("tests", "tools", "build", "demo", ".git") or \
                relative.startswith("build"):
            continue
        if rank_of(relative) is None:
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
