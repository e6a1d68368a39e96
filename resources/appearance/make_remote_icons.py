#!/usr/bin/env python3
"""Writes resources/remote_icons.r: the icon of the remote control window's rows.

Run from anywhere:  python3 resources/appearance/make_remote_icons.py
'cicn' 4127 (16 by 16 pixels) marks a row whose assignment passes its message on: an arrow
running through a bar, the message going on past the action.
"""
import os

from make_appearance import Canvas, cicn, resource

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "remote_icons.r")

PASS_THROUGH_ID = 4127
SIZE = 16
# transparent, outline, arrow, bar
PALETTE = [0xFFFFFF, 0x000000, 0x2A6FB8, 0x7A7A7A] + [0x000000] * 12


def pass_through():
    c = Canvas(SIZE, SIZE)
    c.rect(5, 2, 7, 14, 3)  # the bar the message passes
    c.rect(1, 7, 11, 9, 2)  # the shaft
    for i in range(5):  # the head, pointing right
        c.rect(10 + i, 3 + i, 11 + i, 13 - i, 2)
    return c


def main():
    parts = ["# The remote control window's row icons. Written by\n"
             "# resources/appearance/make_remote_icons.py; edit that script, not this file.\n"]
    parts.append(resource("cicn", PASS_THROUGH_ID, None, cicn(pass_through(), PALETTE), "a row that passes its message on"))
    with open(OUT, "w") as f:
        f.write("\n".join(parts))


if __name__ == "__main__":
    main()
