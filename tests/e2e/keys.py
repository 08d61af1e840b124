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
