"""Draws the table's overlay pictures into Data/Main:

- 0163.dat, the status bar: 512 x 64 PNG, a dark translucent band whose ends
  fade out softly, with a faint light line along its top and bottom edges so
  the bar reads as a strip over any table colour.
- 0164.dat, a 64 x 64 PNG the game loads with the status bar: a plain soft
  dark disc.

Pillow, drawn at four times the size and reduced for smooth edges.
"""
import os

from PIL import Image, ImageDraw, ImageFilter

SUPER = 4


def status_bar():
    w, h = 512, 64
    big = Image.new("RGBA", (w * SUPER, h * SUPER), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    radius = (h * SUPER) // 2 - 2 * SUPER
    draw.rounded_rectangle((2 * SUPER, 2 * SUPER, w * SUPER - 2 * SUPER, h * SUPER - 2 * SUPER),
                           radius=radius, fill=(18, 22, 26, 190))
    line = (200, 190, 160, 70)
    draw.line((radius, 6 * SUPER, w * SUPER - radius, 6 * SUPER), fill=line, width=SUPER)
    draw.line((radius, h * SUPER - 6 * SUPER, w * SUPER - radius, h * SUPER - 6 * SUPER), fill=line, width=SUPER)
    small = big.resize((w, h), Image.LANCZOS)
    # Soft ends: the alpha falls off over the outer eighth on each side.
    alpha = small.getchannel("A")
    pixels = alpha.load()
    ramp = w // 8
    for x in range(ramp):
        factor = (x + 0.5) / ramp
        for y in range(h):
            pixels[x, y] = int(pixels[x, y] * factor)
            pixels[w - 1 - x, y] = int(pixels[w - 1 - x, y] * factor)
    small.putalpha(alpha)
    return small


def disc():
    size = 64
    big = Image.new("RGBA", (size * SUPER, size * SUPER), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    draw.ellipse((6 * SUPER, 6 * SUPER, (size - 6) * SUPER, (size - 6) * SUPER), fill=(18, 22, 26, 200))
    big = big.filter(ImageFilter.GaussianBlur(2 * SUPER))
    return big.resize((size, size), Image.LANCZOS)


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    for name, picture in (("0163.dat", status_bar), ("0164.dat", disc)):
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(__file__):
            continue
        picture().save(path, format="PNG")
