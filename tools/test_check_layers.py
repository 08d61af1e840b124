#!/usr/bin/python3
"""The layer check refuses every include that points up a column, across the two
columns where they do not meet, or at nothing, and lets the rest pass."""

import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import check_layers  # noqa: E402

# The headers of the small tree every case includes from.
HEADERS = ["base/error_text.h", "text/strings.h", "settings/settings.h", "platform/services.h",
           "files/whole_file.h", "store/page_index.h", "net/ftp_client.h", "wiki/wiki_core.h",
           "ui/browser.h", "app/run.h", "machine/machine.h", "machine/posix/host.h",
           "dos/dos_screen.h", "entry/entry.h", "tests/support/fake.h"]

# (the source, the header it includes, whether the check lets it pass)
CASES = [
    # Down the program's column, and within a layer.
    ("text/strings.cpp", "base/error_text.h", True),
    ("app/run.cpp", "wiki/wiki_core.h", True),
    ("ui/browser.cpp", "store/page_index.h", True),
    ("wiki/wiki_core.cpp", "net/ftp_client.h", True),
    ("store/page_index.cpp", "store/page_index.h", True),
    # Up the program's column, and between the two folders of one rank.
    ("base/error_text.cpp", "text/strings.h", False),
    ("wiki/wiki_core.cpp", "ui/browser.h", False),
    ("store/page_index.cpp", "net/ftp_client.h", False),
    ("net/ftp_client.cpp", "store/page_index.h", False),
    # Down the machine's column, and its subfolders as its own layer.
    ("dos/dos_screen.cpp", "machine/machine.h", True),
    ("machine/posix/host.cpp", "machine/machine.h", True),
    ("machine/machine.cpp", "machine/posix/host.h", True),
    # Up the machine's column.
    ("machine/machine.cpp", "dos/dos_screen.h", False),
    ("machine/posix/host.cpp", "dos/dos_screen.h", False),
    # From the machine into the program: only the reaches it has.
    ("machine/machine.cpp", "base/error_text.h", True),
    ("machine/posix/host.cpp", "text/strings.h", True),
    ("machine/machine.cpp", "platform/services.h", False),
    ("dos/dos_screen.cpp", "base/error_text.h", True),
    ("dos/dos_screen.cpp", "text/strings.h", True),
    ("dos/dos_screen.cpp", "platform/services.h", True),
    ("dos/dos_screen.cpp", "files/whole_file.h", False),
    ("dos/dos_screen.cpp", "app/run.h", False),
    # From the program into the machine: never.
    ("app/run.cpp", "dos/dos_screen.h", False),
    ("platform/services.cpp", "machine/machine.h", False),
    ("base/error_text.cpp", "machine/posix/host.h", False),
    # The entry point meets both columns; nothing includes it.
    ("entry/entry.cpp", "app/run.h", True),
    ("entry/entry.cpp", "dos/dos_screen.h", True),
    ("entry/entry.cpp", "machine/machine.h", True),
    ("app/run.cpp", "entry/entry.h", False),
    ("dos/dos_screen.cpp", "entry/entry.h", False),
    # Outside the layers: the program includes none of it, tests include anything.
    ("app/run.cpp", "tests/support/fake.h", False),
    ("tests/support/fake.cpp", "dos/dos_screen.h", True),
]


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quarvel-layers-")
        self.addCleanup(shutil.rmtree, self.root, True)
        for header in HEADERS:
            self.write(header, "#pragma once\n")

    def write(self, name, text):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text)

    def test_each_include_is_judged_by_its_columns(self):
        for source, header, passes in CASES:
            with self.subTest(source=source, header=header):
                self.write(source, '// a line before\n#include "%s"\n' % header)
                faults = check_layers.check(self.root)
                os.remove(os.path.join(self.root, source))
                if passes:
                    self.assertEqual(faults, [])
                else:
                    folder, name = os.path.split(source)
                    self.assertEqual(faults, [
                        "%s:2: %s (layer %s) includes %s from the layer %s, which is not below "
                        "it" % (source, name, folder, header, os.path.dirname(header))])

    def test_an_include_of_nothing_is_named(self):
        self.write("ui/browser.cpp", '#include "ui/gone.h"\n#include "base/error_text.h"\n')
        self.assertEqual(check_layers.check(self.root),
                         ["ui/browser.cpp:1: includes ui/gone.h, which does not exist"])

    def test_the_tests_tools_and_builds_are_not_checked(self):
        for folder in ("tests/unit", "tools", "build-asan", "demo"):
            with self.subTest(folder=folder):
                self.write(folder + "/x.cpp", '#include "nowhere/gone.h"\n')
                self.assertEqual(check_layers.check(self.root), [])
                os.remove(os.path.join(self.root, folder, "x.cpp"))

    def test_every_layer_stands_in_one_column_once(self):
        folders = [folder for column in check_layers.COLUMNS for group in column
                   for folder in group]
        self.assertEqual(len(folders), len(set(folders)))
        self.assertNotIn(check_layers.MEETING, folders)
        for layer, reach in check_layers.REACHES.items():
            with self.subTest(layer=layer):
                self.assertIn(layer, [f for group in check_layers.MACHINE for f in group])
                self.assertTrue(reach <= {f for group in check_layers.PROGRAM for f in group})


if __name__ == "__main__":
    unittest.main()
