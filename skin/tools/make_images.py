#!/usr/bin/env python3
"""Generates every PNG of the default skins into skin/images/.

Sizes match the positions in the skin XML files. Only the standard library
is used and the output is deterministic, so the committed images can be
regenerated and compared byte for byte.

Usage: make_images.py [name-substring ...]   (no argument: all images)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from backdrop import render  # noqa: E402
from pngwrite import write_png  # noqa: E402
import widgets  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "images")

# Main window: client size and the y where the update panel's band starts
# (a few pixels above the panel) for each layout variant.
MAIN = {"": (1000, 690, 572), "_720": (990, 650, 537), "_600": (790, 560, 445)}
ENTER = {"": (160, 76), "_600": (136, 64)}
SIDE = {"": (150, 42), "_600": (104, 36)}
UPDATE_PANEL = {"": (700, 90), "_600": (560, 90)}
# The registration window (Register.dll) for each layout variant.
REGISTER = {"": (860, 620), "_720": (860, 600), "_600": (760, 520)}


def images():
    for suffix, (w, h, band) in MAIN.items():
        yield f"main_bg{suffix}.png", lambda w=w, h=h, band=band: render(w, h, band), False
    for suffix, (w, h) in ENTER.items():
        for state in ("normal", "hot", "pushed", "disabled"):
            yield f"enter_{state}{suffix}.png", lambda w=w, h=h, s=state: widgets.enter_button(w, h, s), True
    for suffix, (w, h) in SIDE.items():
        for state in ("normal", "hot", "pushed"):
            yield f"side_{state}{suffix}.png", lambda w=w, h=h, s=state: widgets.side_button(w, h, s), True
    for state in ("normal", "hot", "pushed"):
        yield f"small_{state}.png", lambda s=state: widgets.side_button(110, 34, s, ornament=False), True
    for suffix, (w, h) in UPDATE_PANEL.items():
        yield f"update_bg{suffix}.png", lambda w=w, h=h: widgets.panel_face(w, h), False
    for kind in ("min", "close"):
        for state in ("normal", "hot", "pushed"):
            yield f"{kind}_{state}.png", lambda k=kind, s=state: widgets.caption_button(30, 24, k, s), True
    for state in ("normal", "hot", "selected", "selectedhot"):
        yield f"server_{state}.png", lambda s=state: widgets.server_button(200, 30, s), True
    yield "progress_fill.png", lambda: widgets.progress_fill(4, 8), False
    yield "progress_marker.png", lambda: widgets.progress_marker(16), True
    yield "divider.png", lambda: widgets.divider(240, 12), True
    for kind in ("radio", "check"):
        for state in ("normal", "hot", "selected", "selectedhot"):
            yield f"{kind}_{state}.png", lambda k=kind, s=state: widgets.option_mark(130, 24, k, s), True
    yield "dialog_bg.png", lambda: widgets.panel_face(400, 260, title_band=36, seed=9), False
    yield "backdrop_bg.png", lambda: widgets.dimmed_scene(620, 380), False
    for suffix, (w, h) in REGISTER.items():
        yield f"register_bg{suffix}.png", lambda w=w, h=h: widgets.panel_face(w, h, title_band=40, seed=11), False
    yield "client_bg.png", lambda: widgets.panel_face(520, 300, title_band=40, seed=13), False


def main(filters):
    os.makedirs(OUT, exist_ok=True)
    for name, make, alpha in images():
        if filters and not any(f in name for f in filters):
            continue
        cv = make()
        write_png(os.path.join(OUT, name), cv.w, cv.h, cv.rows(alpha), alpha)
        print(f"{name} {cv.w}x{cv.h}")


if __name__ == "__main__":
    main(sys.argv[1:])
