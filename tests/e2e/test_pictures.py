"""The README's pictures are the program's: scripts/pictures.sh, run with
the binary under test into a fresh folder, must give the very files that
docs/ holds.  When this fails after a change of the screen or of the demo
wiki, run `bash scripts/pictures.sh` and commit the new pictures."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import quarvel_harness as harness  # noqa: E402

DOCS = os.path.join(harness.SOURCE, "docs")
SCRIPT = os.path.join(harness.SOURCE, "scripts", "pictures.sh")


@unittest.skipUnless(harness.binary(), "the quarvel binary is not built")
class PicturesTest(unittest.TestCase):

    def test_the_committed_pictures_are_what_the_program_shows(self):
        committed = sorted(name for name in os.listdir(DOCS) if name.endswith(".png"))
        with tempfile.TemporaryDirectory(prefix="quarvel-pictures-") as folder:
            done = subprocess.run(["bash", SCRIPT, "--binary", harness.binary(), folder],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
            self.assertEqual(0, done.returncode, done.stdout.decode("utf-8", "replace"))
            taken = sorted(os.listdir(folder))
            self.assertEqual(committed, taken)
            for name in taken:
                with open(os.path.join(folder, name), "rb") as fresh, \
                        open(os.path.join(DOCS, name), "rb") as kept:
                    self.assertTrue(fresh.read() == kept.read(),
                                    "docs/%s is not what the program shows now: run "
                                    "bash scripts/pictures.sh and commit the pictures" % name)


if __name__ == "__main__":
    unittest.main()
