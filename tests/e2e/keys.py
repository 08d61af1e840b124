"""The bytes a terminal sends for each key the end-to-end tests press.

One table for every test: the forms an xterm sends (and the linux console,
where it sends another), so that a test says which key it presses and
never spells the bytes again.
"""

ESC = b"\x1b"
ENTER = b"\r"
TAB = b"\t"
SHIFT_TAB = b"\x1b[Z"
BACKSPACE = b"\x7f"
CTRL_C = b"\x03"

DOWN = b"\x1b[B"
LEFT = b"\x1b[D"
HOME = b"\x1b[H"
SHIFT_HOME = b"\x1b[1;2H"
PAGE_UP = b"\x1b[5~"
PAGE_DOWN = b"\x1b[6~"

# The cursor keys in the terminal's application mode.
UP_APPLICATION = b"\x1bOA"
END_APPLICATION = b"\x1bOF"

F2 = b"\x1bOQ"
F3 = b"\x1bOR"
SHIFT_F3 = b"\x1b[1;2R"
F5 = b"\x1b[15~"
F6 = b"\x1b[17~"

# The linux console's F2, unlike every other terminal's.
LINUX_F2 = b"\x1b[[B"

# Alt with a key that sends a sequence, as many terminals send it.
ALT_UP = b"\x1b\x1b[A"
ALT_F2 = b"\x1b\x1bOQ"

# Every key the browser uses, as each common terminal type sends it (the
# vt100 has no Home, End, PgUp, PgDn, F5, F6 nor Shift+F3).
_XTERM = {
    "up": b"\x1b[A", "down": DOWN, "page_up": PAGE_UP, "page_down": PAGE_DOWN, "home": HOME,
    "end": b"\x1b[F", "left": LEFT, "f2": F2, "f3": F3, "shift_f3": SHIFT_F3, "f5": F5,
    "f6": F6, "tab": TAB, "shift_tab": SHIFT_TAB, "enter": ENTER, "backspace": BACKSPACE,
}
TERMINAL_KEYS = {
    "xterm-256color": _XTERM,
    "linux": dict(_XTERM, home=b"\x1b[1~", end=b"\x1b[4~", f2=LINUX_F2, f3=b"\x1b[[C",
                  shift_f3=b"\x1b[25~", f5=b"\x1b[[E", shift_tab=b"\x1b\t"),
    "rxvt-unicode": dict(_XTERM, home=b"\x1b[7~", end=b"\x1b[8~", f2=b"\x1b[12~",
                         f3=b"\x1b[13~", shift_f3=b"\x1b[25~"),
    "screen": dict(_XTERM, home=b"\x1b[1~", end=b"\x1b[4~", shift_f3=b"\x1b[25~"),
    "tmux-256color": dict(_XTERM, home=b"\x1b[1~", end=b"\x1b[4~"),
    "vt100": {"up": UP_APPLICATION, "down": b"\x1bOB", "left": b"\x1bOD", "f2": F2, "f3": F3,
              "tab": TAB, "enter": ENTER, "backspace": b"\x08"},
}
