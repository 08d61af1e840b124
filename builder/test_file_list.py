#!/usr/bin/python3
"""FILES.LST as the builder writes it: the shortest forms of its numbers, read back by a
reader that keeps the whole list or only its first bytes, the lines past those bytes,
and the spelling that the generation's digest takes."""

import os
import sys
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import file_list  # noqa: E402
from test_build_export import reader_entries  # noqa: E402


class ListLineTest(unittest.TestCase):
    def test_numbers_in_their_shortest_forms(self):
        # (file's bytes, name, its line); CBF43926 is the CRC-32 of 123456789.
        cases = [
            (b"", "P0000001.TXT", "0 0 P0000001.TXT"),
            (b"123456789", "P0000002.TXT", "CBF43926 9 P0000002.TXT"),
            (b"page 31", "INDEX.TXT", "8BE5C2C 7 INDEX.TXT"),
            (b"page 398", "P0065535.TXT", "90FA4 8 P0065535.TXT"),
            (b"x" * 10000, "P0000003.TXT", "%X 10000 P0000003.TXT" % zlib.crc32(b"x" * 10000)),
        ]
        for data, name, line in cases:
            with self.subTest(line):
                self.assertEqual(file_list.list_line(name, data), line)
                for end in ("\n", "\r\n"):
                    listing = file_list.file_list([(name, data)], end)
                    self.assertEqual(listing, (line + end).encode("ascii"))
                    self.assertEqual(reader_entries(listing),
                                     [(zlib.crc32(data), len(data), name)])

    def test_a_list_reads_back_in_its_order(self):
        files = [("INDEX.TXT", b"page 31"), ("P0000001.TXT", b""), ("P0000002.TXT", b"page 398")]
        for end in ("\n", "\r\n"):
            with self.subTest(end=repr(end)):
                self.assertEqual(reader_entries(file_list.file_list(files, end)),
                                 [(zlib.crc32(data), len(data), name) for name, data in files])


class ReachTest(unittest.TestCase):
    # Names end at 9, 19 and 29 with LF ends; at 9, 20 and 31 with CR LF.
    LF = b"1 2 A.TXT\n3 4 B.TXT\n5 6 C.TXT\n"
    CRLF = LF.replace(b"\n", b"\r\n")

    def test_a_line_counts_while_its_name_ends_within_the_bytes_kept(self):
        # (list, bytes kept, names out of reach)
        cases = [
            (self.LF, 30, []),
            (self.LF, 29, []),
            (self.LF, 28, ["C.TXT"]),
            (self.LF, 19, ["C.TXT"]),
            (self.LF, 18, ["B.TXT", "C.TXT"]),
            (self.CRLF, 31, []),
            (self.CRLF, 30, ["C.TXT"]),
            (self.CRLF, 20, ["C.TXT"]),
            (self.CRLF, 19, ["B.TXT", "C.TXT"]),
            (self.LF, 8, ["A.TXT", "B.TXT", "C.TXT"]),
        ]
        for listing, kept, missed in cases:
            with self.subTest(listing=listing, kept=kept):
                self.assertEqual(file_list.names_out_of_reach(listing, kept), missed)
                # What the reader takes of those bytes agrees: the lines in reach whole,
                # a line cut in its name under no file's name.
                whole = reader_entries(listing)
                taken = reader_entries(listing, kept)
                self.assertEqual([entry for entry in taken if entry in whole],
                                 [entry for entry in whole if entry[2] not in missed])
                self.assertFalse({entry[2] for entry in taken if entry not in whole} &
                                 {entry[2] for entry in whole})

    def test_the_warning_names_the_pages_past_the_bytes_kept(self):
        files = [("INDEX.TXT", b"i")] + [("P%07u.TXT" % k, b"p" * k) for k in range(1, 7)]
        listing = file_list.file_list(files)
        routes = {"P%07u.TXT" % k: "/page-%d" % k for k in range(1, 7)}
        ends = [end for _, end, _ in file_list.list_lines(listing)]
        # (lines kept whole, the pages named)
        cases = [
            (6, "the page /page-6 (P0000006.TXT)"),
            (5, "2 pages, /page-5 (P0000005.TXT) and /page-6 (P0000006.TXT)"),
            (3, "4 pages, /page-3 (P0000003.TXT), /page-4 (P0000004.TXT), /page-5 "
                "(P0000005.TXT) and /page-6 (P0000006.TXT)"),
            (2, "5 pages, /page-2 (P0000002.TXT), /page-3 (P0000003.TXT), /page-4 "
                "(P0000004.TXT) and 1 more, up to /page-6 (P0000006.TXT)"),
            (1, "6 pages, /page-1 (P0000001.TXT), /page-2 (P0000002.TXT), /page-3 "
                "(P0000003.TXT) and 2 more, up to /page-6 (P0000006.TXT)"),
        ]
        for whole, named in cases:
            with self.subTest(whole=whole):
                kept = ends[whole - 1]
                fewer = len(files) - whole
                message = file_list.reach_warning("HU", listing, routes, kept)
                self.assertEqual(message, (
                    "FILES.LST is %d bytes even with the shortest numbers: a reader with a "
                    "list buffer of 16 KB reads its first %d and cannot reach %s (this reader "
                    "reads the whole list; with about %d page%s fewer in HU it fits every "
                    "reader)" % (len(listing), kept, named, fewer, "" if fewer == 1 else "s")))
        self.assertIsNone(file_list.reach_warning("HU", listing, routes, len(listing)))
        self.assertIsNone(file_list.reach_warning("HU", listing, routes, ends[-1]))

    def test_the_fewest_pages_to_leave_out_take_the_longest_lines(self):
        # Page lines of 18, 17, 17 and 23 bytes, and the index's of 14.
        listing = (b"1 22 P0000001.TXT\n" + b"1 2 INDEX.TXT\n" + b"1 2 P0000002.TXT\n"
                   b"1 2 P0000003.TXT\n" + b"1 2345678 P0000004.TXT\n")
        pages = {"P%07u.TXT" % k for k in range(1, 5)}
        # (bytes kept, pages to leave out)
        cases = [(len(listing), 0), (len(listing) - 1, 1), (len(listing) - 23, 1),
                 (len(listing) - 24, 2), (len(listing) - 41, 2), (len(listing) - 42, 3),
                 (0, 4)]
        for kept, fewer in cases:
            with self.subTest(kept=kept):
                self.assertEqual(file_list.pages_to_leave_out(listing, pages, kept), fewer)


class DigestFormTest(unittest.TestCase):
    def test_checksums_of_eight_digits_in_each_line(self):
        # (list, the list as the digest takes it)
        cases = [
            (b"", b""),
            (b"90FA4 8 P0000001.TXT\n", b"00090FA4 8 P0000001.TXT\n"),
            (b"0 0 P0000001.TXT\r\n8BE5C2C 7 INDEX.TXT\r\n",
             b"00000000 0 P0000001.TXT\r\n08BE5C2C 7 INDEX.TXT\r\n"),
            (b"cbf43926 9 P0000002.TXT\n", b"CBF43926 9 P0000002.TXT\n"),
            (b"CBF43926 9 P0000002.TXT\n00090FA4 8 P0000001.TXT",
             b"CBF43926 9 P0000002.TXT\n00090FA4 8 P0000001.TXT"),
        ]
        for listing, digested in cases:
            with self.subTest(listing):
                self.assertEqual(file_list.digest_form(listing), digested)
                self.assertEqual(reader_entries(file_list.digest_form(listing)),
                                 reader_entries(listing))


if __name__ == "__main__":
    unittest.main()
