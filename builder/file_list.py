"""FILES.LST: one line per file of a language (checksum, size, name), written in the
shortest forms that every reader converts alike, and what a reader with a small list
buffer cannot reach of it."""

import re

import export_format as fmt

# Route and file of this many pages are named in the warning; the rest are counted.
_NAMED_PAGES = 3


def list_line(name, data):
    # Readers convert the checksum as C's %lx and the size as %lu do, so 5A2C is
    # 00005A2C and leading zeros only cost room: a list of 600 pages is about 40 bytes
    # shorter without them, room for pages that a 16 KB list buffer would cut off.
    # Upper case, as before: either case reads the same.
    return "%X %d %s" % (fmt.crc32(data), len(data), name)


def file_list(files, line_end="\n"):
    """The FILES.LST of (name, data) files, in their order."""
    return "".join(list_line(name, data) + line_end for name, data in files).encode("ascii")


def digest_form(listing):
    """The list as builds before the shortest numbers spelt it, checksums of eight digits.
    The generation's digest takes this form: a list that only lost its leading zeros
    says what it said, and a new generation for it would only send every reader for an
    index and a list whose lines it already holds."""
    lines = []
    for line in listing.split(b"\n"):
        fields = line.split()
        if len(fields) == 3 and re.match(rb"[0-9A-Fa-f]{1,8}$", fields[0]):
            end = b"\r" if line.endswith(b"\r") else b""
            line = b"%08X %s %s%s" % (int(fields[0], 16), fields[1], fields[2], end)
        lines.append(line)
    return b"\n".join(lines)


def list_lines(listing):
    """(name, offset of the name's end, length with the line end) of each line of a list
    the builder wrote: checksum, size and name, one blank apart."""
    lines = []
    start = 0
    for line in listing.split(b"\n"):
        if line:
            name = line.split()[2].decode("ascii")
            lines.append((name, start + len(line.rstrip(b"\r")), len(line) + 1))
        start += len(line) + 1
    return lines


def names_out_of_reach(listing, limit=fmt.EVERY_READER_FILE_LIST_BYTES):
    """The names on the lines that a reader keeping the first limit bytes of the list does
    not read whole.  A line counts while its name ends within them: its line end may be
    cut, the name then ends with the text."""
    return [name for name, end, _ in list_lines(listing) if end > limit]


def pages_to_leave_out(listing, pages, limit=fmt.EVERY_READER_FILE_LIST_BYTES):
    """How many of the pages (names of page files) must leave the list, the longest lines
    first, to bring it within limit bytes."""
    excess = len(listing) - limit
    lengths = sorted((length for name, _, length in list_lines(listing) if name in pages),
                     reverse=True)
    count = 0
    while excess > 0 and count < len(lengths):
        excess -= lengths[count]
        count += 1
    return count


def reach_warning(code, listing, routes, limit=fmt.EVERY_READER_FILE_LIST_BYTES):
    """What to say of a list that readers with a 16 KB list buffer read only in part, or
    None when every reader reads it whole; routes gives the route of each page file."""
    missed = names_out_of_reach(listing, limit)
    if not missed:
        return None

    def page(name):
        return "%s (%s)" % (routes[name], name) if name in routes else name

    if len(missed) <= _NAMED_PAGES + 1:
        named = ", ".join(page(name) for name in missed[:-1])
        named = "%s and %s" % (named, page(missed[-1])) if named else page(missed[-1])
    else:
        named = "%s and %d more, up to %s" % (
            ", ".join(page(name) for name in missed[:_NAMED_PAGES]),
            len(missed) - _NAMED_PAGES - 1, page(missed[-1]))
    fewer = pages_to_leave_out(listing, routes, limit)
    return ("FILES.LST is %d bytes even with the shortest numbers: a reader with a list "
            "buffer of 16 KB reads its first %d and cannot reach %s %s (this reader reads "
            "the whole list; with about %d page%s fewer in %s it fits every reader)"
            % (len(listing), limit, "the page" if len(missed) == 1 else
               "%d pages," % len(missed), named, fewer, "" if fewer == 1 else "s", code))
