"""WIKI.INI: the descriptor of the whole export, which the reader reads first."""

import re

import export_format as fmt


def list_check_lines(exports):
    """One FILES_xx line per language: the CRC-32 and size of its FILES.LST, which the
    reader checks a fetched list against (readers that do not know the key skip it)."""
    lines = []
    for export in exports:
        for name, data in export.files:
            if name == "FILES.LST":
                lines.append("%s%s=%08X %d\n" % (fmt.LIST_CHECK_KEY, export.code,
                                                 fmt.crc32(data), len(data)))
    return "".join(lines)


def wiki_ini(config, generation, exports=()):
    # The keys come first: the reader reads 511 bytes of this file, and the
    # comment with the wiki's name is dropped rather than let it push them out.
    # Eight languages with their list lines take about 300 of them.
    keys = ("FORMAT=%d\nGENERATION=%d\nLANGUAGES=%s\n%s"
            % (fmt.FORMAT_VERSION, generation, ",".join(config.languages),
               list_check_lines(exports))).encode("ascii")
    name = name_line(config.site_name)
    if len(keys) + len(name) <= fmt.MAX_INI_BYTES:
        keys += name
    comment = ("; %s export, made by build_export.py\n" % config.name).encode("utf-8")
    if len(keys) + len(comment) > fmt.MAX_INI_BYTES:
        return keys
    return keys + comment


def name_line(name):
    """The NAME= line of the wiki's own name, empty without one.  The reader keeps 47
    bytes of a value and takes a value in double quotes out of them."""
    name = "".join(ch for ch in re.sub(r"\s+", " ", name) if ch >= " " and ch != "\x7f")
    name = name.strip()
    if not name:
        return b""
    room = fmt.MAX_INI_VALUE_BYTES
    quoted = len(name) > 1 and name.startswith('"') and name.endswith('"')
    data = name.encode("utf-8")[:room - 2 if quoted else room]
    data = data.decode("utf-8", "ignore").rstrip().encode("utf-8")
    if quoted:
        data = b'"' + data + b'"'
    return b"NAME=" + data + b"\n"
