"""Writing an export into its folder: changed files only, each whole, WIKI.INI last."""

import os

from page_model import LANGUAGE_CODE, PAGE_FILE
from wiki_ini import wiki_ini


_EXPORT_FILES = ("INDEX.TXT", "FILES.LST")


def write_atomic(path, data):
    # Several builds of one source may run at once (tests do): each writes
    # its own temporary file, and the rename makes the last one win whole.
    temporary = "%s.%d.new" % (path, os.getpid())
    with open(temporary, "wb") as handle:
        handle.write(data)
    os.replace(temporary, path)


def check_output(source, output, config, report):
    real_source = os.path.realpath(source)
    real_output = os.path.realpath(output)
    if real_output == real_source or real_source.startswith(real_output + os.sep):
        report.error(output, 0, "the output folder must not hold the source")
        return False
    for code in config.languages:
        if real_output.startswith(os.path.join(real_source, code) + os.sep):
            report.error(output, 0, "the output folder lies among the %s source pages" % code)
            return False
    if os.path.exists(output):
        if not os.path.isdir(output):
            report.error(output, 0, "the output exists and is not a folder")
            return False
        if os.listdir(output) and not os.path.isfile(os.path.join(output, "WIKI.INI")):
            report.error(output, 0, "the folder is not empty and holds no WIKI.INI: it is no "
                         "export, so nothing is written into it")
            return False
    return True


def write_export(output, config, exports, generation, report):
    """Pages and lists first, WIKI.INI last: a reader that sees the new generation
    finds the files that belong to it."""
    os.makedirs(output, exist_ok=True)
    for export in exports:
        folder = os.path.join(output, export.code)
        os.makedirs(folder, exist_ok=True)
        names = set()
        for name, data in export.files:
            names.add(name)
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as handle:
                    if handle.read() == data:
                        continue
            except OSError:
                pass
            write_atomic(path, data)
        for name in sorted(os.listdir(folder)):
            if name not in names and (PAGE_FILE.match(name) or name in _EXPORT_FILES):
                os.remove(os.path.join(folder, name))
    for entry in sorted(os.listdir(output)):
        folder = os.path.join(output, entry)
        if entry in config.languages or not os.path.isdir(folder) or \
                not LANGUAGE_CODE.match(entry) or entry != entry.upper():
            continue
        names = os.listdir(folder)
        if all(PAGE_FILE.match(name) or name in _EXPORT_FILES for name in names):
            for name in names:
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)
        else:
            report.warning(os.path.join(output, entry), 0, "left in place: an old language "
                           "folder with files of its own")
    write_atomic(os.path.join(output, "WIKI.INI"), wiki_ini(config, generation, exports))
