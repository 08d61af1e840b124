#!/usr/bin/python3
"""Tests of the export builder: the demo wiki, rebuilds, errors and the page file format.

Every export is read back by the small reader below, which knows the file
formats but none of the builder's code.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_ROOT = os.environ.get("QUARVEL_SOURCE", os.path.dirname(HERE))
BUILDER = os.path.join(SOURCE_ROOT, "builder", "build_export.py")
DEMO = os.path.join(SOURCE_ROOT, "demo", "wiki")
STYLES = set("0123bchipqrt")


# ---------------------------------------------------------------- reading an export back

class ExportProblem(AssertionError):
    pass


def need(condition, message):
    if not condition:
        raise ExportProblem(message)


def read_ini(path):
    values = {}
    with open(path, "rb") as handle:
        data = handle.read()
    need(len(data) <= 511, "WIKI.INI over 511 bytes")
    for line in data.decode("ascii").splitlines():
        line = line.strip()
        if not line or line[0] in ";#[" or "=" not in line:
            continue
        key, value = line.split("=", 1)
        values[key.strip().upper()] = value.strip()
    return values


def read_page_file(data):
    """(header lines, body lines) of a page file, checked against the reader's rules."""
    need(data.endswith(b"\n"), "page file does not end with LF")
    need(b"\r" not in data, "CR in a page file")
    lines = data[:-1].split(b"\n")
    need(b"" in lines, "page file without the empty line that ends the header")
    empty = lines.index(b"")
    header, body = lines[:empty], lines[empty + 1:]
    for line in header:
        need(len(line) <= 255, "header line over 255 bytes")
    for line in body:
        need(len(line) <= 399, "body line over 399 bytes: %r" % line[:40])
        line.decode("utf-8")
    return header, body


def body_runs(line):
    """(text, style, link) runs of a body line, checking every code."""
    runs = []
    style, link = "0", 0
    i = 0
    text = bytearray()

    def cut():
        if text:
            runs.append((text.decode("utf-8"), style, link))
            text.clear()

    while i < len(line):
        byte = line[i]
        if byte == 1:
            need(i + 1 < len(line), "style code at the end of a line")
            cut()
            style = chr(line[i + 1])
            need(style in STYLES, "unknown style %r" % style)
            i += 2
        elif byte == 2:
            end = line.index(b"\x03", i)
            digits = line[i + 1:end]
            need(digits.isdigit() and int(digits) > 0, "bad link number %r" % digits)
            cut()
            link = int(digits)
            i = end + 1
        elif byte == 3:
            raise ExportProblem("0x03 outside a link code")
        elif byte == 4:
            cut()
            link = 0
            i += 1
        else:
            need(byte >= 0x20 or byte == 9, "control byte 0x%02X in a body line" % byte)
            text.append(byte)
            i += 1
    cut()
    return runs


def reader_entries(listing, keep=None):
    """(crc, size, name) of every line that a reader takes of a list of which it keeps
    the first keep bytes (all of it for None): line by line, the three fields read from
    the line's start as a stream of blank-separated words (hexadecimal and decimal numbers
    of 32 bits, a name of at most 12 characters); a line whose fields do not convert is
    skipped, and a blank line too."""
    text = listing if keep is None else listing[:keep]
    entries = []
    position = 0
    while position < len(text):
        start = position
        end = text.find(b"\n", start)
        position = len(text) if end < 0 else end + 1
        if not text[start:position].strip():
            continue
        words = text[start:].split(None, 3)[:3]
        if len(words) < 3 or not re.match(rb"[0-9A-Fa-f]+$", words[0]) or \
                not words[1].isdigit() or len(words[2]) > 12:
            continue
        crc, size = int(words[0], 16), int(words[1])
        if crc <= 0xFFFFFFFF and size <= 0xFFFFFFFF:
            entries.append((crc, size, words[2].decode("latin-1")))
    return entries


def padded_length(entries, line_end):
    """The length of a list of those entries with checksums of eight digits, as builds
    before the shortest numbers wrote it."""
    return sum(len("%08X %d %s%s" % (crc, size, name, line_end)) for crc, size, name in entries)


class Export:
    """An export folder read back: descriptor, and per language its index, list and pages."""

    def __init__(self, root):
        self.root = root
        ini = read_ini(os.path.join(root, "WIKI.INI"))
        self.ini = ini
        need(ini.get("FORMAT") == "1", "FORMAT is not 1")
        self.generation = int(ini["GENERATION"])
        self.languages = [code for code in re.split(r"[,\s]+", ini["LANGUAGES"]) if code]
        need(1 <= len(self.languages) <= 8, "language count")
        self.index = {}      # code -> list of (number, aux, level, updated, lang, route, title)
        self.pages = {}      # code -> {number: (header, body)}
        self.listed = {}     # code -> {name: (crc, size)}
        for code in self.languages:
            need(re.match(r"[A-Z]{1,3}$", code), "language code %r" % code)
            self._read_language(code)

    def _read_language(self, code):
        folder = os.path.join(self.root, code)
        with open(os.path.join(folder, "FILES.LST"), "rb") as handle:
            listing = handle.read()
        need(len(listing) <= 20502, "FILES.LST over 20502 bytes")
        check = self.ini.get("FILES_" + code)
        need(check is not None, "WIKI.INI gives no FILES_%s line" % code)
        need(check == "%08X %d" % (zlib.crc32(listing) & 0xFFFFFFFF, len(listing)),
             "FILES_%s does not match the list" % code)
        listed = {}
        for line in listing.decode("ascii").splitlines():
            crc, size, name = line.split()
            need(re.match(r"[0-9A-F]{1,8}$", crc), "checksum %r" % crc)
            # Leading zeros would only take room from the list's lines.
            need(crc == "%X" % int(crc, 16), "checksum %r is not in its shortest form" % crc)
            with open(os.path.join(folder, name), "rb") as handle:
                data = handle.read()
            need(len(data) == int(size), "%s/%s: size %d listed as %s" % (code, name, len(data),
                                                                          size))
            need(zlib.crc32(data) == int(crc, 16), "%s/%s: CRC-32 differs" % (code, name))
            listed[name] = (int(crc, 16), int(size))
        on_disk = set(os.listdir(folder)) - {"FILES.LST"}
        need(on_disk == set(listed), "%s: files not listed or missing: %s"
             % (code, sorted(on_disk ^ set(listed))))
        self.listed[code] = listed
        with open(os.path.join(folder, "INDEX.TXT"), "rb") as handle:
            index = handle.read()
        need(len(index) <= 39999, "INDEX.TXT over 39999 bytes")
        need(not index.startswith(b"\xef\xbb\xbf"), "byte-order mark in INDEX.TXT")
        entries = []
        for line in re.split("\r?\n", index.decode("utf-8"))[:-1]:
            fields = line.split("\t", 6)
            need(len(fields) == 7, "index line with %d fields" % len(fields))
            number, aux, level, updated = (int(field) for field in fields[:4])
            need(1 <= number <= 65535, "page number %d" % number)
            entries.append((number, aux, level, updated, fields[4], fields[5], fields[6]))
        need(0 < len(entries) <= 600, "%d index entries" % len(entries))
        self.index[code] = entries
        numbers = {entry[0] for entry in entries}
        need(len({entry[5] for entry in entries}) == len(entries), "a route twice in %s" % code)
        # Another name of a page (a redirect) is a top line that opens that page; the
        # page's own line is the one with its title.
        titles = {}
        for number in numbers:
            with open(os.path.join(folder, "P%07u.TXT" % number), "rb") as handle:
                header, _ = read_page_file(handle.read())
            titles[number] = [line[6:].decode("utf-8") for line in header
                              if line.startswith(b"TITLE=")][0]
        owners = {}
        for entry in entries:
            if entry[6] == titles[entry[0]] and entry[0] not in owners:
                owners[entry[0]] = entry[5]
        for entry in entries:
            need(owners.get(entry[0]) == entry[5] or entry[1:3] == (entry[0], 0),
                 "a page number twice in %s: %s and %s" % (code, owners.get(entry[0]),
                                                            entry[5]))
        need(sorted(listed) == sorted(["INDEX.TXT"] + ["P%07u.TXT" % n for n in numbers]),
             "%s: FILES.LST does not list exactly the index and its pages" % code)
        self._check_tree(code, entries)
        self.pages[code] = {}
        for entry in entries:
            if owners[entry[0]] != entry[5]:
                continue
            with open(os.path.join(folder, "P%07u.TXT" % entry[0]), "rb") as handle:
                header, body = read_page_file(handle.read())
            self._check_page(code, entry, header, body, numbers)
            self.pages[code][entry[0]] = (header, body)

    def _check_tree(self, code, entries):
        path = []            # numbers of the open ancestors
        for number, aux, level, _, _, route, _ in entries:
            if aux == number:
                need(level == 0, "%s: the other name %s is not at the top" % (code, route))
                path = []
                continue
            need(level <= len(path), "%s: %s jumps to level %d" % (code, route, level))
            del path[level:]
            need(aux == (path[-1] if path else 0), "%s: %s has aux %d" % (code, route, aux))
            path.append(number)

    def _check_page(self, code, entry, header, body, numbers):
        fields = {}
        targets = {}
        for line in header:
            text = line.decode("utf-8")
            if text.startswith("L="):
                number, target = text[2:].split(" ", 1)
                targets[int(number)] = target
            else:
                key, value = text.split("=", 1)
                fields[key] = value
        need(fields.get("TITLE") == entry[6], "%s page %d: TITLE= differs from the index"
             % (code, entry[0]))
        need("URL" in fields, "no URL= line")
        for target in targets.values():
            if target.startswith("#"):
                need(int(target[1:]) in numbers, "%s page %d links to #%s, not in its index"
                     % (code, entry[0], target[1:]))
        for line in body:
            for _, _, link in body_runs(line):
                need(link == 0 or link in targets, "%s page %d uses link %d without L="
                     % (code, entry[0], link))

    def entry(self, code, route):
        found = [entry for entry in self.index[code] if entry[5] == route]
        return found[0] if found else None

    def page(self, code, route):
        return self.pages[code][self.entry(code, route)[0]]


# ---------------------------------------------------------------- running the builder

def run_builder(*arguments):
    result = subprocess.run([sys.executable, BUILDER] + [str(a) for a in arguments],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def page_source(route, title=None, body="Text.\n", updated="2024-01-01", extra=""):
    return ("title: %s\nroute: %s\nupdated: %s\n%s\n%s"
            % (title or "Page " + route, route, updated, extra, body))


def write_source(folder, pages, languages="EN", web="https://wiki.example.org/{lang}{route}",
                 name="Test wiki"):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "wiki.conf"), "w", encoding="utf-8") as handle:
        handle.write("name = %s\nlanguages = %s\nweb = %s\n" % (name, languages, web))
    for code in re.split(r"[,\s]+", languages):
        os.makedirs(os.path.join(folder, code), exist_ok=True)
    for name, text in pages.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)


def tree_bytes(folder):
    found = {}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as handle:
                found[os.path.relpath(path, folder)] = handle.read()
    return found


class TempCase(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp(prefix="quarvel-export-")
        self.addCleanup(shutil.rmtree, self.temp, True)


# ---------------------------------------------------------------- the demo wiki

class DemoWikiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.mkdtemp(prefix="quarvel-demo-")
        # Built from a copy, so the check that the committed numbering and
        # generation are current cannot change the tree.
        cls.source = os.path.join(cls.temp, "wiki")
        shutil.copytree(DEMO, cls.source)
        cls.output = os.path.join(cls.temp, "export")
        cls.result = run_builder(cls.source, cls.output)
        cls.export = Export(cls.output) if cls.result[0] == 0 else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp, True)

    def setUp(self):
        self.assertEqual(self.result[0], 0, self.result[2])

    def test_committed_numbers_and_generation_are_current(self):
        for name in ("NUMBERS.TXT", "GENERATION.TXT"):
            with open(os.path.join(DEMO, name), "rb") as original, \
                    open(os.path.join(self.source, name), "rb") as rebuilt:
                self.assertEqual(original.read(), rebuilt.read(),
                                 "%s of demo/wiki is stale: build the demo and keep the file"
                                 % name)
        self.assertIn("(unchanged)", self.result[1])

    def test_languages_and_page_counts(self):
        export = self.export
        self.assertEqual(export.languages, ["EN", "HU", "DE"])
        counts = {code: len(export.index[code]) for code in export.languages}
        self.assertGreaterEqual(counts["EN"], 60)
        self.assertLess(counts["DE"], counts["HU"])
        self.assertLess(counts["HU"], counts["EN"])

    def test_numbers_are_the_same_in_every_language(self):
        by_route = {}
        for code in self.export.languages:
            for entry in self.export.index[code]:
                by_route.setdefault(entry[5], set()).add(entry[0])
        self.assertEqual({route for route, numbers in by_route.items() if len(numbers) > 1},
                         set())

    def test_demo_covers_what_the_reader_must_show(self):
        export = self.export
        routes = {code: {entry[5] for entry in export.index[code]} for code in export.languages}
        self.assertTrue(all("/dos/zorda" in routes[code] for code in export.languages))
        self.assertTrue((routes["HU"] | routes["DE"]) - routes["EN"],
                        "no page that exists only outside EN")
        levels = {entry[2] for code in export.languages for entry in export.index[code]}
        self.assertTrue({0, 1, 2, 3, 4} <= levels)
        tagged = [entry for code in ("HU", "DE") for entry in export.index[code]
                  if entry[4] != code]
        self.assertTrue(tagged, "no page whose text is in another language")
        titles = "".join(entry[6] for code in export.languages for entry in export.index[code])
        for letter in "őűáéíóöüäß":
            self.assertIn(letter, titles)
        styles = set()
        web = False
        for code in export.languages:
            for header, body in export.pages[code].values():
                web = web or any(line.startswith(b"L=") and not line.split(b" ", 1)[1]
                                 .startswith(b"#") for line in header)
                for line in body:
                    styles.update(style for _, style, _ in body_runs(line))
        self.assertEqual(styles, STYLES)
        self.assertTrue(web, "no link to a web address")

    def test_every_reader_reads_each_list_whole(self):
        for code in self.export.languages:
            with self.subTest(code):
                with open(os.path.join(self.output, code, "FILES.LST"), "rb") as handle:
                    listing = handle.read()
                self.assertLessEqual(len(listing), 16383)
                self.assertEqual(reader_entries(listing, 16383), reader_entries(listing))
                self.assertEqual(len(reader_entries(listing)), len(self.export.listed[code]))
        self.assertNotIn("FILES.LST", self.result[2])

    def test_long_page_is_built_whole_with_a_warning(self):
        header, body = self.export.page("EN", "/town/lake/weather/log")
        self.assertGreater(len(header) + 1 + len(body), 6000)
        self.assertRegex(self.result[2], r"log\.txt:\d+: warning: the page has \d+ lines: "
                                         r"the reader shows the first 6000")


# ---------------------------------------------------------------- rebuilding

class RebuildTest(TempCase):
    PAGES = {
        "EN/home.txt": page_source("/", "Home", "Go to [[/a]] and [[/a/b]].\n"),
        "EN/a.txt": page_source("/a", "Alpha", "Back [[/]].\n"),
        "EN/a/b.txt": page_source("/a/b", "Beta"),
        "HU/a.txt": page_source("/a", "Alfa", "Vissza.\n"),
        "HU/c.txt": page_source("/c", "Cé, csak magyarul"),
    }

    def build(self, *options):
        code, out, err = run_builder(self.source, self.output, *options)
        self.assertEqual(code, 0, err)
        return Export(self.output)

    def setUp(self):
        super().setUp()
        self.source = os.path.join(self.temp, "src")
        self.output = os.path.join(self.temp, "out")
        write_source(self.source, self.PAGES, "EN, HU")
        self.first = self.build()

    def numbers(self, export):
        return {entry[5]: entry[0] for code in export.languages for entry in export.index[code]}

    def test_first_build(self):
        self.assertEqual(self.first.generation, 1)
        self.assertEqual(self.numbers(self.first), {"/": 1, "/a": 2, "/a/b": 3, "/c": 4})
        self.assertEqual([entry[2] for entry in self.first.index["EN"]], [0, 0, 1])

    def test_unchanged_rebuild_is_identical(self):
        before = tree_bytes(self.output)
        again = self.build()
        self.assertEqual(again.generation, 1)
        self.assertEqual(tree_bytes(self.output), before)
        fresh = os.path.join(self.temp, "fresh")
        run_builder(self.source, fresh)
        self.assertEqual(tree_bytes(fresh), before, "a second output folder differs")

    def test_changes(self):
        # (what changes, edit of the source, page files that must differ, indexes that must)
        cases = [
            ("page text", {"EN/a.txt": page_source("/a", "Alpha", "Back [[/]]. More.\n")},
             {("EN", "/a")}, set()),
            ("title, seen in the links to it too",
             {"EN/a/b.txt": page_source("/a/b", "Beta two")}, {("EN", "/a/b"), ("EN", "/")},
             {"EN"}),
            ("date only", {"HU/c.txt": page_source("/c", "Cé, csak magyarul",
                                                   updated="2024-02-02")}, set(), {"HU"}),
        ]
        generation = 1
        for label, edit, pages, indexes in cases:
            with self.subTest(label):
                before = self.build()
                write_source(self.source, edit, "EN, HU")
                after = self.build()
                generation += 1
                self.assertEqual(after.generation, generation)
                self.assertEqual(self.numbers(after), self.numbers(self.first))
                differ = {(code, entry[5]) for code in after.languages
                          for entry in after.index[code]
                          if after.listed[code]["P%07u.TXT" % entry[0]]
                          != before.listed[code]["P%07u.TXT" % entry[0]]}
                self.assertEqual(differ, pages)
                self.assertEqual({code for code in after.languages
                                  if after.listed[code]["INDEX.TXT"]
                                  != before.listed[code]["INDEX.TXT"]}, indexes)

    def test_lists_of_eight_digit_checksums_are_written_again_in_the_same_generation(self):
        # An export of a build that wrote leading zeros: its lists read the same entries
        # as the shorter ones, so the export is no new one.  (That the digest takes
        # both spellings alike, the demo's record, made by such a build, shows.)
        source = os.path.join(self.temp, "many")
        output = os.path.join(self.temp, "many-out")
        write_source(source, many_pages(100))
        code, _, err = run_builder(source, output)
        self.assertEqual(code, 0, err)
        path = os.path.join(output, "EN", "FILES.LST")
        with open(path, "rb") as handle:
            short = handle.read()
        entries = reader_entries(short)
        padded = "".join("%08X %d %s\n" % entry for entry in entries).encode("ascii")
        self.assertNotEqual(padded, short, "no checksum with a leading zero: add pages")
        with open(path, "wb") as handle:
            handle.write(padded)
        ini_path = os.path.join(output, "WIKI.INI")
        with open(ini_path, "rb") as handle:
            ini = handle.read()
        with open(ini_path, "wb") as handle:
            handle.write(re.sub(rb"(?m)^FILES_EN=.*$", b"FILES_EN=%08X %d" % (
                zlib.crc32(padded) & 0xFFFFFFFF, len(padded)), ini))
        code, out, err = run_builder(source, output)
        self.assertEqual(code, 0, err)
        self.assertIn("export #1 (unchanged)", out)
        with open(path, "rb") as handle:
            self.assertEqual(handle.read(), short)
        self.assertEqual(Export(output).generation, 1)

    def test_numbers_are_appended_and_never_reused(self):
        os.remove(os.path.join(self.source, "EN", "a", "b.txt"))
        write_source(self.source, {"EN/d.txt": page_source("/d", "Delta"),
                                   "EN/home.txt": page_source("/", "Home", "[[/a]]\n")}, "EN, HU")
        after = self.build()
        self.assertEqual(self.numbers(after), {"/": 1, "/a": 2, "/c": 4, "/d": 5})
        self.assertNotIn("P0000003.TXT", os.listdir(os.path.join(self.output, "EN")))
        with open(os.path.join(self.source, "NUMBERS.TXT"), encoding="utf-8") as handle:
            kept = handle.read()
        self.assertRegex(kept, r"(?m)^\s*3 /a/b$")
        write_source(self.source, {"EN/a/b.txt": page_source("/a/b", "Beta is back")}, "EN, HU")
        self.assertEqual(self.numbers(self.build())["/a/b"], 3)

    def test_lost_generation_record_does_not_repeat_a_generation(self):
        self.assertEqual(self.build("--generation", 5, "--no-record").generation, 5)
        os.remove(os.path.join(self.source, "GENERATION.TXT"))
        self.assertEqual(self.build().generation, 6)

    def test_a_build_that_records_nothing_is_never_repeated(self):
        # Published #2 without a record; the record still says #1 for the same pages.
        write_source(self.source, {"EN/e.txt": page_source("/e")}, "EN, HU")
        self.assertEqual(self.build("--no-record").generation, 2)
        os.remove(os.path.join(self.source, "EN", "e.txt"))
        self.assertEqual(self.build().generation, 3, "the output holds #2 already")
        self.assertEqual(self.build().generation, 3, "and an unchanged build stays")

    def test_forced_generation_and_no_record(self):
        self.assertEqual(self.build("--generation", 41).generation, 41)
        self.assertEqual(self.build().generation, 41)
        with open(os.path.join(self.source, "GENERATION.TXT"), "rb") as handle:
            state = handle.read()
        write_source(self.source, {"EN/e.txt": page_source("/e")}, "EN, HU")
        unrecorded = self.build("--no-record", "--generation", 7)
        self.assertEqual(unrecorded.generation, 7)
        with open(os.path.join(self.source, "GENERATION.TXT"), "rb") as handle:
            self.assertEqual(handle.read(), state)
        with open(os.path.join(self.source, "NUMBERS.TXT"), encoding="utf-8") as handle:
            self.assertNotIn("/e", handle.read())


# ---------------------------------------------------------------- errors and warnings

def many_pages(count, title_bytes=8, body="Text.\n", route_tail="r" * 40):
    pages = {"EN/home.txt": page_source("/", "Home")}
    for k in range(1, count):
        title = ("Page %d " % k).ljust(title_bytes, "x")
        pages["EN/p%04d.txt" % k] = page_source("/p%04d/%s" % (k, route_tail), title, body)
    return pages


LONG_BODY = "```\n" + ("x" * 70 + "\n") * 140 + "```\n"


class ProblemTest(TempCase):
    # (name, pages, languages, expected message as a regular expression, exit code)
    CASES = [
        ("link to a missing route",
         {"EN/a.txt": page_source("/a", body="See [[/zorda]].\n\nAnd [[/zordaa]].\n"),
          "EN/z.txt": page_source("/zorda")},
         "EN", r"EN/a\.txt:7: error: link to /zordaa: no such page \(did you mean /zorda\?\)", 1),
        ("link to a page of another language",
         {"EN/a.txt": page_source("/a"), "HU/a.txt": page_source("/a", body="[[/b]]\n"),
          "EN/b.txt": page_source("/b")},
         "EN HU", r"HU/a\.txt:5: error: link to /b, which has no HU page \(it is in EN", 1),
        ("link target that is neither", {"EN/a.txt": page_source("/a", body="[[zorda]]\n")},
         "EN", r"EN/a\.txt:5: error: link target 'zorda'", 1),
        ("web address with a letter beyond ASCII",
         {"EN/a.txt": page_source("/a", body="[[https://example.org/é|x]]\n")},
         "EN", r"EN/a\.txt:5: error: the web address 'https://example\.org/é': use printable "
               r"ASCII", 1),
        ("header that the reader cannot read whole",
         {"EN/a.txt": page_source("/a", body="".join("[[https://example.org/%d|l]]\n" % k
                                                     for k in range(6000)))},
         "EN", r"EN/a\.txt: error: 6000 links: the header would have 6003 lines", 1),
        ("title of 80 bytes", {"EN/a.txt": page_source("/a", "é" * 40)},
         "EN", r"EN/a\.txt:1: error: the title is 80 bytes of UTF-8: the reader keeps 79", 1),
        ("body line over 399 bytes",
         {"EN/a.txt": page_source("/a", body="```\n%s\n```\n" % ("ő" * 200))},
         "EN", r"EN/a\.txt:6: error: this makes a page line of 403 bytes", 1),
        ("unclosed bold", {"EN/a.txt": page_source("/a", body="One\ntwo **three\nfour\n")},
         "EN", r"EN/a\.txt:6: error: \*\* is never closed", 1),
        ("unclosed block", {"EN/a.txt": page_source("/a", body="x\n```\ncode\n")},
         "EN", r"EN/a\.txt:6: error: ``` starts a preformatted block that is never closed", 1),
        ("missing date", {"EN/a.txt": "title: A\nroute: /a\n\nText\n"},
         "EN", r"EN/a\.txt: error: the header has no updated: line", 1),
        ("impossible date", {"EN/a.txt": page_source("/a", updated="2023-02-29")},
         "EN", r"EN/a\.txt:3: error: updated: '2023-02-29' is not a date", 1),
        ("misspelt header key", {"EN/a.txt": page_source("/a", extra="parnet: /\n")},
         "EN", r"EN/a\.txt:4: error: unknown header key 'parnet' \(did you mean parent\?\)", 1),
        ("route twice", {"EN/a.txt": page_source("/a"), "EN/b.txt": page_source("/a")},
         "EN", r"EN/b\.txt:2: error: route /a is also the route of EN/a\.txt", 1),
        ("route with a blank", {"EN/a.txt": page_source("/a b")},
         "EN", r"EN/a\.txt:2: error: route '/a b'", 1),
        ("nine languages", {"EN/a.txt": page_source("/a")},
         "EN A B C D E F G H", r"wiki\.conf:2: error: 9 languages: the reader takes 8 at most", 1),
        ("language code of four letters", {"EN/a.txt": page_source("/a")},
         "EN ENGL", r"wiki\.conf:2: error: language code 'ENGL': use 1 to 3 letters", 1),
        ("601 pages", many_pages(601),
         "EN", r"EN: error: 601 pages: the reader's index holds 600", 1),
        ("index over 39999 bytes", many_pages(300, 79),
         "EN", r"EN: error: INDEX\.TXT would be \d+ bytes: the reader reads 39999", 1),
        ("page of more than 6000 lines",
         {"EN/a.txt": page_source("/a", body="".join("line %d\\\n" % k for k in range(6100)))},
         "EN", r"EN/a\.txt:\d+: warning: the page has 6103 lines: the reader shows the first "
               r"6000 and points to the page's web address https://wiki\.example\.org/en/a", 0),
        ("character no code page has", {"EN/a.txt": page_source("/a", body="Snow ☃\n")},
         "EN", r"EN/a\.txt:5: warning: U\+2603 '☃' shows as '\?' on the reader", 0),
    ]

    def test_cases(self):
        for name, pages, languages, expected, status in self.CASES:
            with self.subTest(name):
                source = os.path.join(self.temp, name.replace(" ", "_"))
                output = os.path.join(source + "-out")
                write_source(source, pages, languages)
                code, _, err = run_builder(source, output)
                self.assertEqual(code, status, err)
                self.assertRegex(err, expected)
                if status:
                    self.assertIn("nothing was written", err)
                    self.assertFalse(os.path.exists(output))
                    self.assertFalse(os.path.exists(os.path.join(source, "NUMBERS.TXT")))
                else:
                    Export(output)

    def test_output_that_is_no_export_is_left_alone(self):
        source = os.path.join(self.temp, "src")
        write_source(source, {"EN/a.txt": page_source("/a")})
        output = os.path.join(self.temp, "photos")
        os.makedirs(output)
        with open(os.path.join(output, "holiday.jpg"), "wb") as handle:
            handle.write(b"\xff\xd8")
        code, _, err = run_builder(source, output)
        self.assertEqual(code, 1)
        self.assertIn("holds no WIKI.INI", err)
        self.assertEqual(os.listdir(output), ["holiday.jpg"])


# ---------------------------------------------------------------- page file format

class LimitsTest(TempCase):
    """What the reader can read, the builder writes."""

    def test_largest_exports(self):
        # (name, pages, languages, options)
        cases = [
            ("600 pages of five-digit sizes, CR LF lists", many_pages(600, body=LONG_BODY, route_tail="r"),
             "EN",
             ["--crlf"]),
            ("titles of 79 bytes", many_pages(150, 79), "EN", []),
            ("eight languages",
             {"%s/a.txt" % code: page_source("/a") for code in "EN A B C D E F G".split()},
             "EN A B C D E F G", []),
        ]
        for name, pages, languages, options in cases:
            with self.subTest(name):
                source = os.path.join(self.temp, name.replace(" ", "_"))
                output = source + "-out"
                write_source(source, pages, languages)
                code, _, err = run_builder(source, output, *options)
                self.assertEqual(code, 0, err)
                export = Export(output)
                self.assertEqual(len(export.languages), len(languages.split()))
                self.assertEqual(len(export.index["EN"]), len([p for p in pages
                                                                 if p.startswith("EN/")]))
        crlf = os.path.join(self.temp, "600_pages_of_five-digit_sizes,_CR_LF_lists-out", "EN")
        with open(os.path.join(crlf, "FILES.LST"), "rb") as handle:
            listing = handle.read()
        self.assertGreater(len(listing), 16382, "more than the old buffer held")
        self.assertEqual(listing.count(b"\r\n"), 601)
        self.assertEqual(listing.count(b"\n"), 601)
        sizes = [int(line.split()[1]) for line in listing.splitlines()]
        self.assertEqual(sum(10000 <= size <= 99999 for size in sizes), 600, "all but the home page")
        with open(os.path.join(crlf, "INDEX.TXT"), "rb") as handle:
            self.assertEqual(handle.read().count(b"\r\n"), 600)
        titles = os.path.join(self.temp, "titles_of_79_bytes-out")
        self.assertEqual(max(len(entry[6].encode()) for entry in Export(titles).index["EN"]), 79)


def listed_pages(short, long):
    """A home page, then short pages of four-digit sizes and long ones of five."""
    pages = many_pages(1 + short + long, body="```\n" + ("y" * 70 + "\n") * 14 + "```\n",
                       route_tail="r")
    for k in range(1 + short, 1 + short + long):
        pages["EN/p%04d.txt" % k] = pages["EN/p%04d.txt" % k].replace("\n\n", "\n\n" + LONG_BODY)
    return pages


class FileListReachTest(TempCase):
    """Every reader reads the first 16383 bytes of a FILES.LST; the checksums leave out
    their leading zeros so that more lists fit, and a list that still does not fit is
    written with a warning that names the pages past them."""

    KEPT = 16383
    WARNING = re.compile(r"EN: warning: FILES\.LST is (\d+) bytes even with the shortest "
                         r"numbers: a reader with a list buffer of 16 KB reads its first 16383 "
                         r"and cannot reach (\d+) pages, (.*) \(this reader reads the whole "
                         r"list; with about (\d+) pages fewer in EN it fits every reader\)\n")

    def test_lists_about_as_long_as_every_reader_reads(self):
        # (name, pages of four-digit sizes, of five, builder options, whether it fits);
        # as lists of eight-digit checksums all of them pass 16383 bytes.
        cases = [
            ("600 pages, LF ends", 429, 170, [], True),
            ("585 pages, CR LF ends", 584, 0, ["--crlf"], True),
            ("600 pages of about 10 KB, LF ends", 0, 599, [], False),
            ("600 pages of about 10 KB, CR LF ends", 0, 599, ["--crlf"], False),
        ]
        for name, short, long, options, fits in cases:
            with self.subTest(name):
                source = os.path.join(self.temp, name.replace(" ", "_"))
                output = source + "-out"
                write_source(source, listed_pages(short, long))
                code, _, err = run_builder(source, output, "--no-record", *options)
                self.assertEqual(code, 0, err)
                export = Export(output)
                folder = os.path.join(output, "EN")
                with open(os.path.join(folder, "FILES.LST"), "rb") as handle:
                    listing = handle.read()
                files = ["INDEX.TXT"] + sorted("P%07u.TXT" % entry[0]
                                               for entry in export.index["EN"])
                entries = []
                for file_name in files:
                    with open(os.path.join(folder, file_name), "rb") as handle:
                        data = handle.read()
                    entries.append((zlib.crc32(data) & 0xFFFFFFFF, len(data), file_name))
                self.assertEqual(reader_entries(listing), entries)
                line_end = "\r\n" if options else "\n"
                self.assertEqual(listing.count(line_end.encode()), len(entries))
                self.assertGreater(padded_length(entries, line_end), self.KEPT,
                                   "the case needs no short checksum: give it more pages")
                kept = reader_entries(listing, self.KEPT)
                found = self.WARNING.search(err)
                if fits:
                    self.assertLessEqual(len(listing), self.KEPT)
                    self.assertEqual(kept, entries)
                    self.assertNotIn("FILES.LST", err)
                    continue
                self.assertIsNotNone(found, err)
                missed = [entry for entry in entries if entry not in kept]
                self.assertTrue(missed)
                reached = len(entries) - len(missed)
                self.assertEqual(kept[:reached], entries[:reached])
                # A line cut inside its name names no file of the export.
                self.assertFalse({entry[2] for entry in kept[reached:]} & set(files))
                routes = {"P%07u.TXT" % entry[0]: entry[5] for entry in export.index["EN"]}
                named = ["%s (%s)" % (routes[file_name], file_name)
                         for _, _, file_name in missed]
                self.assertEqual(int(found.group(1)), len(listing))
                self.assertEqual(int(found.group(2)), len(missed))
                self.assertEqual(found.group(3), "%s and %d more, up to %s" % (
                    ", ".join(named[:3]), len(missed) - 4, named[-1]))
                lengths = sorted((len("%X %d %s%s" % (crc, size, file_name, line_end))
                                  for crc, size, file_name in entries[1:]), reverse=True)
                fewer = int(found.group(4))
                self.assertLessEqual(len(listing) - sum(lengths[:fewer]), self.KEPT)
                self.assertGreater(len(listing) - sum(lengths[:fewer - 1]), self.KEPT)


class PageFormatTest(TempCase):
    def build_body(self, body, extra_pages=None, url_line=""):
        source = os.path.join(self.temp, "src")
        output = os.path.join(self.temp, "out")
        pages = {"EN/a.txt": page_source("/a", "Ä page", body, extra=url_line),
                 "EN/b.txt": page_source("/b", "Bee")}
        pages.update(extra_pages or {})
        write_source(source, pages)
        code, _, err = run_builder(source, output)
        self.assertEqual(code, 0, err)
        with open(os.path.join(output, "EN", "P0000001.TXT"), "rb") as handle:
            return handle.read()

    def test_header(self):
        data = self.build_body("[[https://example.org/x|web]] [[/b]] [[/b|again]]\n")
        self.assertEqual(data.split(b"\n\n", 1)[0].split(b"\n"), [
            "TITLE=Ä page".encode("utf-8"), b"URL=https://wiki.example.org/en/a",
            b"L=1 https://example.org/x", b"L=2 #2"])
        data = self.build_body("x\n", url_line="url: https://example.com/a-page\n")
        self.assertTrue(data.startswith("TITLE=Ä page\nURL=https://example.com/a-page\n\nx\n"
                                        .encode("utf-8")))

    def test_letters_and_their_marks_are_composed(self):
        source = os.path.join(self.temp, "src")
        output = os.path.join(self.temp, "out")
        write_source(source, {"EN/a.txt": page_source("/a", "Z\u030cluty\u0301",
                                                      "takz\u030ce **c\u030c**\n")})
        code, _, err = run_builder(source, output)
        self.assertEqual(code, 0, err)
        self.assertNotIn("warning", err)
        export = Export(output)
        self.assertEqual(export.index["EN"][0][6], "\u017dlut\u00fd")
        header, body = export.page("EN", "/a")
        self.assertEqual(header[0], "TITLE=\u017dlut\u00fd".encode("utf-8"))
        self.assertEqual(body, ["tak\u017ee \x01b\u010d".encode("utf-8")])

    def test_body_lines(self):
        s, l, e, k = "\x01", "\x02", "\x03", "\x04"
        # (markup, expected body lines)
        cases = [
            ("= One", [s + "1One"]),
            ("== Two", [s + "2Two"]),
            ("=== Three ===", [s + "3Three"]),
            ("**b** __i__ `c  d` ==h==", [s + "bb" + s + "0 " + s + "ii" + s + "0 " + s +
                                          "cc  d" + s + "0 " + s + "hh"]),
            ("{p:pre} {q:quote} {r:rem} {t:tab} {3:x}", [
                s + "ppre" + s + "0 " + s + "qquote" + s + "0 " + s + "rrem" + s + "0 " + s +
                "ttab" + s + "0 " + s + "3x"]),
            ("> quoted", [s + "q  quoted"]),
            ("% aside", [s + "raside"]),
            ("```\n\tcode\n\n```", [s + "p         code", s + "p"]),
            ("See [[/b]], **[[/b|bold {i:it}]]**.",
             ["See " + l + "1" + e + "Bee" + k + ", " + s + "b" + l + "1" + e + "bold " + s +
              "iit" + k + s + "0."]),
            ("- one\n  more\n2. two", ["\u2022 one more", "2. two"]),
            ("a\\*\\*b\\\nc", ["a**b", "c"]),
            ("one\n\n\n\ntwo", ["one", "", "two"]),
            ("| A | B |\n|---|--:|\n| x | yy |", [
                s + "t\u250c\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2510",
                s + "t\u2502" + s + "0 " + s + "bA" + s + "0 " + s + "t\u2502" + s + "0  " + s +
                "bB" + s + "0 " + s + "t\u2502",
                s + "t\u251c\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2524",
                s + "t\u2502" + s + "0 x " + s + "t\u2502" + s + "0 yy " + s + "t\u2502",
                s + "t\u2514\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2518"]),
        ]
        for markup, expected in cases:
            with self.subTest(markup):
                data = self.build_body(markup + "\n")
                body = data.split(b"\n\n", 1)[1]
                self.assertEqual(body.decode("utf-8").split("\n")[:-1], expected)

    def test_descriptor_keys_are_inside_what_the_reader_reads(self):
        for name in ("Velkarro Wiki", "Ő" * 300):
            with self.subTest(name[:20]):
                source = os.path.join(self.temp, "named")
                output = os.path.join(self.temp, "named-out")
                write_source(source, {code + "/a.txt": page_source("/a")
                                      for code in ("EN", "HU", "DE")}, "EN, HU, DE", name=name)
                code, _, err = run_builder(source, output)
                self.assertEqual(code, 0, err)
                with open(os.path.join(output, "WIKI.INI"), "rb") as handle:
                    data = handle.read()
                self.assertLessEqual(len(data), 511)
                self.assertEqual(data.split(b"\n")[:3],
                                 [b"FORMAT=1", b"GENERATION=1", b"LANGUAGES=EN,HU,DE"])

    def test_the_wiki_name_key(self):
        # (builder options besides the source, the NAME line of WIKI.INI; None for none)
        long_name = "\u00c1" * 30
        cases = [
            ((), None),
            (("--name", "Club Wiki"), b"NAME=Club Wiki"),
            (("--name", long_name), ("NAME=" + "\u00c1" * 23).encode("utf-8")),
            (("--name", '"Quoted"'), b'NAME=""Quoted""'),
            (("--name", " two\tlines\n "), b"NAME=two lines"),
        ]
        for options, expected in cases:
            with self.subTest(options):
                source = os.path.join(self.temp, "named")
                output = os.path.join(self.temp, "named-out")
                shutil.rmtree(output, True)
                write_source(source, {"EN/a.txt": page_source("/a")}, "EN")
                code, out, err = run_builder(source, output, "--no-record", *options)
                self.assertEqual(code, 0, err)
                with open(os.path.join(output, "WIKI.INI"), "rb") as handle:
                    lines = [line for line in handle.read().split(b"\n")
                             if line.startswith(b"NAME")]
                self.assertEqual(lines, [expected] if expected else [])

    def test_descriptor_checks_every_list_within_what_the_reader_reads(self):
        # Eight languages of three letters: the longest descriptor there is.
        codes = ["LA" + chr(ord("A") + k) for k in range(8)]
        source = os.path.join(self.temp, "eight")
        output = os.path.join(self.temp, "eight-out")
        write_source(source, {code + "/a.txt": page_source("/a") for code in codes},
                     ", ".join(codes), name="W" * 200)
        code, _, err = run_builder(source, output)
        self.assertEqual(code, 0, err)
        with open(os.path.join(output, "WIKI.INI"), "rb") as handle:
            data = handle.read()
        self.assertLessEqual(len(data), 511)
        lines = data.split(b"\n")
        self.assertEqual(lines[3:11], [
            b"FILES_%s=%08X %d" % (code.encode(), zlib.crc32(listing) & 0xFFFFFFFF, len(listing))
            for code, listing in ((code, open(os.path.join(output, code, "FILES.LST"), "rb").read())
                                  for code in codes)])
        # The reader keeps 47 characters of a value.
        self.assertTrue(all(len(line.split(b"=", 1)[1]) <= 47 for line in lines[3:11]))
        Export(output)

    def test_wrapping_restarts_style_and_link(self):
        words = " ".join("word%02d" % k for k in range(30))
        data = self.build_body("**[[/b|%s]]**\n" % words)
        _, body = read_page_file(data)
        self.assertGreater(len(body), 1)
        for line in body:
            runs = body_runs(line)
            self.assertLessEqual(sum(len(text) for text, _, _ in runs), 78)
            self.assertEqual({(style, link) for _, style, link in runs}, {("b", 1)})
        self.assertEqual(" ".join("".join(text for text, _, _ in body_runs(line))
                                  for line in body), words)


# ---------------------------------------------------------------- what the readers can show

class ReachTest(TempCase):
    """What some reader's code page shows, and the one warning a language gets for the rest."""

    def test_characters(self):
        import code_page_reach
        # (character, reaches a reader, why)
        cases = [
            ("a", True, "ASCII"),
            ("é", True, "in 437 and 852"),
            ("ê", True, "in 437"),
            ("ế", True, "ê with one accent fewer"),
            ("ệ", True, "two marks dropped one at a time"),
            ("ş", True, "in 852 and 857"),
            ("ș", True, "s without its comma"),
            ("ı", True, "in 857"),
            ("ß", True, "in 437"),
            ("α", True, "in 737"),
            ("ώ", True, "Greek, spelt in Latin where 737 lacks it"),
            ("Ж", True, "in 866"),
            ("ё", True, "in 866, where the reader folds it as е"),
            ("ς", True, "final sigma, in 737"),
            ("ğ", True, "in 857"),
            ("İ", True, "in 857"),
            ("ѣ", True, "Cyrillic, spelt in Latin"),
            ("²", True, "in 437 and 850"),
            ("\u2013", True, "a dash the reader spells out"),
            ("中", False, "Han"),
            ("あ", False, "kana"),
            ("한", False, "Hangul"),
            ("ع", False, "Arabic"),
            ("ש", False, "Hebrew"),
            ("ก", False, "Thai"),
            ("क", False, "Devanagari"),
            ("ħ", False, "no code page has it, nor does its letter decompose"),
            ("☃", False, "a symbol no code page has"),
            ("\U0001F600", False, "beyond what the reader decodes"),
        ]
        for ch, expected, why in cases:
            with self.subTest(why, character="U+%04X" % ord(ch)):
                self.assertEqual(code_page_reach.reaches_a_reader(ch), expected)

    def test_script_share(self):
        import code_page_reach
        # (name, text, mostly unreached, script named)
        cases = [
            ("English", "Getting started", False, None),
            ("Greek", "Η γλώσσα", False, None),
            ("Russian", "Русский язык", False, None),
            ("Vietnamese", "Tiếng Việt", False, None),
            ("Chinese", "快速上手指南", True, "Chinese characters (Han)"),
            ("Japanese kana", "はじめに ガイド", True, "Japanese kana"),
            ("Korean", "시작하기", True, "Korean (Hangul)"),
            ("Arabic", "مرحبا بالعالم", True, "Arabic"),
            ("Hebrew", "שלום עולם", True, "Hebrew"),
            ("Chinese inside markup, whose letters are not read",
             "{p: 安装 [/~4f2a9c|配置] [https://example.org/install|文档]}", True,
             "Chinese characters (Han)"),
            ("Chinese in Markdown, whose link addresses and tags are not read",
             "[\u6587\u6863](https://example.org/docs/install-guide) <span class=\"note\">"
             "\u5b89\u88c5</span> https://example.org/more-reading", True,
             "Chinese characters (Han)"),
            ("a few Chinese words in an English page", "The word 中文 means Chinese text",
             False, None),
            ("exactly half is not more than half", "ab中文", False, None),
            ("no letters at all", "1234 -- !!", False, None),
        ]
        for name, text, mostly, script in cases:
            with self.subTest(name):
                share = code_page_reach.ScriptShare().add(text)
                self.assertEqual(share.mostly_unreached(), mostly)
                if mostly:
                    self.assertEqual(share.script(), script)

    def test_one_summary_per_language(self):
        source = os.path.join(self.temp, "src")
        write_source(source, {
            "EN/a.txt": page_source("/a", body="Snow ☃☃ and ☃, a ħ\n"),
            "EN/b.txt": page_source("/b", "Snowman ☃", body="Tiếng Việt, Ελληνικά\n"),
            "EN/c.txt": page_source("/c", body="Plain.\n"),
            "DE/a.txt": page_source("/a", body="Straße, ş, ș, α\n"),
        }, "EN DE")
        code, _, err = run_builder(source, os.path.join(self.temp, "out"))
        self.assertEqual(code, 0, err)
        self.assertIn("EN: warning: 2 characters that none of the code pages of the export's "
                      "readers (437, 850, 852, 737, 857, 866) shows, 5 times in 2 pages, show "
                      "as '?' on every reader: U+2603 '☃' 4, U+0127 'ħ' 1; most in EN/a.txt 4, "
                      "EN/b.txt 1\n", err)
        self.assertNotIn("DE: warning", err)
        self.assertEqual(len(re.findall(r"^EN: warning: .* on every reader", err, re.M)), 1)

    def test_languages_and_pages_in_scripts_no_reader_carries(self):
        chinese = "\u5feb\u901f\u4e0a\u624b"
        body = "\u8fd9\u662f\u4e2d\u6587 OK\n"
        # (name, pages, languages, routes exported by language or None for an error, message)
        cases = [
            ("a Chinese folder beside an English one",
             {"EN/a.txt": page_source("/a"), "ZH/a.txt": page_source("/a", chinese, body)},
             "EN ZH", {"EN": ["/a"]},
             r"ZH: warning: the pages of ZH are mostly Chinese characters \(Han\) \(80 % of "
             r"their letters\), which none of the code pages of the export's readers \(437, "
             r"850, 852, 737, 857, 866\) carries: the language is left out"),
            ("an Arabic folder with a few Latin words",
             {"EN/a.txt": page_source("/a"),
              "AR/a.txt": page_source("/a", "\u0645\u0631\u062d\u0628\u0627",
                                      body="\u0645\u0631\u062d\u0628\u0627 Linux\n")},
             "EN AR", {"EN": ["/a"]}, r"AR: warning: the pages of AR are mostly Arabic"),
            ("a Greek folder, which readers show",
             {"EN/a.txt": page_source("/a"),
              "EL/a.txt": page_source("/a", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac")},
             "EN EL", {"EN": ["/a"], "EL": ["/a"]}, None),
            ("nothing but Chinese",
             {"ZH/a.txt": page_source("/a", chinese, body)}, "ZH", None,
             r"wiki\.conf: error: no language is left to export"),
            ("a Chinese page nothing leads to",
             {"EN/a.txt": page_source("/a", body="Notes: [[/b]]\n"), "EN/b.txt": page_source("/b"),
              "EN/c.txt": page_source("/c", chinese, body)},
             "EN", {"EN": ["/a", "/b"]},
             r"EN/c\.txt: warning: the page is mostly Chinese characters \(Han\) \(80 % of its "
             r"letters\), .*: it is left out, not exported as a page of '\?'"),
            ("a Chinese page that another links to or is the parent of",
             {"EN/a.txt": page_source("/a", body="See [[/c|the notes]] and [[/d]].\n"),
              "EN/c.txt": page_source("/c", chinese, body),
              "EN/d.txt": page_source("/d", chinese, body),
              "EN/e.txt": page_source("/e", chinese, body),
              "EN/f.txt": page_source("/e/f", extra="parent: /e\n")},
             "EN", {"EN": ["/a", "/c", "/d", "/e", "/e/f"]},
             r"EN/c\.txt: warning: the page is mostly Chinese characters \(Han\) .*: it shows "
             r"as '\?' on every reader, and it stays because another page leads to it"),
        ]
        for name, pages, languages, exported, message in cases:
            with self.subTest(name):
                source = os.path.join(self.temp, name.replace(" ", "_"))
                output = source + "-out"
                write_source(source, pages, languages)
                code, _, err = run_builder(source, output)
                self.assertEqual(code, 0 if exported else 1, err)
                if message:
                    self.assertRegex(err, message)
                else:
                    self.assertNotIn("left out", err)
                if exported:
                    export = Export(output)
                    self.assertEqual(export.languages, list(exported))
                    for language, routes in exported.items():
                        self.assertEqual(sorted(entry[5] for entry in export.index[language]),
                                         routes)
                else:
                    self.assertFalse(os.path.exists(output))

    def test_summary_names_the_most_hit_first_and_cuts_long_lists(self):
        import code_page_reach
        tally = code_page_reach.UnreachedTally()
        for k in range(5):
            tally.add("p%d.md" % k, ["\u2600" * (k + 1) + "".join(chr(0x2601 + j)
                                                               for j in range(2 * k))])
        text = tally.warning()
        self.assertRegex(text, r"^9 characters .*, 35 times in 5 pages, .*: U\+2600 '\u2600' 15, "
                               r"U\+2601 '\u2601' 4, ")
        self.assertIn(" ...; most in p4.md 13, p3.md 10, p2.md 7 ...", text)
        self.assertIsNone(code_page_reach.UnreachedTally().warning())


if __name__ == "__main__":
    unittest.main()
