"""Tests of screen_picture.py: snapshots it must refuse, the look of each
kind of cell on both adapters, the glyphs of both code pages against the
console fonts' own bitmaps, and a PNG that holds nothing but the picture."""

import io
import os
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import screen_picture as sp  # noqa: E402

try:
    import PIL  # noqa: F401
    HAVE_PIL = True
except ImportError:
    HAVE_PIL = False

FONTS_THERE = all(os.path.exists(os.path.join(sp.FONT_FOLDER, name)) for name, _ in sp.FONTS)


def snapshot_bytes(cells=None, code_page=437, mode=3, cursor=(0, 0), shape=0x2000,
                   version=1, header_size=20, columns=80, rows=25):
    header = sp.MAGIC + struct.pack("<BBHBBBBBBH", version, header_size, code_page, mode,
                                    columns, rows, cursor[0], cursor[1], 0, shape)
    header += b"\0" * (header_size - len(header))
    if cells is None:
        cells = b"\x20\x07" * (columns * rows)
    return header + cells


def screen_with(placed, code_page=437, mode=3, cursor=(0, 0), shape=0x2000):
    """A snapshot of blanks with {(row, column): (byte, attribute)} placed."""
    cells = bytearray(b"\x20\x07" * 2000)
    for (row, column), (byte, attribute) in placed.items():
        cells[(row * 80 + column) * 2:(row * 80 + column) * 2 + 2] = bytes([byte, attribute])
    return sp.read_snapshot(snapshot_bytes(bytes(cells), code_page, mode, cursor, shape))


def font_bitmaps():
    """The two fonts as read from their files."""
    fonts = {}
    for name, _ in sp.FONTS:
        with open(os.path.join(sp.FONT_FOLDER, name), "rb") as handle:
            fonts[name] = sp.parse_psf(handle.read(), name)
    return fonts


def cell_pixels(image, row, column):
    """The 16 lines of 9 palette indices of one cell."""
    left, top = column * sp.CELL_WIDTH, row * sp.CELL_HEIGHT
    return [[image.getpixel((left + x, top + y)) for x in range(sp.CELL_WIDTH)]
            for y in range(sp.CELL_HEIGHT)]


def expected_pixels(bitmap, foreground, background, ninth_repeats=False):
    lines = []
    for bits in bitmap:
        line = [foreground if bits & (0x80 >> x) else background for x in range(8)]
        line.append(line[7] if ninth_repeats else background)
        lines.append(line)
    return lines


class ReadSnapshotTest(unittest.TestCase):

    def test_refused_snapshots_say_why(self):
        good = snapshot_bytes()
        cases = (
            (b"", "not a QUARVEL screen snapshot"),
            (b"QVSCREEM" + good[8:], "not a QUARVEL screen snapshot"),
            (snapshot_bytes(version=2), "version 2"),
            (good[:15], "header is cut short"),
            (snapshot_bytes(header_size=12), "header is cut short"),
            (snapshot_bytes(code_page=850), "code page 850"),
            (snapshot_bytes(mode=1), "video mode 1"),
            (snapshot_bytes(columns=40, cells=b"\x20\x07" * 2000), "40 x 25"),
            (good[:-1], "3999 bytes of cells"),
            (good + b"\0\0", "4002 bytes of cells"),
        )
        for data, message in cases:
            with self.subTest(message=message, size=len(data)):
                with self.assertRaises(sp.PictureError) as caught:
                    sp.read_snapshot(data)
                self.assertIn(message, str(caught.exception))

    def test_a_longer_header_of_the_same_version_is_skipped(self):
        cells = bytes(range(256)) * 15 + bytes(160)
        snapshot = sp.read_snapshot(snapshot_bytes(cells, code_page=852, mode=7, cursor=(24, 79),
                                                   shape=0x0B0C, header_size=32))
        self.assertEqual((852, 7, 24, 79, 0x0B0C), (snapshot.code_page, snapshot.mode,
                                                   snapshot.cursor_row, snapshot.cursor_column,
                                                   snapshot.cursor_shape))
        self.assertEqual(cells, snapshot.cells)


class CellStyleTest(unittest.TestCase):

    def test_each_class_of_attribute(self):
        cases = (
            # colour adapter: foreground low nibble, background high, blink bright
            (0x1E, 3, sp.Style(14, 1, False)),
            (0x07, 3, sp.Style(7, 0, False)),
            (0x9F, 3, sp.Style(15, 9, False)),
            (0xF0, 3, sp.Style(0, 15, False)),
            (0x01, 3, sp.Style(1, 0, False)),
            # monochrome: normal, bright, underlined, inverse, hidden
            (0x07, 7, sp.Style(sp.GREY, sp.BLACK, False)),
            (0x0F, 7, sp.Style(sp.WHITE, sp.BLACK, False)),
            (0x02, 7, sp.Style(sp.GREY, sp.BLACK, False)),
            (0x01, 7, sp.Style(sp.GREY, sp.BLACK, True)),
            (0x09, 7, sp.Style(sp.WHITE, sp.BLACK, True)),
            (0x81, 7, sp.Style(sp.GREY, sp.BLACK, True)),
            (0x11, 7, sp.Style(sp.GREY, sp.BLACK, False)),
            (0x70, 7, sp.Style(sp.BLACK, sp.GREY, False)),
            (0xF0, 7, sp.Style(sp.BLACK, sp.WHITE, False)),
            (0x00, 7, sp.Style(sp.BLACK, sp.BLACK, False)),
            (0x88, 7, sp.Style(sp.BLACK, sp.BLACK, False)),
        )
        for attribute, mode, style in cases:
            with self.subTest(attribute="%02X" % attribute, mode=mode):
                self.assertEqual(style, sp.cell_style(attribute, mode))

    def test_cursor_lines_follow_the_bios_shape(self):
        cases = (
            (0x0607, 3, range(12, 16)),   # the colour underline, of 8 lines
            (0x0007, 3, range(0, 16)),    # a block
            (0x0B0C, 7, range(12, 14)),   # the monochrome underline, of 14 lines
            (0x000D, 7, range(0, 16)),
            (0x2607, 3, range(0)),        # switched off
            (0x0706, 3, range(0)),        # start below the end: none
            (0x0910, 3, range(0)),        # below the cell
            (0x060F, 3, range(12, 16)),   # an end below the cell stops at its bottom
        )
        for shape, mode, lines in cases:
            with self.subTest(shape="%04X" % shape, mode=mode):
                self.assertEqual(lines, sp.cursor_lines(shape, mode))


class PsfTest(unittest.TestCase):

    def test_version_2_with_its_unicode_table(self):
        # Two glyphs: 0 lists U+0041 and a combining sequence, 1 lists two
        # characters; the sequence names no single character.
        glyphs = bytes([0x18] * 16) + bytes([0x81] * 16)
        table = ("A".encode() + b"\xfe" + "E\u0301".encode() + b"\xff" +
                 "\u00e9\u0151".encode() + b"\xff")
        header = struct.pack("<4s7I", sp.PSF2_MAGIC, 0, 32, 1, 2, 16, 16, 8)
        font = sp.parse_psf(header + glyphs + table)
        self.assertEqual(bytes([0x18] * 16), font.glyph(0x41))
        self.assertEqual(bytes([0x81] * 16), font.glyph(0xE9))
        self.assertEqual(bytes([0x81] * 16), font.glyph(0x151))
        self.assertIsNone(font.glyph(0x45))

    def test_version_1_takes_the_first_glyph_of_a_character(self):
        glyphs = bytes([1] * 16) + bytes([2] * 16) + bytes(254 * 16)
        table = struct.pack("<HH", 0x20, 0xFFFF) + struct.pack("<HHH", 0x20, 0xA0, 0xFFFF)
        table += struct.pack("<H", 0xFFFF) * 254
        import gzip
        font = sp.parse_psf(gzip.compress(b"\x36\x04\x02\x10" + glyphs + table))
        self.assertEqual(bytes([1] * 16), font.glyph(0x20))
        self.assertEqual(bytes([2] * 16), font.glyph(0xA0))

    def test_fonts_it_cannot_use(self):
        glyphs = bytes(256 * 16)
        cases = (
            (b"\x36\x04\x00\x10" + glyphs, "no Unicode table"),
            (b"\x36\x04\x02\x0e" + bytes(256 * 14), "8 x 14"),
            (b"\x36\x04\x02\x10" + glyphs[:100], "glyphs are cut short"),
            (b"\x36\x04\x02\x10" + glyphs + b"\x41\x00", "Unicode table is cut short"),
            (b"BDF 2.1", "not a PSF console font"),
        )
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(sp.PictureError) as caught:
                    sp.parse_psf(data, "font")
                self.assertIn(message, str(caught.exception))


@unittest.skipUnless(HAVE_PIL and FONTS_THERE, "python3-pil or the console fonts are missing")
class RenderTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.fonts = font_bitmaps()
        cls.ibm = cls.fonts["default8x16.psf.gz"]
        cls.latin2 = cls.fonts["Lat2-VGA16.psf.gz"]

    def render(self, snapshot):
        return sp.render(snapshot, sp.glyph_table(snapshot.code_page, sp.load_fonts()))

    def test_a_vga_text_screen_in_the_cga_colours(self):
        image = self.render(screen_with({}))
        self.assertEqual((720, 400), image.size)
        palette = image.getpalette()[:48]
        self.assertEqual([0x00, 0x00, 0xAA], palette[3:6], "blue")
        self.assertEqual([0xAA, 0x55, 0x00], palette[18:21], "brown, not dark yellow")
        self.assertEqual([0xFF, 0xFF, 0x55], palette[42:45], "yellow")

    def test_a_glyph_of_each_code_page_is_the_fonts_bitmap(self):
        # 437 in the IBM order, byte for glyph; 852's own letters from the
        # Latin-2 VGA font; what both code pages share from the IBM font.
        cases = (
            (437, 0x82, self.ibm.bitmaps[0x82]),             # e acute
            (437, 0x8B, self.ibm.bitmaps[0x8B]),             # i diaeresis
            (437, 0x01, self.ibm.bitmaps[0x01]),             # the smiling face
            (437, ord("g"), self.ibm.bitmaps[ord("g")]),
            (852, 0x8B, self.latin2.glyph(0x0151)),          # o double acute
            (852, 0xFB, self.latin2.glyph(0x0171)),          # u double acute
            (852, 0xE3, self.latin2.glyph(0x0143)),          # N acute
            (852, 0x82, self.ibm.bitmaps[0x82]),             # e acute, as in 437
            (852, 0xB3, self.ibm.bitmaps[0xB3]),             # the vertical line
        )
        for code_page, byte, bitmap in cases:
            with self.subTest(code_page=code_page, byte="%02X" % byte):
                image = self.render(screen_with({(3, 5): (byte, 0x1E)}, code_page))
                self.assertEqual(expected_pixels(bitmap, 14, 1), cell_pixels(image, 3, 5))
        self.assertNotEqual(self.ibm.bitmaps[0x8B], self.latin2.glyph(0x0151),
                            "the two code pages differ at 8Bh")

    def test_the_other_code_pages_take_their_letters_from_their_own_fonts(self):
        # Greek, Cyrillic, Turkish and Baltic letters that neither the IBM
        # nor the Latin-2 font has; what 437 has still comes from its font.
        greek = self.fonts["FullGreek-VGA16.psf.gz"]
        cyrillic = self.fonts["FullCyrSlav-VGA16.psf.gz"]
        cases = (
            (737, 0x80, self.latin2.glyph(0x0391)),          # capital alpha, as Latin-2 draws it
            (737, 0xE1, greek.glyph(0x03AC)),                # alpha with tonos
            (869, 0xD6, self.ibm.bitmaps[0xE0]),             # alpha, which 437 has
            (866, 0xEF, cyrillic.glyph(0x044F)),             # ya
            (855, 0x80, cyrillic.glyph(0x0452)),             # dje
            (857, 0x8D, self.fonts["Lat15-VGA16.psf.gz"].glyph(0x0131)),  # dotless i
            (775, 0x93, self.fonts["Lat7-VGA16.psf.gz"].glyph(0x014D)),   # o macron
            (866, 0xB3, self.ibm.bitmaps[0xB3]),             # the vertical line
        )
        for code_page, byte, bitmap in cases:
            with self.subTest(code_page=code_page, byte="%02X" % byte):
                self.assertIsNotNone(bitmap)
                image = self.render(screen_with({(3, 5): (byte, 0x1E)}, code_page))
                self.assertEqual(expected_pixels(bitmap, 14, 1), cell_pixels(image, 3, 5))

    def test_each_class_of_cell(self):
        a = self.ibm.bitmaps[ord("A")]
        underlined = [line[:] for line in expected_pixels(a, sp.GREY, sp.BLACK)]
        underlined[sp.UNDERLINE_LINE] = [sp.GREY] * 9
        cases = (
            ("colour", 3, 0x1E, ord("A"), expected_pixels(a, 14, 1)),
            ("blink as bright background", 3, 0xC1, ord("A"), expected_pixels(a, 1, 12)),
            ("line drawing joins", 3, 0x07, 0xC4, expected_pixels(self.ibm.bitmaps[0xC4], 7, 0,
                                                                  True)),
            ("block joins", 3, 0x07, 0xDB, expected_pixels(self.ibm.bitmaps[0xDB], 7, 0, True)),
            ("no join outside C0h-DFh", 3, 0x07, 0xB3,
             expected_pixels(self.ibm.bitmaps[0xB3], 7, 0)),
            ("shade outside C0h-DFh", 3, 0x07, 0xB0,
             expected_pixels(self.ibm.bitmaps[0xB0], 7, 0)),
            ("mono normal", 7, 0x07, ord("A"), expected_pixels(a, sp.GREY, sp.BLACK)),
            ("mono bright", 7, 0x0F, ord("A"), expected_pixels(a, sp.WHITE, sp.BLACK)),
            ("mono underlined", 7, 0x01, ord("A"), underlined),
            ("mono inverse", 7, 0x70, ord("A"), expected_pixels(a, sp.BLACK, sp.GREY)),
            ("mono hidden", 7, 0x00, ord("A"), expected_pixels(a, sp.BLACK, sp.BLACK)),
        )
        for what, mode, attribute, byte, pixels in cases:
            with self.subTest(what):
                image = self.render(screen_with({(24, 79): (byte, attribute)}, mode=mode))
                self.assertEqual(pixels, cell_pixels(image, 24, 79))

    def test_the_cursor_where_the_bios_has_it(self):
        placed = {(10, 20): (ord("A"), 0x1E), (10, 21): (ord("A"), 0x1E)}
        cases = (
            (0x0607, 3, range(12, 16)),
            (0x0B0C, 7, range(12, 14)),
            (0x2607, 3, range(0)),
        )
        a = self.ibm.bitmaps[ord("A")]
        for shape, mode, lines in cases:
            with self.subTest(shape="%04X" % shape, mode=mode):
                image = self.render(screen_with(placed, mode=mode, cursor=(10, 21), shape=shape))
                style = sp.cell_style(0x1E, mode)
                plain = expected_pixels(a, style.foreground, style.background)
                with_cursor = [[style.foreground] * 9 if y in lines else line
                               for y, line in enumerate(plain)]
                self.assertEqual(with_cursor, cell_pixels(image, 10, 21))
                self.assertEqual(plain, cell_pixels(image, 10, 20), "only the cursor's cell")

    def test_the_png_is_the_same_bytes_every_time_and_holds_only_the_picture(self):
        data = snapshot_bytes(bytes(range(256)) * 15 + b"\x41\x1e" * 80)
        with tempfile.TemporaryDirectory() as folder:
            outputs = []
            for name in ("one.png", "two.png"):
                path = os.path.join(folder, name)
                sp.write_picture(data, path)
                with open(path, "rb") as handle:
                    outputs.append(handle.read())
            self.assertEqual(outputs[0], outputs[1])
            self.assertEqual(["one.png", "two.png"], sorted(os.listdir(folder)))
        png = outputs[0]
        chunks, position = [], 8
        while position < len(png):
            length, kind = struct.unpack(">I4s", png[position:position + 8])
            chunks.append(kind)
            position += 12 + length
        self.assertEqual({b"IHDR", b"PLTE", b"IDAT", b"IEND"}, set(chunks))
        from PIL import Image
        self.assertEqual((720, 400), Image.open(io.BytesIO(png)).size)


class CommandLineTest(unittest.TestCase):

    def run_tool(self, *args):
        return subprocess.run(["/usr/bin/python3", os.path.join(HERE, "screen_picture.py")] +
                              list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=60)

    def test_errors_name_the_file_and_the_reason(self):
        with tempfile.TemporaryDirectory() as folder:
            bad = os.path.join(folder, "bad.bin")
            with open(bad, "wb") as handle:
                handle.write(b"hello")
            good = os.path.join(folder, "good.bin")
            with open(good, "wb") as handle:
                handle.write(snapshot_bytes())
            cases = (
                ((os.path.join(folder, "none.bin"), os.path.join(folder, "x.png")), 1,
                 "cannot read %s" % os.path.join(folder, "none.bin")),
                ((bad, os.path.join(folder, "x.png")), 1,
                 "%s: not a QUARVEL screen snapshot" % bad),
                ((good, os.path.join(folder, "x.png"), "--fonts", folder), 1,
                 "cannot read the font %s" % os.path.join(folder, "default8x16.psf.gz")),
                ((good,), 2, "usage"),
            )
            for args, status, message in cases:
                with self.subTest(message=message):
                    done = self.run_tool(*args)
                    self.assertEqual(status, done.returncode, done.stderr)
                    self.assertIn(message, done.stderr.decode())
            self.assertFalse(os.path.exists(os.path.join(folder, "x.png")))


if __name__ == "__main__":
    unittest.main()
