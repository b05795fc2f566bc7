"""Draws the network screens' pictures into Data/Common:

- Online.png: the lobby's status box texture, RGBA 256 x 256. Its regions in
  texture coordinates (u across, v down):
    box                 u 0.01-0.49, v 0.01-0.49   rounded, translucent, dark
    button              u 0.01-0.49, v 0.501-0.624
    highlighted button  u 0.01-0.49, v 0.626-0.749 brighter than the button
    status icon         u 0-0.25,    v 0.75-1.0    a light globe
  Everything else is transparent. The box and buttons are drawn in nine
  parts: their corners lie within 18 % (box) and 8 % x 4 % (buttons) of the
  texture from each edge, so they keep their shape at any size.

Drawn larger and scaled down, so that the edges stay smooth.
"""
import math
import os

from PIL import Image, ImageDraw, ImageFilter

SIZE = 256
SS = 4


def globe(size=SIZE):
    W = size * SS
    c = W / 2
    r = W * 0.44
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))

    # The body: a light sphere, brightest towards the upper left.
    body = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    px = body.load()
    lx, ly = c - r * 0.35, c - r * 0.4
    for y in range(int(c - r) - 1, int(c + r) + 2):
        for x in range(int(c - r) - 1, int(c + r) + 2):
            d = math.hypot(x - c, y - c)
            if d > r:
                continue
            t = min(1.0, math.hypot(x - lx, y - ly) / (r * 1.6))
            shade = 1.0 - 0.28 * t
            px[x, y] = (int(226 * shade), int(238 * shade), int(250 * shade), 255)
    img.alpha_composite(body)

    # Meridians and parallels in a soft blue, clipped to the body.
    lines = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    draw = ImageDraw.Draw(lines)
    line = (92, 140, 196, 200)
    width = int(W * 0.011)
    for k in (-2, -1, 0, 1, 2):
        # Parallels: horizontal circles seen from a little above.
        y = c + r * 0.38 * k
        half = math.sqrt(max(0.0, r * r - (y - c) ** 2))
        draw.ellipse([c - half, y - half * 0.12, c + half, y + half * 0.12], outline=line, width=width)
    for k in (0.0, 0.38, 0.72, 0.95):
        # Meridians: ellipses through the poles.
        rx = r * k
        draw.ellipse([c - rx, c - r, c + rx, c + r], outline=line, width=width)
    draw.line([c, c - r, c, c + r], fill=line, width=width)
    mask = Image.new("L", (W, W), 0)
    ImageDraw.Draw(mask).ellipse([c - r, c - r, c + r, c + r], fill=255)
    clipped = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    clipped.paste(lines, (0, 0), Image.composite(lines.getchannel("A"), Image.new("L", (W, W), 0), mask))
    img.alpha_composite(clipped)

    # The rim, a little darker than the lines.
    rim = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    ImageDraw.Draw(rim).ellipse([c - r, c - r, c + r, c + r], outline=(70, 112, 168, 230), width=int(W * 0.016))
    img.alpha_composite(rim)
    return img.filter(ImageFilter.GaussianBlur(SS * 0.3)).resize((size, size), Image.LANCZOS)


def _rounded(W, H, radius, top, bottom, rim, rim_width):
    """A box of W x H with rounded corners, a vertical gradient from top to
    bottom colour and a rim line."""
    fill = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    px = fill.load()
    for y in range(H):
        t = y / max(1, H - 1)
        colour = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(4))
        for x in range(W):
            px[x, y] = colour
    mask = Image.new("L", (W, H), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, W - 1, H - 1], radius=radius, fill=255)
    out = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    out.paste(fill, (0, 0), mask)
    ImageDraw.Draw(out).rounded_rectangle([0, 0, W - 1, H - 1], radius=radius, outline=rim, width=rim_width)
    return out


def _region(u0, v0, u1, v1, size=SIZE):
    return (int(round(u0 * size * SS)), int(round(v0 * size * SS)), int(round(u1 * size * SS)),
            int(round(v1 * size * SS)))


def interface_texture(size=SIZE):
    W = size * SS
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))

    # The box: dark and see-through, a cool rim; corners well inside the 18 %
    # border so the nine-part drawing keeps them round.
    x0, y0, x1, y1 = _region(0.01, 0.01, 0.49, 0.49)
    box = _rounded(x1 - x0, y1 - y0, int(0.11 * W), (30, 38, 52, 228), (14, 18, 26, 236), (150, 170, 200, 200),
                   int(0.012 * W))
    img.alpha_composite(box, (x0, y0))

    # The buttons: a muted slate and, highlighted, a brighter blue.
    for v0, v1, top, bottom, rim in ((0.501, 0.624, (84, 98, 122, 235), (52, 62, 80, 240), (160, 176, 200, 230)),
                                     (0.626, 0.749, (110, 160, 220, 245), (62, 108, 170, 250), (200, 225, 255, 240))):
        x0, y0, x1, y1 = _region(0.01, v0, 0.49, v1)
        # Leave a texel of air above and below so neighbours do not bleed in.
        y0 += SS
        y1 -= SS
        button = _rounded(x1 - x0, y1 - y0, int(0.035 * W), top, bottom, rim, int(0.006 * W))
        img.alpha_composite(button, (x0, y0))

    img = img.filter(ImageFilter.GaussianBlur(SS * 0.25)).resize((size, size), Image.LANCZOS)

    # The status icon: the globe in the lower left quarter.
    quarter = size // 4
    icon = globe(quarter)
    img.alpha_composite(icon, (0, size - quarter))

    # The smoothing may not spill outside the regions.
    allowed = Image.new("L", (size, size), 0)
    d = ImageDraw.Draw(allowed)
    d.rectangle([0, 0, size // 2 - 1, size * 3 // 4 - 1], fill=255)
    d.rectangle([0, size * 3 // 4, quarter - 1, size - 1], fill=255)
    alpha = Image.composite(img.getchannel("A"), Image.new("L", (size, size), 0), allowed)
    img.putalpha(alpha)
    return img


def _stale(path):
    return not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(__file__)


def make(out_dir):
    folder = os.path.join(out_dir, "Common")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Online.png")
    if _stale(path):
        interface_texture().save(path + ".tmp", format="PNG")
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else ".")
