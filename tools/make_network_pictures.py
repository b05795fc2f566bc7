"""Draws the network screens' pictures into Data/Common:

- Online.png: the lobby's picture, RGBA 256 x 256: a plain light globe with
  soft blue meridians and parallels on a transparent ground.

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


def _stale(path):
    return not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(__file__)


def make(out_dir):
    folder = os.path.join(out_dir, "Common")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "Online.png")
    if _stale(path):
        globe().save(path + ".tmp", format="PNG")
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else ".")
