#!/usr/bin/python3
"""Exports of other wikis, read by the real program: a MediaWiki dump and a Markdown
wiki folder go through the project's export builder, the export is served by a real
FTP server on 127.0.0.1, SYNC fetches it and SHOW prints a page in code pages 437
and 852."""

import bz2
import os
import subprocess
import sys
import unittest
from xml.sax.saxutils import escape

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402
from test_batch import BatchTest  # noqa: E402

DUMP_PAGES = [
    ("Main Page", "'''Welcome''' to the club wiki. Read about [[Zörda (game)|Zörda]]."),
    ("Zörda (game)",
     "{{Infobox game|year=1987}}\n"
     "'''Zörda''' is a text adventure from 1987.<ref>Club newsletter, 1988.</ref>\n"
     "== Versions ==\n"
     "* Disk &amp; tape\n"
     "# First\n"
     "# Second\n"
     "; Größe : 64 KB\n"
     "{| class=\"wikitable\"\n! Ver !! Jahr\n|-\n| 1.0 || 1987\n|}\n"
     " 10 PRINT \"ŐSZ\"\n"
     "See [[Main Page|the start]] and [https://example.org/zorda the site].\n"
     "[[Category:Games]]"),
    ("Zorda", "#REDIRECT [[Zörda (game)]]"),
]

# What SHOW prints of the page: the same text in both code pages, each in its own bytes.
ZORDA_TEXT = [
    "Year: 1987",
    "",
    "Zörda is a text adventure from 1987.[1]",
    "",
    "Versions",
    "",
    "\u2022 Disk & tape",
    "1. First",
    "2. Second",
    "Größe",
    "    64 KB",
    "",
    "\u250c\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500\u2500\u2510",
    "\u2502 Ver \u2502 Jahr \u2502",
    "\u251c\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500\u2500\u2524",
    "\u2502 1.0 \u2502 1987 \u2502",
    "\u2514\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500\u2500\u2518",
    "",
    " 10 PRINT \"ŐSZ\"",
    "",
    "See the start and the site.",
    "",
    "\u2500" * 78,
    "",
    "\u2022 [1] Club newsletter, 1988.",
]

MARKDOWN_FILES = {
    "Home.md": "# Kezdőlap\n\nÜdvözöljük! Lásd: [[Zörda]] és [a gépek](Gepek).\n",
    "Zörda.md": "# Zörda játék\n\nA **Zörda** szöveges *kalandjáték*, `1987`.\n\n"
                "- lemez\n- kazetta\n\n> „Nagyon jó” – a klub\n\n"
                "| Gép | Év |\n|---|---:|\n| C64 | 1987 |\n\n```\nLOAD \"ZORDA\",8,1\n```\n",
    "machines/Gepek.md": "Gépek listája. Vissza: [[Home]].\n",
    "_Sidebar.md": "[[Home]]\n",
}

ZORDA_MARKDOWN = [
    "Zörda játék",
    "",
    "A Zörda szöveges kalandjáték, 1987.",
    "",
    "\u2022 lemez",
    "\u2022 kazetta",
    "",
    "  „Nagyon jó” – a klub",
    "",
    "\u250c\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500\u2500\u2510",
    "\u2502 Gép \u2502   Év \u2502",
    "\u251c\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500\u2500\u2524",
    "\u2502 C64 \u2502 1987 \u2502",
    "\u2514\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500\u2500\u2518",
    "",
    " LOAD \"ZORDA\",8,1",
]


def dump_bytes(pages):
    out = ['<mediawiki xmlns="http://www.mediawiki.org/xml/export-0.11/" version="0.11" '
           'xml:lang="en"><siteinfo><sitename>Club Wiki</sitename>'
           "<base>https://club.example.org/wiki/Main_Page</base><case>first-letter</case>"
           '<namespaces><namespace key="0" /><namespace key="14">Category</namespace>'
           "</namespaces></siteinfo>"]
    for number, (title, text) in enumerate(pages, 1):
        redirect = '<redirect title="Zörda (game)" />' if text.startswith("#REDIRECT") else ""
        out.append("<page><title>%s</title><ns>0</ns><id>%d</id>%s<revision><id>%d</id>"
                   "<timestamp>2024-0%d-01T10:00:00Z</timestamp><model>wikitext</model>"
                   "<format>text/x-wiki</format><text xml:space=\"preserve\">%s</text>"
                   "</revision></page>" % (escape(title), number, redirect, number, number,
                                           escape(text)))
    out.append("</mediawiki>")
    return bz2.compress("\n".join(out).encode("utf-8"))


def in_code_page(lines, code_page):
    """SHOW's bytes for these lines: the code page's own letters, and the graphic characters
    it would send as control codes in their plain forms."""
    data = b""
    for line in lines:
        if code_page == 437:
            # Code page 437 lacks the double acute letters: the reader shows the umlauts.
            line = line.translate(str.maketrans("ŐőŰű", "ÖöÜü"))
        encoded = line.replace("\u2022", "*").replace("„", '"').replace("”", '"').replace(
            "–", "-").encode("cp%d" % code_page)
        data += encoded.rstrip(b" ") + b"\r\n"
    return data


class ImportTest(BatchTest):

    def builder(self, *arguments):
        done = subprocess.run([qh.PYTHON, qh.BUILDER] + list(arguments), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace"))
        return done.stdout.decode("utf-8")

    def sync_and_show(self, export, language, route, expected, also=()):
        """SYNC, then SHOW of the route and of the other routes that open the same page."""
        server = self.serve(export.root)
        for code_page in (437, 852):
            with self.subTest(code_page=code_page):
                program = qh.Program(self.work.path("prog-%d" % code_page))
                program.configure(server=server, lang=language, codepage=code_page)
                run = program.run("SYNC", env={"QUARVEL_PC_CODEPAGE": str(code_page)})
                self.assertEqual(run.returncode, 0, run.describe())
                # Other names of pages (redirects) open a page and are not counted as one.
                count = len([line for line in export.index_lines(language)
                             if line.split("\t")[0] != line.split("\t")[1]])
                self.assertEqual(run.lines[-1], "%s: export #%d, %d pages, %d downloaded"
                                 % (language, export.generation(), count, count))
                for shown in [route] + list(also):
                    show = program.run("SHOW", shown,
                                       env={"QUARVEL_PC_CODEPAGE": str(code_page)})
                    self.assertEqual(show.returncode, 0, show.describe())
                    self.assertFalse(show.sanitizer_report(), show.describe())
                    self.assertEqual(show.out, in_code_page(expected, code_page))

    def dump_export(self):
        """The export of the dump of DUMP_PAGES; returns its folder."""
        dump = self.work.path("club.xml.bz2")
        with open(dump, "wb") as handle:
            handle.write(dump_bytes(DUMP_PAGES))
        root = self.work.path("export")
        self.builder("--mediawiki", dump, root)
        return root

    def test_mediawiki_dump(self):
        root = self.dump_export()
        export = qh.Export(root)
        routes = [line.split("\t")[5] for line in export.index_lines("EN")]
        self.assertEqual(routes[0], "/Main_Page")
        self.assertEqual(len(routes), 3, "the redirect is a line of the contents")
        self.assertIn(b"\nNAME=Club Wiki\n", export.wiki_ini())
        zorda = [route for route in routes if route not in ("/Main_Page", "/Zorda")][0]
        # The redirect's line opens the page it names.
        self.sync_and_show(export, "EN", zorda, ZORDA_TEXT, also=["/Zorda"])

    def test_markdown_folder_beside_the_dump(self):
        root = self.dump_export()
        folder = self.work.folder("wiki")
        for name, text in MARKDOWN_FILES.items():
            path = os.path.join(folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
        out = self.builder("--markdown", folder, root, "--language", "HU")
        self.assertIn("EN 2 pages, HU 3 pages", out)
        export = qh.Export(root)
        self.assertIn(b"LANGUAGES=EN,HU", export.wiki_ini())
        self.assertIn(b"\nNAME=Club Wiki\n", export.wiki_ini(), "the dump's name stays")
        zorda = [line.split("\t")[5] for line in export.index_lines("HU")
                 if line.split("\t")[6] == "Zörda játék"][0]
        self.assertEqual(zorda, "/Zorda")
        self.sync_and_show(export, "HU", zorda, ZORDA_MARKDOWN)


if __name__ == "__main__":
    unittest.main()
