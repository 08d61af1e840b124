#!/usr/bin/python3
"""Takes the README's pictures of the browser: the demo wiki's export on a
real FTP server on 127.0.0.1, SYNC, then the browser in a pseudo-terminal,
driven with the keys a user types; at each scene the stand-in PC is asked
for its screen (QUARVEL_PC_SNAPSHOT and SIGUSR1) and screen_picture.py
draws it.

Every scene waits until the screen shows what it is about and the program
has gone quiet, so the same program and demo wiki always give the same
pictures, byte for byte.  scripts/pictures.sh builds the program and runs
this into docs/.

Usage: take_pictures.py --binary QUARVEL --output FOLDER
"""

import argparse
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import quarvel_harness as harness  # noqa: E402
import screen_picture  # noqa: E402
from keys import ENTER, ESC, F3, TAB  # noqa: E402
from program_terminal import ProgramTerminal  # noqa: E402

# Long enough for a program built with the sanitizers too.
WAIT = 30.0


class Browser(ProgramTerminal):
    """The browser on an 80 x 25 pseudo-terminal, taking its own pictures;
    environment holds what the scene changes (a monochrome card, a code
    page)."""

    def __init__(self, program, snapshot, environment=None):
        changes = {"QUARVEL_PC_SNAPSHOT": snapshot, "QUARVEL_PC_CODEPAGE": None}
        changes.update(environment or {})
        ProgramTerminal.__init__(self, program, environment=changes, wait=WAIT)
        self.snapshot = snapshot

    def keys(self, data, until, what):
        """Types keys and waits until the screen shows what they lead to."""
        if data:
            self.type(data)
        self.wait_for(lambda: until(self.shown()), what)
        self.settle(quiet=0.5)

    def snapshot_now(self):
        """Asks the PC for its screen: the snapshot's bytes, once they are there."""
        if os.path.exists(self.snapshot):
            os.unlink(self.snapshot)
        os.kill(self.pid, signal.SIGUSR1)
        deadline = time.monotonic() + WAIT
        while not os.path.exists(self.snapshot):
            if time.monotonic() > deadline or self.ended():
                raise AssertionError("no snapshot came; the screen shows:\n%s" % self.shown())
            self.pump(0.02)
        with open(self.snapshot, "rb") as handle:
            return handle.read()

    def picture(self, output):
        """The screen as it is now, drawn into output."""
        screen_picture.write_picture(self.snapshot_now(), output)

    def leave(self):
        for _ in range(3):
            if self.ended():
                break
            self.type(ESC)
        self.wait_end()


def shows(*texts):
    return lambda screen: all(text in screen for text in texts)


def search(browser, text, title):
    """Types a search on the contents; the title is the first page it leaves."""
    browser.keys(text.encode("ascii"), shows(title), "the search for %s" % text)


def open_zorda(browser):
    browser.keys(b"", shows("pages, export #"), "the contents")
    search(browser, "zorda", "Zorda")
    browser.keys(ENTER, shows("Enter Follow"), "the page")


def scenes_in_english(browser, folder):
    picture = lambda name: browser.picture(os.path.join(folder, name))  # noqa: E731
    browser.keys(b"", shows("pages, export #"), "the contents")
    picture("contents.png")
    search(browser, "zorda", "Zorda")
    picture("search.png")
    browser.keys(ENTER, shows("Enter Follow"), "the page")
    picture("page.png")
    browser.keys(TAB, shows("\u2192 "), "a selected link")
    browser.keys(TAB, shows("\u2192 Zorda walkthrough"), "the next link")
    picture("link.png")


def scene_find(browser, folder):
    open_zorda(browser)
    browser.keys(F3, shows("Find: "), "the find prompt")
    browser.keys(b"lantern" + ENTER, shows("Found in line"), "the text found")
    browser.picture(os.path.join(folder, "find.png"))


def scene_monochrome(browser, folder):
    open_zorda(browser)
    browser.keys(TAB, shows("\u2192 "), "a selected link")
    browser.picture(os.path.join(folder, "monochrome.png"))


def scene_in_hungarian(browser, folder):
    browser.keys(b"", shows("export #"), "the contents")
    search(browser, "billenty", "A QUARVEL billenty\u0171i")
    browser.keys(ENTER, shows("Billenty\u0171k"), "the page of the keys")
    browser.picture(os.path.join(folder, "hungarian.png"))


def take(binary, folder):
    os.makedirs(folder, exist_ok=True)
    work = harness.Workspace("quarvel-pictures-")
    try:
        export = harness.copy_export(harness.demo_export(), work.path("server"))
        server = harness.FtpServer(export.root, work.path("logs")).start()
        try:
            program = harness.Program(work.path("program"), binary)
            program.configure(server)
            for language in ("EN", "HU"):
                run = program.run("SYNC", language)
                if run.returncode != 0:
                    raise AssertionError("SYNC %s failed:\n%s" % (language, run.describe()))
            scenes = (
                (scenes_in_english, {}, {}),
                (scene_find, {}, {}),
                (scene_monochrome, {"NO_COLOR": "1"}, {}),
                (scene_in_hungarian, {"QUARVEL_PC_CODEPAGE": "852"},
                 {"LANG": "HU", "CODEPAGE": 852}),
            )
            for scene, environment, settings in scenes:
                program.configure(server, **dict({"LANG": "EN", "CODEPAGE": 437}, **settings))
                browser = Browser(program, work.path("screen.bin"), environment)
                try:
                    scene(browser, folder)
                    browser.leave()
                finally:
                    browser.close()
        finally:
            server.stop()
    finally:
        work.close()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the quarvel program")
    parser.add_argument("--output", required=True, help="the folder for the pictures")
    args = parser.parse_args(argv)
    started = time.monotonic()
    try:
        take(os.path.abspath(args.binary), args.output)
    except (AssertionError, screen_picture.PictureError) as error:
        print("take_pictures.py: %s" % error, file=sys.stderr)
        return 1
    print("Pictures in %s (%.1f s)" % (args.output, time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
