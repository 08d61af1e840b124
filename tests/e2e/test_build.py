#!/usr/bin/python3
"""The build as someone meets it who wants the program and not its tests: a
machine without GoogleTest configures and gets the program's targets."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as qh  # noqa: E402


@unittest.skipIf(shutil.which("cmake") is None or shutil.which("ninja") is None,
                 "cmake and ninja are not installed")
class BuildTest(unittest.TestCase):

    def configure(self, *options):
        build = tempfile.mkdtemp(prefix="quarvel-build-")
        self.addCleanup(shutil.rmtree, build, True)
        done = subprocess.run(["cmake", "-S", qh.SOURCE, "-B", build, "-G", "Ninja"] + list(options),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        return build, done.returncode, done.stdout.decode("utf-8", "replace")

    def has_target(self, build, target):
        """Ninja knows the target (asked of its build graph; nothing is built)."""
        done = subprocess.run(["ninja", "-C", build, "-t", "query", target],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        return done.returncode == 0

    def test_without_googletest_the_program_is_still_built(self):
        # As on a machine where find_package cannot find GoogleTest.
        build, status, output = self.configure("-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON")
        self.assertEqual(status, 0, output)
        self.assertIn("GoogleTest was not found: the program is built without its tests", output)
        self.assertTrue(self.has_target(build, "quarvel"))
        self.assertFalse(self.has_target(build, "wiki_core_test"))

    def test_with_googletest_the_tests_are_built_too(self):
        build, status, output = self.configure()
        self.assertEqual(status, 0, output)
        if "GoogleTest was not found" in output:
            self.skipTest("GoogleTest is not installed")
        self.assertTrue(self.has_target(build, "quarvel"))
        self.assertTrue(self.has_target(build, "wiki_core_test"))


if __name__ == "__main__":
    unittest.main()
