"""Draws the start-up dialog's banner into Data/Main:

- StartupBanner.png: PNG 512 x 128, the game's "Cribbage" lettering on a strip
  of the green baize of the menus, with a thin gold rule along both edges.

Built from the shell pictures' baize and lettering, so the dialog and the
game's start screens look alike.
"""
import os

from PIL import Image, ImageDraw

import make_shell_pictures as shell


def banner(w=512, h=128):
    felt = shell.baize(512, seed=147).crop((0, 192, 512, 320)).resize((w, h), Image.LANCZOS)
    img = felt.convert("RGBA")
    letters = shell.lettering(w, h)
    img.alpha_composite(letters)
    d = ImageDraw.Draw(img)
    for y in (3, h - 4):
        d.line((0, y, w, y), fill=(214, 178, 92, 255), width=2)
    return img


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "StartupBanner.png")
    stale = not os.path.exists(path) or os.path.getmtime(path) < max(
        os.path.getmtime(__file__), os.path.getmtime(shell.__file__))
    if stale:
        banner().save(path + ".tmp", format="PNG")
        os.replace(path + ".tmp", path)
