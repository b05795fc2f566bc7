"""Draws the splash's pictures, the battery gauge and the platform icons:

- Main/0142.dat: the maker's ring logo, PNG 512 x 512: a warm wooden ring
  with a row of peg holes round it and a small three-leaf sprig inside.
- Main/0143.dat: the maker's lettering "Brindlewood", PNG 512 x 128.
- Main/0144.dat: the splash's effects sheet, PNG 256 x 256: a soft round
  glow in the top-left quarter, a four-pointed sparkle in the top-right one.
- Main/0150.dat: the battery gauge, 32-bit TGA 256 x 256, bottom-up: white
  pieces (full part, empty part with its rounded end, terminal cap) at the
  texture coordinates the gauge draws them from, horizontal and vertical.
- Common/Platform.png: the platform icons, PNG 256 x 256, 4 x 4 cells; the
  top three rows hold plain neutral glyphs of the platform letters.

The splash's description (Main/0140.dat) is a committed text file. Fixed
shapes only, so every build draws the same pictures.
"""
import math
import os
import struct

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SS = 4  # supersampling factor of the drawn shapes


def _font(name, size):
    path = os.path.join(FONT_DIR, name)
    if not os.path.isfile(path):
        raise SystemExit("make_splash_pictures: %s is missing (install fonts-dejavu-core: scripts/setup.sh)" % path)
    return ImageFont.truetype(path, size)


def ring(size=512):
    W = size * SS
    c = W / 2
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    # A soft shadow under the ring.
    shadow = Image.new("L", (W, W), 0)
    r_out, r_in = W * 0.46, W * 0.33
    ImageDraw.Draw(shadow).ellipse((c - r_out, c - r_out + 6 * SS, c + r_out, c + r_out + 6 * SS), fill=150)
    ImageDraw.Draw(shadow).ellipse((c - r_in, c - r_in + 6 * SS, c + r_in, c + r_in + 6 * SS), fill=0)
    shadow = shadow.filter(ImageFilter.GaussianBlur(8 * SS))
    img.paste((0, 0, 0, 255), (0, 0), shadow)
    # The wood: a radial shading from a light inner edge to a darker rim.
    wood = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    wd = ImageDraw.Draw(wood)
    steps = 48
    for i in range(steps):
        t = i / (steps - 1)
        r = r_out - (r_out - r_in) * t
        shade = 0.75 + 0.25 * math.sin(t * math.pi)
        colour = (round(150 * shade), round(96 * shade), round(48 * shade), 255)
        wd.ellipse((c - r, c - r, c + r, c + r), fill=colour)
    hole = Image.new("L", (W, W), 0)
    ImageDraw.Draw(hole).ellipse((c - r_in, c - r_in, c + r_in, c + r_in), fill=255)
    wood.paste((0, 0, 0, 0), (0, 0), hole)
    img.alpha_composite(wood)
    d = ImageDraw.Draw(img)
    # Thin gold edges and a row of peg holes along the middle of the ring.
    for r in (r_out, r_in):
        d.ellipse((c - r, c - r, c + r, c + r), outline=(226, 186, 110, 255), width=3 * SS)
    r_mid = (r_out + r_in) / 2
    for k in range(30):
        a = 2 * math.pi * k / 30
        x, y = c + r_mid * math.cos(a), c + r_mid * math.sin(a)
        hr = 7 * SS
        d.ellipse((x - hr, y - hr, x + hr, y + hr), fill=(40, 24, 12, 255), outline=(90, 60, 30, 255), width=SS)
    # A sprig of three leaves in the middle.
    for angle in (-40, 0, 40):
        leaf = Image.new("RGBA", (W, W), (0, 0, 0, 0))
        ld = ImageDraw.Draw(leaf)
        ld.ellipse((c - 22 * SS, c - 120 * SS, c + 22 * SS, c - 10 * SS), fill=(214, 176, 102, 255),
                   outline=(120, 84, 40, 255), width=2 * SS)
        ld.line((c, c - 112 * SS, c, c - 14 * SS), fill=(120, 84, 40, 255), width=2 * SS)
        img.alpha_composite(leaf.rotate(angle, resample=Image.BICUBIC, center=(c, c + 40 * SS)))
    d.line((c, c - 10 * SS, c, c + 60 * SS), fill=(120, 84, 40, 255), width=4 * SS)
    return img.resize((size, size), Image.LANCZOS)


def lettering(w=512, h=128):
    W, H = w * SS, h * SS
    font = _font("DejaVuSerif.ttf", 68 * SS)
    text = "Brindlewood"
    left, top, right, bottom = font.getbbox(text)
    x = (W - (right - left)) / 2 - left
    y = (H - (bottom - top)) / 2 - top
    glow = Image.new("L", (W, H), 0)
    ImageDraw.Draw(glow).text((x, y), text, font=font, fill=140, stroke_width=4 * SS, stroke_fill=140)
    glow = glow.filter(ImageFilter.GaussianBlur(6 * SS))
    letters = Image.new("L", (W, H), 0)
    ImageDraw.Draw(letters).text((x, y), text, font=font, fill=255)
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    img.paste((226, 186, 110, 255), (0, 0), glow)
    img.paste((250, 240, 214, 255), (0, 0), letters)
    return img.resize((w, h), Image.LANCZOS)


def effects(size=256):
    img = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    cell = size // 2
    # The glow: white, its opacity falling off smoothly from the centre.
    glow = Image.new("L", (cell, cell))
    gd = glow.load()
    half = (cell - 1) / 2
    for y in range(cell):
        for x in range(cell):
            r = math.hypot(x - half, y - half) / half
            gd[x, y] = round(255 * max(0.0, 1.0 - r) ** 2)
    img.paste((255, 255, 255, 255), (0, 0), glow)
    # The sparkle: two thin crossed rays, softened.
    sparkle = Image.new("L", (cell * SS, cell * SS), 0)
    sd = ImageDraw.Draw(sparkle)
    m = cell * SS / 2
    for dx, dy in ((1, 0), (0, 1)):
        sd.polygon([(m - dx * m * 0.95, m - dy * m * 0.95), (m + dy * 4 * SS, m + dx * 4 * SS),
                    (m + dx * m * 0.95, m + dy * m * 0.95), (m - dy * 4 * SS, m - dx * 4 * SS)], fill=255)
    sparkle = sparkle.resize((cell, cell), Image.LANCZOS).filter(ImageFilter.GaussianBlur(1))
    img.paste((255, 255, 255, 255), (cell, 0), sparkle)
    return img


def gauge(size=256):
    """White pieces where the gauge takes them from (u across, v down)."""
    W = size * SS
    img = Image.new("RGBA", (W, W), (255, 255, 255, 0))
    d = ImageDraw.Draw(img)
    white = (255, 255, 255, 255)

    def box(u0, v0, u1, v1):
        return (u0 * W, v0 * W, u1 * W - 1, v1 * W - 1)

    line = 3 * SS
    # Horizontal: the full part (u 0-0.25), the empty part with its rounded
    # left end (u 0.244-0.46; from 0.278 without it) and the cap (0.46-0.5).
    d.rounded_rectangle(box(0.0, 0.51, 0.25, 0.74), radius=6 * SS, fill=white)
    x0, y0, x1, y1 = box(0.244, 0.51, 0.46, 0.74)
    d.rounded_rectangle((x0, y0, x1 + 8 * SS, y1), radius=6 * SS, outline=white, width=line)
    d.rectangle((x1 - line, y0 + line, x1, y1 - line), fill=(255, 255, 255, 0))
    d.line((x1, y0, x1, y0 + line), fill=white, width=1)
    cx0, cy0, cx1, cy1 = box(0.46, 0.51, 0.5, 0.74)
    h = cy1 - cy0
    d.rectangle((cx0, cy0 + h * 0.3, cx1 - 2 * SS, cy1 - h * 0.3), fill=white)
    # Vertical: the cap on top (v 0-0.04), the empty part with its rounded
    # bottom (v 0.04-0.244; to 0.2 without it), the full part (v 0.31-0.5).
    vx0, vy0, vx1, vy1 = box(0.005, 0.0, 0.245, 0.04)
    w = vx1 - vx0
    d.rectangle((vx0 + w * 0.3, vy0 + 2 * SS, vx1 - w * 0.3, vy1), fill=white)
    ex0, ey0, ex1, ey1 = box(0.005, 0.04, 0.245, 0.244)
    d.rounded_rectangle((ex0, ey0 - 8 * SS, ex1, ey1), radius=6 * SS, outline=white, width=line)
    d.rectangle((ex0 + line, ey0 - 8 * SS, ex1 - line, ey0 + line), fill=(255, 255, 255, 0))
    d.rounded_rectangle(box(0.005, 0.31, 0.245, 0.5), radius=6 * SS, fill=white)
    return img.resize((size, size), Image.LANCZOS)


def platform_icons(size=256):
    W = size * SS
    cell = W // 4
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    font = _font("DejaVuSans-Bold.ttf", int(cell * 0.5))
    rows = ["MWIP", "ALRS", "FrBb"]
    for row, letters in enumerate(rows):
        for col, letter in enumerate(letters):
            x0, y0 = col * cell, row * cell
            pad = cell * 0.1
            d.rounded_rectangle((x0 + pad, y0 + pad, x0 + cell - pad, y0 + cell - pad), radius=cell * 0.18,
                                fill=(70, 78, 88, 230), outline=(235, 235, 235, 255), width=2 * SS)
            left, top, right, bottom = font.getbbox(letter)
            d.text((x0 + (cell - (right - left)) / 2 - left, y0 + (cell - (bottom - top)) / 2 - top), letter,
                   font=font, fill=(245, 245, 245, 255))
    return img.resize((size, size), Image.LANCZOS)


def write_tga(img, path):
    """Uncompressed 32-bit TGA, rows bottom-up, BGRA."""
    img = img.convert("RGBA")
    width, height = img.size
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    r, g, b, a = img.transpose(Image.FLIP_TOP_BOTTOM).split()
    data = Image.merge("RGBA", (b, g, r, a)).tobytes()
    with open(path + ".tmp", "wb") as out:
        out.write(header)
        out.write(data)
    os.replace(path + ".tmp", path)


def _stale(path):
    return not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(__file__)


def _save_png(img, path):
    img.save(path + ".tmp", format="PNG")
    os.replace(path + ".tmp", path)


def make(out_dir):
    main = os.path.join(out_dir, "Main")
    common = os.path.join(out_dir, "Common")
    os.makedirs(main, exist_ok=True)
    os.makedirs(common, exist_ok=True)
    jobs = [
        (os.path.join(main, "0142.dat"), ring, _save_png),
        (os.path.join(main, "0143.dat"), lettering, _save_png),
        (os.path.join(main, "0144.dat"), effects, _save_png),
        (os.path.join(main, "0150.dat"), gauge, write_tga),
        (os.path.join(common, "Platform.png"), platform_icons, _save_png),
    ]
    for path, draw, save in jobs:
        if _stale(path):
            save(draw(), path)
