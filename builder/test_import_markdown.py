#!/usr/bin/python3
"""Tests of the Markdown import of the export builder: small wiki folders written here,
built with the builder's command line and read back by the builder tests' export reader."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from test_build_export import Export  # noqa: E402
from test_import_mediawiki import RULE, ImportCase, dump_xml, page_lines, run_builder  # noqa

# (file, markdown, expected body lines)
CONSTRUCTS = [
    ("Styles.md", "Some *emphasis*, **bold**, `a code`, ***both***.\n",
     ["Some {i:emphasis}, {b:bold}, {c:a code}, {b:both}."]),
    ("Headings.md", "# One\n\nText\n## Two\n### Three\n#### Four\nSetext\n======\n",
     ["{1:One}", "", "Text", "", "{2:Two}", "", "{3:Three}", "", "{3:Four}", "", "{1:Setext}"]),
    ("Lists.md", "- a\n  - b\n- c\n\n3. three\n4. four\n\n* loose\n\n  second paragraph\n",
     ["\u2022 a", "  \u2022 b", "\u2022 c", "", "3. three", "4. four", "",
      "\u2022 loose", "  second paragraph"]),
    ("Code.md", "Before\n\n```python\nif a < b:\n\tpass\n```\n\n    indented code\n",
     ["Before", "", "{p: if a < b:}", "{p:         pass}", "", "{p: indented code}"]),
    ("Quotes.md", "> quoted *text*\n> more\n>\n> second\n",
     ["{q:  quoted }{i:text}{q: more}", "", "{q:  second}"]),
    ("Tables.md", "| Name | Year |\n|:-----|-----:|\n| PC | 1981 |\n| Amiga | 1985 |\n",
     ["{t:\u250c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u252c\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2510}",
      "{t:\u2502} {b:Name}  {t:\u2502} {b:Year} {t:\u2502}",
      "{t:\u251c\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u253c\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2524}",
      "{t:\u2502} PC    {t:\u2502} 1981 {t:\u2502}",
      "{t:\u2502} Amiga {t:\u2502} 1985 {t:\u2502}",
      "{t:\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2534\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2518}"]),
    ("Links.md", "[a](Getting-Started) [b](./Getting-Started.md#part) [c](getting%20started) "
     "[[Getting Started]] [[the guide|Getting-Started]] [x](Nope) [web](https://example.org/a)"
     "\n\n<https://example.org/auto> and https://example.org/bare.\n\n"
     "[signs](<https://example.org/a]]b|c d>)\n",
     ["[/Getting-Started|a] [/Getting-Started|b] [/Getting-Started|c] "
      "[/Getting-Started|Getting Started] [/Getting-Started|the guide] x "
      "[https://example.org/a|web]", "",
      "[https://example.org/auto|https://example.org/auto] and "
      "[https://example.org/bare|https://example.org/bare].", "",
      "[https://example.org/a%5D%5Db%7Cc%20d|signs]"]),
    ("Images.md", "![A picture of *it*](pic.png) [[logo.png]] after\n",
     ["A picture of it after"]),
    ("Rules.md", "above\n\n---\n\nbelow <br> next\n\n<div>\n<b>html</b> &amp; text\n</div>\n",
     ["above", "", RULE, "", "below", "next", "", "html & text"]),
    ("Signs.md", "a \\*\\* b __ c == d [[ e {x: f} | g\n",
     ["a ** b __ c == d [[ e {x: f} | g"]),
    ("Notes.md", "A claim[^1], another[^n] and [^1] again, [^x] unknown.\n\n"
     "[^n]: The second\n    note.\n[^1]: First *note*.\n[^o]: Never named.\n",
     ["A claim[1], another[2] and [1] again, [^x] unknown.", "", RULE, "",
      "\u2022 [1] First {i:note}.", "\u2022 [2] The second note.", "\u2022 [3] Never named."]),
    ("Strike.md", "It was ~~wrong~~ right.\n", ["It was wrong right."]),
    ("Pictures.md", '<p>Logo: <img src="a.png" alt="The club logo"></p>\n\n'
     "Inline <img alt='small' src=b.png> pic and <img src=c.png>.\n",
     ["Logo: The club logo", "", "Inline small pic and ."]),
    ("Accents.md", "# Z\u030cluty\u0301 ku\u030an\u030c\n\ntakz\u030ce\n",
     ["{1:\u017dlut\u00fd k\u016f\u0148}", "", "tak\u017ee"]),
    ("Twins.md", "[t](guides/Getting-Started.html) [u](Getting-Started.htm) [v](../Home.md)\n",
     ["[/Getting-Started|t] [/Getting-Started|u] [/Home|v]"]),
    ("Late-Title.md", "Text first.\n\n# A heading later\n",
     ["Text first.", "", "{1:A heading later}"]),
    ("Small-First.md", "## Defaults\n\nText.\n", ["{2:Defaults}", "", "Text."]),
]


def write_folder(folder, files):
    for name, text in files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)


class ConstructTest(ImportCase):
    @classmethod
    def setUpClass(cls):
        cls.temp_class = tempfile.mkdtemp(prefix="quarvel-markdown-")
        cls.folder = os.path.join(cls.temp_class, "wiki")
        files = {name: text for name, text, _ in CONSTRUCTS}
        files.update({"guides/Getting-Started.md": "Start here. Back [home](Home).\n",
                      "Home.md": "---\ntitle: The home page\ndate: 2024-02-03\n---\n# Ignored\n"
                                 "Welcome.\n",
                      "_Sidebar.md": "[[Home]]\n", ".hidden/Secret.md": "no\n",
                      "notes.txt": "not a page\n"})
        write_folder(cls.folder, files)
        cls.output = os.path.join(cls.temp_class, "export")
        cls.result = run_builder("--markdown", cls.folder, cls.output, "--web",
                                 "https://github.com/club/retro/wiki{route}")
        cls.export = Export(cls.output) if cls.result[0] == 0 else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.temp_class, True)

    def test_constructs(self):
        self.assertEqual(self.result[0], 0, self.result[2])
        for name, _, expected in CONSTRUCTS:
            with self.subTest(name):
                self.assertEqual(page_lines(self.export, "EN", "/" + name[:-3]), expected)

    def test_pages_titles_and_dates(self):
        entries = {entry[5]: entry for entry in self.export.index["EN"]}
        self.assertEqual(sorted(entries), sorted(["/" + name[:-3] for name, _, _ in CONSTRUCTS]
                                                 + ["/Getting-Started", "/Home"]))
        self.assertEqual(self.export.index["EN"][0][5], "/Home", "the home page comes first")
        self.assertEqual(entries["/Home"][6], "The home page")
        self.assertEqual(entries["/Home"][3], 1706918400)       # 2024-02-03
        # A level-1 heading that opens the file titles it; any other: the file name does.
        self.assertEqual(entries["/Headings"][6], "One")
        self.assertEqual(entries["/Accents"][6], "\u017dlut\u00fd k\u016f\u0148")
        self.assertEqual(entries["/Late-Title"][6], "Late Title")
        self.assertEqual(entries["/Small-First"][6], "Small First")
        self.assertEqual(entries["/Getting-Started"][6], "Getting Started")
        self.assertEqual(page_lines(self.export, "EN", "/Home"), ["{1:Ignored}", "", "Welcome."])
        header, _ = self.export.page("EN", "/Getting-Started")
        self.assertIn(b"URL=https://github.com/club/retro/wiki/Getting-Started", header)
        self.assertRegex(self.result[2], r"Links\.md:1: warning: link to Nope: no such page")


class FolderTest(ImportCase):
    def git(self, folder, *arguments, when=None):
        env = dict(os.environ, GIT_AUTHOR_NAME="t", GIT_AUTHOR_EMAIL="t@example.org",
                   GIT_COMMITTER_NAME="t", GIT_COMMITTER_EMAIL="t@example.org")
        if when:
            env.update(GIT_AUTHOR_DATE=when, GIT_COMMITTER_DATE=when)
        subprocess.run(["git", "-C", folder] + list(arguments), check=True, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def test_dates_come_from_the_last_commit_of_each_page(self):
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Home.md": "# Home\n", "Other.md": "# Other\n"})
        self.git(folder, "init", "-q")
        self.git(folder, "add", "Home.md", "Other.md")
        self.git(folder, "commit", "-qm", "first", when="2021-01-01T00:00:00Z")
        write_folder(folder, {"Other.md": "# Other, changed\n"})
        self.git(folder, "commit", "-qam", "second", when="2022-06-01T12:00:00Z")
        write_folder(folder, {"Draft.md": "# Draft\n"})
        output = os.path.join(self.temp, "out")
        self.build_ok("--markdown", folder, output)
        dates = {entry[5]: entry[3] for entry in Export(output).index["EN"]}
        self.assertEqual(dates["/Home"], 1609459200)
        self.assertEqual(dates["/Other"], 1654084800)
        self.assertEqual(dates["/Draft"], int(os.stat(os.path.join(folder, "Draft.md")).st_mtime))
        # A fresh clone gives the same export, byte for byte.
        clone = os.path.join(self.temp, "clone")
        subprocess.run(["git", "clone", "-q", folder, clone], check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.remove(os.path.join(folder, "Draft.md"))
        first, second = os.path.join(self.temp, "a"), os.path.join(self.temp, "b")
        self.build_ok("--markdown", folder, first)
        self.build_ok("--markdown", clone, second)
        for name in ("INDEX.TXT", "FILES.LST"):
            with open(os.path.join(first, "EN", name), "rb") as one, \
                    open(os.path.join(second, "EN", name), "rb") as two:
                self.assertEqual(one.read(), two.read())

    def test_names_in_two_folders_and_files_that_are_no_pages(self):
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Setup.md": "Top. [[Setup]]\n",
                              "old/Setup.md": "Old. [[Setup]] [here](Setup.md)\n",
                              "Bad.md": "x"})
        with open(os.path.join(folder, "Bad.md"), "wb") as handle:
            handle.write(b"Caf\xe9 latin-1\n")
        secret = self.write("private/key.md", b"not for the public\n")
        os.symlink(secret, os.path.join(folder, "Key.md"))
        os.symlink(os.path.join(folder, "Setup.md"), os.path.join(folder, "Again.md"))
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--markdown", folder, output)
        export = Export(output)
        self.assertEqual(sorted(entry[5] for entry in export.index["EN"]),
                         ["/Again", "/Bad", "/Setup", "/old/Setup"])
        self.assertIn("Key.md: warning: a link to a file outside the folder: left out", err)
        self.assertEqual(page_lines(export, "EN", "/Setup"), ["Top. [/Setup|Setup]"])
        # A wiki link names a page wherever it lies; a Markdown link is relative.
        self.assertEqual(page_lines(export, "EN", "/old/Setup"),
                         ["Old. [/Setup|Setup] [/old/Setup|here]"])
        self.assertIn("a page named Setup is in another folder too", err)
        self.assertIn("Bad.md:1: warning: not UTF-8 text (byte 0xE9)", err)
        self.assertEqual(page_lines(export, "EN", "/Bad"), ["Caf\ufffd latin-1"])

    def test_markdown_language_beside_a_mediawiki_one(self):
        output = os.path.join(self.temp, "export")
        dump = self.write("en.xml", dump_xml([("Home", "Hello, takz\u030ce.")]))
        self.build_ok("--mediawiki", dump, output)
        self.assertEqual(page_lines(Export(output), "EN", "/Home"), ["Hello, tak\u017ee."],
                         "a letter and its mark are one character in a dump's text too")
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Home.md": "# Kezdőlap\n\nSzia.\n"})
        out, _ = self.build_ok("--markdown", folder, output, "--language", "HU")
        self.assertIn("EN 1 pages, HU 1 pages", out)
        export = Export(output)
        self.assertEqual(export.index["HU"][0][0], export.index["EN"][0][0])
        self.assertEqual(export.index["HU"][0][6], "Kezdőlap")

    def test_mdbook_contents(self):
        folder = os.path.join(self.temp, "book")
        write_folder(folder, {
            "book.toml": "[book]\ntitle = \"B\"\n",
            "src/SUMMARY.md": "# Summary\n\n[Introduction](README.md)\n\n# Part\n\n"
                              "- [Errors](error/index.md)\n"
                              "    - [Abort and unwind](error/abort_unwind.md)\n"
                              "        - [Deeper](error/deeper.md)\n"
                              "- [Later](later.md)\n- [Draft]()\n\n[Credits](credits.md)\n",
            "src/README.md": "# Intro\n\n[errors](error/) [abort](error/abort_unwind.html)\n",
            "src/error/index.md": "Back to [intro](../README.md).\n",
            "src/error/abort_unwind.md": "# Own heading\n",
            "src/error/deeper.md": "deep\n",
            "src/later.md": "---\ntitle: Its front matter\n---\nlater\n",
            "src/credits.md": "credits\n", "src/stray.md": "not listed\n"})
        output = os.path.join(self.temp, "out")
        self.build_ok("--markdown", folder, output, "--web", "https://b.example.org/b{route}.html")
        export = Export(output)
        # (route, level, title) in contents order: SUMMARY.md's order, levels and titles;
        # a page it leaves out comes last, and SUMMARY.md itself is no page.
        self.assertEqual([(e[5], e[2], e[6]) for e in export.index["EN"]],
                         [("/README", 0, "Introduction"), ("/index", 0, "Errors"),
                          ("/abort-unwind", 1, "Abort and unwind"), ("/deeper", 2, "Deeper"),
                          ("/later", 0, "Later"), ("/credits", 0, "Credits"),
                          ("/stray", 0, "stray")])
        numbers = {e[5]: e[0] for e in export.index["EN"]}
        parents = {e[5]: e[1] for e in export.index["EN"]}
        self.assertEqual(parents["/deeper"], numbers["/abort-unwind"])
        self.assertEqual(parents["/abort-unwind"], numbers["/index"])
        self.assertEqual(page_lines(export, "EN", "/README"),
                         ["{1:Intro}", "", "[/index|errors] [/abort-unwind|abort]"])
        self.assertEqual(page_lines(export, "EN", "/index"), ["Back to [/README|intro]."])
        header, _ = export.page("EN", "/abort-unwind")
        self.assertIn(b"URL=https://b.example.org/b/error/abort_unwind.html", header)

    def test_sidebar_order_and_web_addresses(self):
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Home.md": "Welcome\n\n## Donations\n",
                              "_Sidebar.md": "* [[Setup]]\n* [Config](FF.CFG-Configuration-File)"
                                             "\n* [[Home]]\n* [out](https://example.org/)\n",
                              "FF.CFG-Configuration-File.md": "## Defaults\n",
                              "guides/Setup.md": "setup\n", "Alpha.md": "a\n"})
        output = os.path.join(self.temp, "out")
        self.build_ok("--markdown", folder, output, "--web", "https://g.example.org/w{route}")
        export = Export(output)
        self.assertEqual([(e[5], e[6]) for e in export.index["EN"]],
                         [("/Setup", "Setup"), ("/FF.CFG-Configuration-File",
                                                "FF.CFG Configuration File"),
                          ("/Home", "Home"), ("/Alpha", "Alpha")])
        # A GitHub wiki (it has a Home page) addresses a page by its name alone.
        header, _ = export.page("EN", "/Setup")
        self.assertIn(b"URL=https://g.example.org/w/Setup", header)
        # A tree of folders without one keeps the folders in the address.
        tree = os.path.join(self.temp, "site")
        write_folder(tree, {"index.md": "top\n", "docs/setup guide.md": "x\n"})
        output = os.path.join(self.temp, "site-out")
        self.build_ok("--markdown", tree, output, "--web", "https://s.example.org{route}.html")
        header, _ = Export(output).page("EN", "/setup-guide")
        self.assertIn(b"URL=https://s.example.org/docs/setup-guide.html", header)

    def test_empty_folder(self):
        folder = os.path.join(self.temp, "empty")
        write_folder(folder, {"_Footer.md": "x\n", "readme.txt": "y\n"})
        code, _, err = run_builder("--markdown", folder, os.path.join(self.temp, "out"))
        self.assertEqual(code, 1)
        self.assertIn("the folder has no .md page", err)


ZH = "# \u5feb\u901f\u4e0a\u624b\n\n\u8fd9\u662f\u4e2d\u6587\u6587\u6863\u3002\n"

# (name, files, languages with their routes in contents order, warnings)
LOCALE_TREES = [
    ("VuePress: folders named by their language beside the pages they translate",
     {"README.md": "# Home\n", "guide/README.md": "# Guide\n", "guide/install.md": "x\n",
      "de/README.md": "# Start\n", "de/guide/install.md": "Installieren\n",
      "ja/README.md": "# \u306f\u3058\u3081\u306b\n\n\u30ac\u30a4\u30c9\u3067\u3059\n",
      "ja/guide/install.md": "\u30a4\u30f3\u30b9\u30c8\u30fc\u30eb\n"},
     {"EN": ["/README", "/guide/README", "/install"], "DE": ["/README", "/install"]},
     [r"ja: warning: the pages of ja \(language JA\) are mostly Japanese kana \(100 % of their "
      r"letters\), which none of the code pages of the export's readers \(437, 850, 852, 737, "
      r"857, 866\) carries: the language is left out"]),
    ("Docusaurus: i18n/<code>/ holds each translation",
     {"docs/intro.md": "# Intro\n", "docs/usage.md": "# Usage\n",
      "i18n/fr/docusaurus-plugin-content-docs/current/intro.md": "# Introduction\n",
      "i18n/ru/docusaurus-plugin-content-docs/current/usage.md":
          "# \u0418\u0441\u043f\u043e\u043b\u044c\u0437\u043e\u0432\u0430\u043d\u0438\u0435\n"},
     {"EN": ["/intro", "/usage"], "FR": ["/intro"], "RU": ["/usage"]}, []),
    ("a locales folder, two regions of one language",
     {"index.md": "# Home\n", "locales/pt-BR/index.md": "# In\u00edcio\n",
      "locales/pt-PT/index.md": "# P\u00e1gina inicial\n", "locales/zh-CN/index.md": ZH},
     {"EN": ["/index"], "PT": ["/index"], "PTP": ["/index"]},
     [r"locales/zh-CN: warning: the pages of locales/zh-CN \(language ZH\) are mostly Chinese "
      r"characters \(Han\)"]),
    ("folders named like a language that translate nothing",
     {"Home.md": "# Home\n", "ml/model.md": "# Models\n", "id/README.md": "# Ids\n"},
     {"EN": ["/Home", "/README", "/model"]}, []),
    ("VuePress in docs/: the translations beside the pages there",
     {"package.md": "# Package\n", "docs/README.md": "# Home\n",
      "docs/guide/setup.md": "# Setup\n", "docs/de/guide/setup.md": "# Einrichten\n",
      "docs/zh/guide/setup.md": ZH, "src/index.md": "# Sources\n",
      "src/ml/index.md": "# Models\n", "src/ml/setup.md": "# Model setup\n"},
     {"EN": ["/README", "/index", "/package", "/setup", "/src/ml/index", "/src/ml/setup"],
      "DE": ["/setup"]},
     [r"docs/zh: warning: the pages of docs/zh \(language ZH\) are mostly Chinese"]),
    ("a folder of the tree's own language",
     {"Home.md": "# Home\n", "en/Home.md": "# Home again\n"},
     {"EN": ["/Home", "/en/Home"]}, [r"a page named Home is in another folder too"]),
    ("translations only, none at the top",
     {"de/index.md": "# Start\n", "de/setup.md": "# Einrichten\n",
      "fr/setup.md": "# Installation\n"},
     {"DE": ["/index", "/setup"], "FR": ["/setup"]}, []),
    ("a page mostly in Chinese in an English wiki",
     {"Home.md": "See [the Chinese notes](Notes-zh).\n", "Notes-zh.md": ZH,
      "Notes-el.md": "# \u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac\n"},
     {"EN": ["/Home", "/Notes-el"]},
     [r"Notes-zh\.md: warning: the page is mostly Chinese characters \(Han\) \(100 % of its "
      r"letters\), .*: it is left out, not exported as a page of '\?'"]),
]


class LanguagesAndScriptsTest(ImportCase):
    def test_locale_trees(self):
        for name, files, languages, warnings in LOCALE_TREES:
            with self.subTest(name):
                folder = os.path.join(self.temp, str(LOCALE_TREES.index(
                    (name, files, languages, warnings))))
                write_folder(folder, files)
                output = folder + "-out"
                _, err = self.build_ok("--markdown", folder, output)
                export = Export(output)
                self.assertEqual(sorted(export.languages), sorted(languages), err)
                for code, routes in languages.items():
                    self.assertEqual(sorted(entry[5] for entry in export.index[code]), routes,
                                     err)
                    self.assertEqual({entry[4] for entry in export.index[code]}, {code})
                for warning in warnings:
                    self.assertRegex(err, warning)
                # A translation is the page of the same route, under the same number.
                numbers = {}
                for code in export.languages:
                    for entry in export.index[code]:
                        self.assertEqual(numbers.setdefault(entry[5], entry[0]), entry[0])
                self.assertNotIn("????", "".join(entry[6] for code in export.languages
                                                 for entry in export.index[code]))

    def test_links_to_a_page_left_out_are_text(self):
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Home.md": "See [the Chinese notes](Notes-zh).\n",
                              "Notes-zh.md": ZH})
        output = os.path.join(self.temp, "out")
        self.build_ok("--markdown", folder, output)
        self.assertEqual(page_lines(Export(output), "EN", "/Home"), ["See the Chinese notes."])

    def test_a_tree_of_nothing_but_pages_left_out(self):
        folder = os.path.join(self.temp, "wiki")
        write_folder(folder, {"Home.md": ZH, "Other.md": ZH})
        code, _, err = run_builder("--markdown", folder, os.path.join(self.temp, "out"))
        self.assertEqual(code, 1)
        self.assertEqual(err.count("it is left out"), 2)
        self.assertIn("error: every page is left out (the warnings above say why): nothing is "
                      "left to export", err)
        self.assertFalse(os.path.exists(os.path.join(self.temp, "out")))

    def test_pages_of_a_dump_in_scripts_no_reader_carries(self):
        zh = "\u8fd9\u662f\u4e2d\u6587\u6587\u6863\uff0c\u5feb\u901f\u4e0a\u624b\u3002"
        greek = "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"
        # The titles' letters count too: "Other" is 5 of 15.
        dump = self.write("d.xml", dump_xml([("Home", "See [[Notes]]."), ("Notes", zh),
                                             ("Other", zh), ("Greek", greek)]))
        output = os.path.join(self.temp, "out")
        _, err = self.build_ok("--mediawiki", dump, output)
        self.assertEqual(sorted(entry[5] for entry in Export(output).index["EN"]),
                         ["/Greek", "/Home", "/Notes"])
        self.assertRegex(err, r"\[Other\]: warning: the page is mostly Chinese characters "
                              r"\(Han\) \(66 % of its letters\), .*: it is left out")
        self.assertRegex(err, r"\[Notes\]: warning: the page is mostly Chinese characters "
                              r"\(Han\) .*: it shows as '\?' on every reader, and it stays "
                              r"because another page leads to it")

    def test_translations_beside_a_kept_language_and_web_addresses(self):
        output = os.path.join(self.temp, "export")
        dump = self.write("hu.xml", dump_xml([("Home", "Szia.")], lang="hu"))
        self.build_ok("--mediawiki", dump, output, "--language", "HU")
        folder = os.path.join(self.temp, "site")
        write_folder(folder, {"Home.md": "# Home\n", "guide/setup.md": "# Setup\n",
                              "de/guide/setup.md": "# Einrichten\n"})
        out, _ = self.build_ok("--markdown", folder, output, "--web",
                               "https://s.example.org{route}")
        self.assertIn("HU 1 pages, EN 2 pages, DE 1 pages", out)
        export = Export(output)
        # A GitHub wiki (it has a Home page) addresses a page by its name, in every language.
        header, _ = export.page("DE", "/setup")
        self.assertIn(b"URL=https://s.example.org/setup", header)
        self.assertEqual(export.index["EN"][0][0], export.index["HU"][0][0])
        site = os.path.join(self.temp, "docs")
        write_folder(site, {"index.md": "# Docs\n", "guide/setup.md": "# Setup\n",
                            "de/guide/setup.md": "# Einrichten\n"})
        output = os.path.join(self.temp, "docs-out")
        self.build_ok("--markdown", site, output, "--web", "https://d.example.org{route}.html")
        export = Export(output)
        # A site of folders keeps the translation's folder in the address.
        for code, address in (("EN", b"/guide/setup"), ("DE", b"/de/guide/setup")):
            header, _ = export.page(code, "/setup")
            self.assertIn(b"URL=https://d.example.org" + address + b".html", header)


if __name__ == "__main__":
    unittest.main()
