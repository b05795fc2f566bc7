"""Draws the promotion screen's pictures into Data/IGA:

- GameNN_1.jpg and GameNN_2.jpg, JPEG 512 x 512: the two pictures of a
  placeholder title of the card-table collection ("CARD TABLE CLASSICS NN"):
  the first a fan of cards on felt under the title, the second a pegging board
  with a few cards and the title along the bottom.
- GameNN.jpg, JPEG 512 x 512: the one picture of a title shown centred; the
  screen shows it in a 4:3 area, so it is drawn for 4:3 and stretched to the
  square here.
- Game08_1.png, PNG 512 x 512 with alpha: the one picture of entry 8, its
  corners rounded off.

Each title has its own felt colour; fixed seeds, so that every build draws
the same pictures. The file names are the ones the program asks for.
"""
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SS = 2  # supersampling factor of the drawn shapes

# Numbers of the titles with a first and a second picture, with a first
# only, and with one centred picture.
TWO_PICTURES = [1, 2, 3, 6, 10, 11, 12, 13, 15, 16, 19, 22, 23, 24, 26, 27, 29, 30, 31]
FIRST_ONLY = [8, 17]
CENTRED = [4, 7, 14, 18, 21, 25]
PNG_TITLE = 8

FELTS = [(28, 98, 56), (24, 70, 112), (112, 32, 40), (22, 96, 96), (70, 84, 36), (74, 44, 98)]
SUITS = [("\u2660", (30, 30, 36)), ("\u2665", (190, 36, 40)), ("\u2666", (190, 36, 40)), ("\u2663", (30, 30, 36))]
RANKS = ["A", "K", "Q", "J", "10", "9", "8", "7", "6", "5"]


def _font(name, size):
    path = os.path.join(FONT_DIR, name)
    if not os.path.isfile(path):
        raise SystemExit("make_iga_pictures: %s is missing (install fonts-dejavu-core: scripts/setup.sh)" % path)
    return ImageFont.truetype(path, size)


def felt(w, h, colour, seed):
    rng = random.Random(seed)
    fine = Image.frombytes("L", (w, h), rng.randbytes(w * h)).filter(ImageFilter.GaussianBlur(0.8))
    img = Image.new("RGB", (w, h), colour)
    img = Image.blend(img, ImageChops.multiply(img, Image.merge("RGB", (fine, fine, fine))), 0.12)
    img = ImageChops.add(img, Image.new("RGB", (w, h), tuple(c // 9 for c in colour)))
    # A soft light from the middle, darker corners.
    vignette = Image.new("L", (w, h), 0)
    ImageDraw.Draw(vignette).ellipse((-w * 0.25, -h * 0.25, w * 1.25, h * 1.25), fill=255)
    vignette = vignette.filter(ImageFilter.GaussianBlur(min(w, h) * 0.18))
    dark = ImageChops.multiply(img, Image.new("RGB", (w, h), (120, 120, 120)))
    return Image.composite(img, dark, vignette)


def card(w, h, rank, suit, colour):
    """A plain card face, RGBA, with a shadow margin of m on every side."""
    m = w // 8
    img = Image.new("RGBA", (w + 2 * m, h + 2 * m), (0, 0, 0, 0))
    shadow = Image.new("L", img.size, 0)
    ImageDraw.Draw(shadow).rounded_rectangle((m + m // 3, m + m // 2, m + w + m // 3, m + h + m // 2),
                                             radius=w // 10, fill=140)
    img.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(m / 3)))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((m, m, m + w, m + h), radius=w // 10, fill=(252, 250, 244, 255), outline=(150, 150, 150, 255),
                        width=max(1, w // 90))
    corner = _font("DejaVuSans-Bold.ttf", w // 5)
    pip = _font("DejaVuSans.ttf", w // 6)
    d.text((m + w * 0.1, m + h * 0.05), rank, font=corner, fill=colour)
    d.text((m + w * 0.1, m + h * 0.05 + w // 4.5), suit, font=pip, fill=colour)
    big = _font("DejaVuSans.ttf", int(w * 0.62))
    box = d.textbbox((0, 0), suit, font=big)
    d.text((m + (w - (box[2] - box[0])) / 2 - box[0], m + (h - (box[3] - box[1])) / 2 - box[1]), suit, font=big,
           fill=colour)
    return img


def paste_rotated(base, layer, centre, angle):
    rotated = layer.rotate(angle, resample=Image.BICUBIC, expand=True)
    base.alpha_composite(rotated, (int(centre[0] - rotated.width / 2), int(centre[1] - rotated.height / 2)))


def banner(img, box, number):
    """The title on a dark translucent band."""
    x0, y0, x1, y1 = box
    band = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(band).rounded_rectangle(box, radius=(y1 - y0) // 5, fill=(12, 14, 16, 150),
                                           outline=(226, 200, 140, 170), width=2 * SS)
    img.alpha_composite(band)
    d = ImageDraw.Draw(img)
    lines = ["CARD TABLE", "CLASSICS %d" % number]
    size = int((y1 - y0) * 0.36)
    font = _font("DejaVuSerif-Bold.ttf", size)
    widths = [d.textbbox((0, 0), line, font=font) for line in lines]
    widest = max(b[2] - b[0] for b in widths)
    if widest > (x1 - x0) * 0.9:
        font = _font("DejaVuSerif-Bold.ttf", int(size * (x1 - x0) * 0.9 / widest))
    total = (y1 - y0) * 0.82
    for i, line in enumerate(lines):
        b = d.textbbox((0, 0), line, font=font)
        x = (x0 + x1 - (b[2] - b[0])) / 2 - b[0]
        y = y0 + (y1 - y0 - total) / 2 + i * total / 2 + (total / 2 - (b[3] - b[1])) / 2 - b[1]
        d.text((x + SS, y + SS), line, font=font, fill=(0, 0, 0, 200))
        d.text((x, y), line, font=font, fill=(246, 232, 196, 255))


def fan_scene(w, h, number):
    rng = random.Random(1000 + number)
    img = felt(w, h, FELTS[number % len(FELTS)], number).convert("RGBA")
    cw = int(w * 0.24)
    ch = int(cw * 1.4)
    count = 5
    start = rng.randrange(len(RANKS))
    for i in range(count):
        suit, colour = SUITS[(number + i) % 4]
        face = card(cw, ch, RANKS[(start + i) % len(RANKS)], suit, colour)
        angle = 28 - i * 14
        spread = (i - (count - 1) / 2) * cw * 0.42
        centre = (w / 2 + spread, h * 0.64 + abs(i - 2) * ch * 0.05)
        paste_rotated(img, face, centre, angle)
    banner(img, (int(w * 0.08), int(h * 0.06), int(w * 0.92), int(h * 0.34)), number)
    return img


def board(w, h):
    """A wooden pegging board with three rows of holes and two pegs, RGBA."""
    m = h // 6
    img = Image.new("RGBA", (w + 2 * m, h + 2 * m), (0, 0, 0, 0))
    shadow = Image.new("L", img.size, 0)
    ImageDraw.Draw(shadow).rounded_rectangle((m + m // 3, m + m // 2, m + w + m // 3, m + h + m // 2),
                                             radius=h // 3, fill=150)
    img.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(m / 2)))
    wood = Image.new("RGBA", img.size, (0, 0, 0, 0))
    wd = ImageDraw.Draw(wood)
    for row in range(h):
        t = row / max(h - 1, 1)
        shade = 0.85 + 0.15 * math.sin(t * math.pi) + 0.04 * math.sin(t * 37.0)
        wd.line((m, m + row, m + w, m + row), fill=(round(168 * shade), round(112 * shade), round(62 * shade), 255))
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((m, m, m + w, m + h), radius=h // 3, fill=255)
    img.paste(wood, (0, 0), mask)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((m, m, m + w, m + h), radius=h // 3, outline=(90, 56, 28, 255), width=max(2, h // 40))
    holes = 30
    r = max(2, h // 26)
    pegs = {(0, 11): (200, 40, 40, 255), (2, 19): (40, 70, 190, 255)}
    for lane in range(3):
        y = m + h * (0.3 + 0.2 * lane)
        for k in range(holes):
            x = m + w * 0.08 + k * (w * 0.84) / (holes - 1) + (k // 5) * 0
            colour = pegs.get((lane, k))
            if colour:
                d.ellipse((x - r * 1.6, y - r * 1.6, x + r * 1.6, y + r * 1.6), fill=colour, outline=(20, 20, 20, 255))
            else:
                d.ellipse((x - r, y - r, x + r, y + r), fill=(56, 34, 16, 255))
    return img


def board_scene(w, h, number):
    rng = random.Random(2000 + number)
    img = felt(w, h, FELTS[(number + 2) % len(FELTS)], 500 + number).convert("RGBA")
    paste_rotated(img, board(int(w * 0.86), int(h * 0.2)), (w * 0.5, h * 0.27), 8)
    cw = int(w * 0.22)
    ch = int(cw * 1.4)
    for i in range(3):
        suit, colour = SUITS[(number + 2 * i) % 4]
        face = card(cw, ch, RANKS[rng.randrange(len(RANKS))], suit, colour)
        paste_rotated(img, face, (w * (0.28 + 0.22 * i), h * 0.56 + (i % 2) * h * 0.03), -12 + 12 * i)
    banner(img, (int(w * 0.1), int(h * 0.74), int(w * 0.9), int(h * 0.95)), number)
    return img


def centred_scene(number):
    # Drawn for the screen's 4:3 area, then stretched to the square file.
    wide = fan_scene(640 * SS, 480 * SS, number)
    return wide.resize((512, 512), Image.LANCZOS)


def rounded_png(img):
    mask = Image.new("L", (img.width * SS, img.height * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, mask.width - 1, mask.height - 1), radius=36 * SS, fill=255)
    img = img.convert("RGBA")
    img.putalpha(mask.resize(img.size, Image.LANCZOS))
    return img


def _stale(path):
    return not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(__file__)


def _save(img, path, **options):
    img.save(path + ".tmp", **options)
    os.replace(path + ".tmp", path)


def jobs():
    size = 512 * SS
    shrink = lambda img: img.resize((512, 512), Image.LANCZOS).convert("RGB")
    jpeg = dict(format="JPEG", quality=88)
    for n in TWO_PICTURES:
        yield "Game%02d_1.jpg" % n, (lambda n=n: shrink(fan_scene(size, size, n))), jpeg
        yield "Game%02d_2.jpg" % n, (lambda n=n: shrink(board_scene(size, size, n))), jpeg
    for n in FIRST_ONLY:
        if n == PNG_TITLE:
            yield ("Game%02d_1.png" % n,
                   (lambda n=n: rounded_png(fan_scene(size, size, n).resize((512, 512), Image.LANCZOS))),
                   dict(format="PNG"))
        else:
            yield "Game%02d_1.jpg" % n, (lambda n=n: shrink(fan_scene(size, size, n))), jpeg
    for n in CENTRED:
        yield "Game%02d.jpg" % n, (lambda n=n: centred_scene(n).convert("RGB")), jpeg


def make(out_dir):
    folder = os.path.join(out_dir, "IGA")
    os.makedirs(folder, exist_ok=True)
    for name, draw, options in jobs():
        path = os.path.join(folder, name)
        if _stale(path):
            _save(draw(), path, **options)


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else "Data")
