"""Draws the statistics screen's picture into Data/Main:

- 0174.dat: the share bar, PNG 128 x 32 with alpha: a white bar with rounded
  ends and a soft top light. The screen stretches its middle and draws its left
  and right tenths unstretched as the caps, tinted per side, so the ends stay
  round at any length.
"""
import os

from PIL import Image, ImageDraw

SS = 4  # supersampling factor


def share_bar(w=128, h=32):
    W, H = w * SS, h * SS
    # The caps are the outer tenths (12.8 pixels); the rounding fits inside them.
    radius = int(H * 0.38)
    inset = 2 * SS
    mask = Image.new("L", (W, H), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, inset, W - 1, H - 1 - inset), radius=radius, fill=255)
    # White with a slight light from above; the screen's colour tints it.
    shade = Image.new("L", (W, H), 0)
    sd = ImageDraw.Draw(shade)
    top, bottom = inset, H - 1 - inset
    for y in range(H):
        t = min(max((y - top) / max(bottom - top, 1), 0.0), 1.0)
        sd.line((0, y, W, y), fill=round(255 - 55 * t))
    img = Image.merge("RGBA", (shade, shade, shade, mask))
    return img.resize((w, h), Image.LANCZOS)


def _stale(path):
    return not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(__file__)


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "0174.dat")
    if _stale(path):
        share_bar().save(path + ".tmp", format="PNG")
        os.replace(path + ".tmp", path)
