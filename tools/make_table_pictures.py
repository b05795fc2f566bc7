"""Draws the table's overlay pictures into Data/Main:

- 0163.dat, the status bar: 512 x 64 PNG, a dark translucent band whose ends
  fade out softly, with a faint light line along its top and bottom edges so
  the bar reads as a strip over any table colour.
- 0164.dat, a 64 x 64 PNG the game loads with the status bar: a plain soft
  dark disc.
- 0177.dat, the table's buttons: 512 x 512 PNG, four plain rounded buttons in
  the quarters (top left the ordinary button, top right a green one, bottom
  left the score panel, bottom right a red one). A wide button is drawn in
  three slices, its ends from the outer tenth of the quarter (a fifth for the
  score panel), so the rounded corners stay inside those ends.
- 0178.dat, the text strip: 512 x 64 PNG, a dark band with a light edge.
- 0179.dat, the turn marker: 128 x 128 PNG, an arrow pointing along +x.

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


def button(draw, box, radius, fill, edge):
    draw.rounded_rectangle(box, radius=radius, fill=edge)
    inset = 3 * SUPER
    inner = (box[0] + inset, box[1] + inset, box[2] - inset, box[3] - inset)
    draw.rounded_rectangle(inner, radius=radius - inset, fill=fill)
    # A soft highlight on the upper half.
    top = (inner[0] + inset, inner[1] + inset, inner[2] - inset, (inner[1] + inner[3]) // 2)
    draw.rounded_rectangle(top, radius=max(radius - 2 * inset, SUPER), fill=tuple(min(255, c + 28) for c in fill[:3]) + (fill[3],))


def buttons():
    size = 512
    big = Image.new("RGBA", (size * SUPER, size * SUPER), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    q = 256 * SUPER
    styles = [
        ((34, 62, 88, 235), (190, 200, 210, 255), 40),   # ordinary
        ((30, 96, 52, 235), (180, 215, 185, 255), 40),   # green
        ((20, 26, 30, 215), (200, 180, 120, 255), 80),   # score panel
        ((120, 30, 30, 235), (230, 180, 170, 255), 40),  # red
    ]
    for i, (fill, edge, radius) in enumerate(styles):
        ox, oy = (i % 2) * q, (i // 2) * q
        m = 6 * SUPER
        button(draw, (ox + m, oy + m, ox + q - m, oy + q - m), radius * SUPER, fill, edge)
    return big.resize((size, size), Image.LANCZOS)


def text_strip():
    w, h = 512, 64
    big = Image.new("RGBA", (w * SUPER, h * SUPER), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    radius = 14 * SUPER
    draw.rounded_rectangle((2 * SUPER, 2 * SUPER, (w - 2) * SUPER, (h - 2) * SUPER), radius=radius,
                           fill=(150, 170, 190, 200))
    draw.rounded_rectangle((5 * SUPER, 5 * SUPER, (w - 5) * SUPER, (h - 5) * SUPER), radius=radius - 3 * SUPER,
                           fill=(16, 22, 30, 210))
    return big.resize((w, h), Image.LANCZOS)


def marker():
    size = 128
    big = Image.new("RGBA", (size * SUPER, size * SUPER), (0, 0, 0, 0))
    draw = ImageDraw.Draw(big)
    s = SUPER
    arrow = [(14 * s, 50 * s), (70 * s, 50 * s), (70 * s, 24 * s), (116 * s, 64 * s), (70 * s, 104 * s),
             (70 * s, 78 * s), (14 * s, 78 * s)]
    draw.polygon(arrow, fill=(245, 235, 200, 255), outline=(40, 30, 20, 255))
    big = big.filter(ImageFilter.GaussianBlur(s * 0.6))
    return big.resize((size, size), Image.LANCZOS)


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    for name, picture in (("0163.dat", status_bar), ("0164.dat", disc), ("0177.dat", buttons), ("0178.dat", text_strip),
                          ("0179.dat", marker)):
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(__file__):
            continue
        picture().save(path, format="PNG")
