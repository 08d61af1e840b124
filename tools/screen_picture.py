#!/usr/bin/python3
"""Draws a screen picture of the stand-in PC (QUARVEL_PC_SNAPSHOT) as a PNG
the way a VGA card shows its 80 x 25 text modes: 720 x 400 pixels, cells
9 pixels wide and 16 high, the 16 CGA colours, or the monochrome card's
normal, bright, inverse and underlined text.

The glyphs are the PC's own 8x16 VGA font as Debian ships it for the Linux
console: console-data's default8x16 holds every glyph of code page 437 in
the IBM order; the letters of code page 852 that 437 lacks come from
console-setup-linux's Lat2-VGA16, drawn in the same VGA style, and those of
the Turkish, Baltic, Greek and Cyrillic code pages from its Lat15, Lat7,
FullGreek and FullCyrSlav fonts, asked only for what the first two lack.  Each byte
is looked up by the Unicode character of its glyph in the code page
(tools/gen_pc_glyphs.py, the table the terminal uses too).

As on a VGA card: the ninth column of a cell is the background, except
for the line-drawing bytes C0h to DFh, whose eighth column is repeated so
that lines join; the blink bit is shown as a bright background (blinking
cannot be shown in a picture); the cursor is drawn in the cell's
foreground colour over the scan lines the BIOS shape names, scaled from
the adapter's character cell (8 lines in colour, 14 in monochrome) to 16.

The PNG holds nothing but the picture (no date, no text chunks), so the
same snapshot always gives the same bytes.

Usage: screen_picture.py SNAPSHOT OUT.png [--fonts FOLDER]
Exit status 0 when the picture was written, 1 when the snapshot or a font
cannot be read, 2 for a wrong command line.
"""

import argparse
import collections
import gzip
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gen_pc_glyphs  # noqa: E402

MAGIC = b"QVSCREEN"
VERSION = 1
MODE_COLOUR = 3
MODE_MONO = 7
CODE_PAGES = gen_pc_glyphs.CODE_PAGES

CELL_WIDTH = 9
CELL_HEIGHT = 16
GLYPH_WIDTH = 8

FONT_FOLDER = "/usr/share/consolefonts"
# The fonts in the order they are asked for a glyph, with the Debian
# package that ships each.
FONTS = (("default8x16.psf.gz", "console-data"),
         ("Lat2-VGA16.psf.gz", "console-setup-linux"),
         ("Lat15-VGA16.psf.gz", "console-setup-linux"),
         ("Lat7-VGA16.psf.gz", "console-setup-linux"),
         ("FullGreek-VGA16.psf.gz", "console-setup-linux"),
         ("FullCyrSlav-VGA16.psf.gz", "console-setup-linux"))

# The CGA colours as a VGA card's default palette gives them, brown
# included (colour 6 is dark yellow on a CGA monitor only).
PALETTE = (
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
)
BLACK, GREY, WHITE = 0, 7, 15

# The monochrome card underlines in this scan line of the 16 (the VGA
# BIOS's underline location for mode 7).
UNDERLINE_LINE = 13
# Scan lines of the character cell the cursor shape counts in.
CURSOR_CELL = {MODE_COLOUR: 8, MODE_MONO: 14}
CURSOR_OFF = 0x2000

LINE_DRAWING = range(0xC0, 0xE0)

Snapshot = collections.namedtuple(
    "Snapshot", "code_page mode columns rows cursor_row cursor_column cursor_shape cells")

Style = collections.namedtuple("Style", "foreground background underline")


class PictureError(Exception):
    """A snapshot or a font that cannot be used; the text says why."""


# ---------------------------------------------------------------- snapshot

def read_snapshot(data):
    """The Snapshot in the bytes of a QUARVEL_PC_SNAPSHOT file."""
    if len(data) < 10 or data[:8] != MAGIC:
        raise PictureError("not a QUARVEL screen snapshot")
    version, header_size = data[8], data[9]
    if version != VERSION:
        raise PictureError("snapshot format version %d: this tool reads version %d"
                           % (version, VERSION))
    if header_size < 20 or len(data) < header_size:
        raise PictureError("the snapshot's header is cut short")
    code_page, mode, columns, rows, cursor_row, cursor_column, _, cursor_shape = \
        struct.unpack_from("<HBBBBBBH", data, 10)
    if code_page not in CODE_PAGES:
        raise PictureError("code page %d: only %s are known"
                           % (code_page, " and ".join(str(page) for page in CODE_PAGES)))
    if mode not in (MODE_COLOUR, MODE_MONO):
        raise PictureError("video mode %d is no 80 x 25 text mode" % mode)
    if (columns, rows) != (80, 25):
        raise PictureError("a screen of %d x %d cells: only 80 x 25 is drawn" % (columns, rows))
    cells = data[header_size:]
    if len(cells) != columns * rows * 2:
        raise PictureError("the snapshot holds %d bytes of cells, not %d"
                           % (len(cells), columns * rows * 2))
    return Snapshot(code_page, mode, columns, rows, cursor_row, cursor_column, cursor_shape,
                    bytes(cells))


# ---------------------------------------------------------------- fonts

PSF1_MAGIC = b"\x36\x04"
PSF2_MAGIC = b"\x72\xb5\x4a\x86"


class Font:
    """An 8x16 console font: one 16-byte bitmap per glyph (a byte a scan
    line, the leftmost pixel in the top bit) and the glyph of each Unicode
    character its table lists."""

    def __init__(self, name, bitmaps, characters):
        self.name = name
        self.bitmaps = bitmaps
        self.characters = characters

    def glyph(self, code_point):
        index = self.characters.get(code_point)
        return None if index is None else self.bitmaps[index]


def _check_size(name, width, height):
    if width != GLYPH_WIDTH or height != CELL_HEIGHT:
        raise PictureError("%s: glyphs of %d x %d pixels, not 8 x 16" % (name, width, height))


def _note(characters, code_point, index):
    # The first glyph that names a character is its own; later ones are
    # spares (a second blank, say).
    characters.setdefault(code_point, index)


def parse_psf(data, name="font"):
    """A Font from the bytes of a PSF file (version 1 or 2, plain or gzip)."""
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == PSF1_MAGIC and len(data) >= 4:
        mode, height = data[2], data[3]
        _check_size(name, GLYPH_WIDTH, height)
        count = 512 if mode & 0x01 else 256
        start = 4
        end = start + count * height
        if len(data) < end:
            raise PictureError("%s: the glyphs are cut short" % name)
        bitmaps = [data[start + i * height:start + (i + 1) * height] for i in range(count)]
        if not mode & 0x06:
            raise PictureError("%s: the font has no Unicode table" % name)
        characters = {}
        position = end
        for index in range(count):
            in_sequence = False
            while True:
                if position + 2 > len(data):
                    raise PictureError("%s: the Unicode table is cut short" % name)
                (value,) = struct.unpack_from("<H", data, position)
                position += 2
                if value == 0xFFFF:
                    break
                if value == 0xFFFE:
                    in_sequence = True  # combining sequences follow: not single characters
                elif not in_sequence:
                    _note(characters, value, index)
        return Font(name, bitmaps, characters)
    if data[:4] == PSF2_MAGIC and len(data) >= 32:
        _, header_size, flags, count, glyph_size, height, width = \
            struct.unpack_from("<7I", data, 4)
        _check_size(name, width, height)
        if glyph_size != height:
            raise PictureError("%s: %d bytes a glyph for 16 lines of 8 pixels"
                               % (name, glyph_size))
        end = header_size + count * glyph_size
        if len(data) < end:
            raise PictureError("%s: the glyphs are cut short" % name)
        bitmaps = [data[header_size + i * glyph_size:header_size + (i + 1) * glyph_size]
                   for i in range(count)]
        if not flags & 0x01:
            raise PictureError("%s: the font has no Unicode table" % name)
        characters = {}
        table = data[end:]
        position = 0
        for index in range(count):
            stop = table.find(b"\xff", position)
            if stop < 0:
                raise PictureError("%s: the Unicode table is cut short" % name)
            entry = table[position:stop].split(b"\xfe")[0]
            position = stop + 1
            try:
                text = entry.decode("utf-8")
            except UnicodeDecodeError:
                raise PictureError("%s: the Unicode table is not UTF-8" % name)
            for character in text:
                _note(characters, ord(character), index)
        return Font(name, bitmaps, characters)
    raise PictureError("%s: not a PSF console font" % name)


def load_fonts(folder=FONT_FOLDER):
    fonts = []
    for file_name, package in FONTS:
        path = os.path.join(folder, file_name)
        try:
            with open(path, "rb") as handle:
                data = handle.read()
        except OSError as error:
            raise PictureError("cannot read the font %s (Debian's %s): %s"
                               % (path, package, error.strerror))
        fonts.append(parse_psf(data, path))
    return fonts


def glyph_table(code_page, fonts):
    """The 256 bitmaps the character generator shows in a code page."""
    table = []
    for byte, code_point in enumerate(gen_pc_glyphs.glyphs(code_page)):
        for font in fonts:
            bitmap = font.glyph(code_point)
            if bitmap is not None:
                table.append(bitmap)
                break
        else:
            raise PictureError("no font has a glyph for U+%04X (byte %02Xh of code page %d)"
                               % (code_point, byte, code_page))
    return table


# ---------------------------------------------------------------- cells

def cell_style(attribute, mode):
    """The colours (palette indices) and underline of an attribute byte."""
    if mode == MODE_COLOUR:
        return Style(attribute & 0x0F, attribute >> 4, False)
    # The monochrome card knows four kinds of cell.  Black on black is
    # hidden; black on white is inverse; every other pairing is normal
    # text, bright with bit 3, and underlined when it is blue on black.
    foreground, background = attribute & 0x07, (attribute >> 4) & 0x07
    bright = bool(attribute & 0x08)
    if foreground == 0 and background == 0:
        return Style(BLACK, BLACK, False)
    if foreground == 0 and background == 7:
        return Style(BLACK, WHITE if attribute & 0x80 else GREY, False)
    return Style(WHITE if bright else GREY, BLACK, foreground == 1 and background == 0)


def cursor_lines(shape, mode):
    """The scan lines (of 16) the cursor covers, or an empty range."""
    if shape & CURSOR_OFF:
        return range(0)
    start, end = (shape >> 8) & 0x1F, shape & 0x1F
    cell = CURSOR_CELL[mode]
    if start > end or start >= cell:
        return range(0)
    end = min(end, cell - 1)
    return range(start * CELL_HEIGHT // cell, (end + 1) * CELL_HEIGHT // cell)


def draw_cell(pixels, stride, left, top, bitmap, character, style, cursor=range(0)):
    """Writes one cell's palette indices into pixels (a bytearray of rows
    of stride bytes)."""
    for line in range(CELL_HEIGHT):
        bits = bitmap[line]
        row = (top + line) * stride + left
        if (style.underline and line == UNDERLINE_LINE) or line in cursor:
            pixels[row:row + CELL_WIDTH] = bytes([style.foreground]) * CELL_WIDTH
            continue
        for column in range(GLYPH_WIDTH):
            lit = bits & (0x80 >> column)
            pixels[row + column] = style.foreground if lit else style.background
        ninth = character in LINE_DRAWING and bits & 0x01
        pixels[row + GLYPH_WIDTH] = style.foreground if ninth else style.background


def render(snapshot, glyphs):
    """The picture of a snapshot as a PIL image (palette mode)."""
    from PIL import Image

    width, height = snapshot.columns * CELL_WIDTH, snapshot.rows * CELL_HEIGHT
    pixels = bytearray(width * height)
    cursor = cursor_lines(snapshot.cursor_shape, snapshot.mode)
    for row in range(snapshot.rows):
        for column in range(snapshot.columns):
            offset = (row * snapshot.columns + column) * 2
            character, attribute = snapshot.cells[offset], snapshot.cells[offset + 1]
            here = (row, column) == (snapshot.cursor_row, snapshot.cursor_column)
            draw_cell(pixels, width, column * CELL_WIDTH, row * CELL_HEIGHT, glyphs[character],
                      character, cell_style(attribute, snapshot.mode),
                      cursor if here else range(0))
    image = Image.frombytes("P", (width, height), bytes(pixels))
    image.putpalette([level for colour in PALETTE for level in colour])
    return image


def write_picture(snapshot_data, output, font_folder=FONT_FOLDER):
    snapshot = read_snapshot(snapshot_data)
    image = render(snapshot, glyph_table(snapshot.code_page, load_fonts(font_folder)))
    # Written beside the target and renamed: a picture is there whole or not.
    temporary = output + ".tmp"
    image.save(temporary, "PNG", optimize=True)
    os.replace(temporary, output)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("snapshot", help="a file written by QUARVEL_PC_SNAPSHOT")
    parser.add_argument("output", help="the PNG file to write")
    parser.add_argument("--fonts", default=FONT_FOLDER,
                        help="the folder of the console fonts (default %(default)s)")
    args = parser.parse_args(argv)
    try:
        with open(args.snapshot, "rb") as handle:
            data = handle.read()
    except OSError as error:
        print("screen_picture.py: cannot read %s: %s" % (args.snapshot, error.strerror),
              file=sys.stderr)
        return 1
    try:
        write_picture(data, args.output, args.fonts)
    except PictureError as error:
        print("screen_picture.py: %s: %s" % (args.snapshot, error), file=sys.stderr)
        return 1
    except OSError as error:
        print("screen_picture.py: cannot write %s: %s" % (args.output, error.strerror),
              file=sys.stderr)
        return 1
    except ImportError:
        print("screen_picture.py: needs Debian's python3-pil", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
