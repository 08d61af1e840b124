"""GENERATION.TXT and the generation of an export: a digest of its files tells an unchanged
export from a new one."""

import hashlib
import os
import re

import export_format as fmt
from file_list import digest_form
from source_files import GENERATION_NAME, read_lines
from wiki_ini import name_line


def digest_of(languages, exports, name=""):
    digest = hashlib.sha256()
    digest.update(",".join(languages).encode("ascii"))
    if name:
        # The readers show the name: another name is another export.  Without one the
        # digest is what it was before the name was written.
        digest.update(b"\0NAME=" + name_line(name))
    for export in exports:
        for name, data in export.files:
            if name == "FILES.LST":
                data = digest_form(data)
            digest.update(b"\0%s/%s\0%d\0" % (export.code.encode(), name.encode(), len(data)))
            digest.update(data)
    return digest.hexdigest()


def read_generation(source, report):
    path = os.path.join(source, GENERATION_NAME)
    if not os.path.exists(path):
        return 0, ""
    lines = read_lines(path, GENERATION_NAME, report)
    if lines is None:
        return 0, ""
    generation, digest = None, ""
    for number, line in enumerate(lines, 1):
        key, _, value = line.partition("=")
        key = key.strip().upper()
        value = value.strip()
        if key == "GENERATION" and value.isdigit() and 1 <= int(value) <= fmt.MAX_UNSIGNED_32:
            generation = int(value)
        elif key == "DIGEST" and re.match(r"[0-9a-f]{64}$", value):
            digest = value
        elif line.strip() and not line.startswith("#"):
            report.error(GENERATION_NAME, number, "expected GENERATION=n or DIGEST=hex")
    if generation is None:
        report.error(GENERATION_NAME, 0, "no GENERATION= line")
        return 0, ""
    return generation, digest


def output_generation(output):
    """The generation of the export already in the output folder, 0 when there is none."""
    if output is None:
        return 0
    try:
        with open(os.path.join(output, "WIKI.INI"), "rb") as handle:
            text = handle.read(4096).decode("utf-8", "replace")
    except OSError:
        return 0
    found = re.findall(r"(?im)^\s*GENERATION\s*=\s*(\d+)\s*$", text)
    return int(found[-1]) if found else 0


def generation_text(generation, digest):
    return ("# Kept by build_export.py: the generation of the last export and a digest\n"
            "# of its files. Unchanged pages keep the generation; changes add one.\n"
            "GENERATION=%d\nDIGEST=%s\n" % (generation, digest))
