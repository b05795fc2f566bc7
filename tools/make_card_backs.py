"""Draws the standard card backs, the deck-side pictures and the back overlay
into Data/CardBacks.

Each back is a plain repeating pattern in the colours its name says, 512 x 512,
drawn twice as large and reduced for smooth edges; the program draws the card's
shape over it and the overlay (a thin white border with rounded corners) on
top. The sides are the edges of a stacked deck: fine stripes, 256 x 64.
"""
import math
import os
import random

from PIL import Image, ImageDraw

SIZE = 512
SUPER = 2
BIG = SIZE * SUPER


def _canvas(colour):
    img = Image.new("RGB", (BIG, BIG), colour)
    return img, ImageDraw.Draw(img)


def _tiles(step):
    """Tile origins covering the picture, one step beyond each edge."""
    for y in range(-step, BIG + step, step):
        for x in range(-step, BIG + step, step):
            yield x, y


def lattice(bg, line, step, width, dots=None):
    img, d = _canvas(bg)
    for k in range(-BIG, 2 * BIG, step):
        d.line([(k, 0), (k + BIG, BIG)], fill=line, width=width)
        d.line([(k, BIG), (k + BIG, 0)], fill=line, width=width)
    if dots:
        for x, y in _tiles(step):
            r = step * 0.12
            d.ellipse([x - r, y - r + step / 2, x + r, y + r + step / 2], fill=dots)
    return img


def dots(bg, fg, step, radius, offset_rows=True):
    img, d = _canvas(bg)
    for j, y in enumerate(range(0, BIG + step, step)):
        shift = step / 2 if offset_rows and j % 2 else 0
        for x in range(0, BIG + step, step):
            cx = x + shift
            d.ellipse([cx - radius, y - radius, cx + radius, y + radius], fill=fg)
    return img


def batik(bg, fg, accent):
    """Diamonds with a ring in each and small dots between: a wax-print motif."""
    img, d = _canvas(bg)
    step = 128
    for x, y in _tiles(step):
        cx, cy = x + step / 2, y + step / 2
        h = step * 0.46
        d.polygon([(cx, cy - h), (cx + h, cy), (cx, cy + h), (cx - h, cy)], outline=fg, width=6)
        d.ellipse([cx - 20, cy - 20, cx + 20, cy + 20], outline=accent, width=6)
        d.ellipse([cx - 6, cy - 6, cx + 6, cy + 6], fill=fg)
        d.ellipse([x - 7, y - 7, x + 7, y + 7], fill=accent)
    return img


def rings(bg, fg, step):
    img, d = _canvas(bg)
    for x, y in _tiles(step):
        for r in (step * 0.42, step * 0.26):
            d.ellipse([x - r, y - r, x + r, y + r], outline=fg, width=5)
        d.ellipse([x + step / 2 - 8, y + step / 2 - 8, x + step / 2 + 8, y + step / 2 + 8], fill=fg)
    return img


def chevrons(bg, fg, step):
    img, d = _canvas(bg)
    for y in range(-step, BIG + step, step):
        pts = []
        for i, x in enumerate(range(-step, BIG + 2 * step, step)):
            pts.append((x, y + (step / 2 if i % 2 else 0)))
        d.line(pts, fill=fg, width=step // 4, joint="curve")
    return img


def diamonds(bg, fg, step, inner=None):
    img, d = _canvas(bg)
    for x, y in _tiles(step):
        cx, cy = x + step / 2, y + step / 2
        h = step * 0.3
        d.polygon([(cx, cy - h), (cx + h * 0.7, cy), (cx, cy + h), (cx - h * 0.7, cy)], fill=fg)
        if inner:
            g = h * 0.4
            d.polygon([(cx, cy - g), (cx + g * 0.7, cy), (cx, cy + g), (cx - g * 0.7, cy)], fill=inner)
    return img


def spikes(bg, fg, step):
    """Small eight-pointed stars: the quills of a hedgehog."""
    img, d = _canvas(bg)
    for j, y in enumerate(range(0, BIG + step, step)):
        for x in range(0, BIG + step, step):
            cx = x + (step / 2 if j % 2 else 0)
            pts = []
            for k in range(16):
                r = step * (0.36 if k % 2 == 0 else 0.14)
                a = math.pi * k / 8
                pts.append((cx + r * math.cos(a), y + r * math.sin(a)))
            d.polygon(pts, fill=fg)
    return img


def bones(bg, fg, step):
    img, d = _canvas(bg)
    for x, y in _tiles(step):
        cx, cy = x + step / 2, y + step / 2
        a = step * 0.3
        for sx in (-1, 1):
            d.line([(cx - a, cy - a * sx), (cx + a, cy + a * sx)], fill=fg, width=12)
            for ex, ey in ((cx - a, cy - a * sx), (cx + a, cy + a * sx)):
                for ox, oy in ((-7, -7), (7, 7)) if sx == 1 else ((-7, 7), (7, -7)):
                    d.ellipse([ex + ox - 9, ey + oy - 9, ex + ox + 9, ey + oy + 9], fill=fg)
    return img


def crescents(bg, fg, step):
    img, d = _canvas(bg)
    for j, y in enumerate(range(0, BIG + step, step)):
        for x in range(0, BIG + step, step):
            cx = x + (step / 2 if j % 2 else 0)
            r = step * 0.34
            d.ellipse([cx - r, y - r, cx + r, y + r], fill=fg)
            d.ellipse([cx - r + step * 0.12, y - r - step * 0.1, cx + r + step * 0.12, y + r - step * 0.1], fill=bg)
    return img


def petals(bg, fg, centre, step):
    img, d = _canvas(bg)
    for j, y in enumerate(range(0, BIG + step, step)):
        for x in range(0, BIG + step, step):
            cx = x + (step / 2 if j % 2 else 0)
            p = step * 0.2
            for k in range(5):
                a = 2 * math.pi * k / 5 - math.pi / 2
                px, py = cx + p * math.cos(a), y + p * math.sin(a)
                d.ellipse([px - p * 0.75, py - p * 0.75, px + p * 0.75, py + p * 0.75], fill=fg)
            d.ellipse([cx - p * 0.5, y - p * 0.5, cx + p * 0.5, y + p * 0.5], fill=centre)
    return img


def harlequin(a, b, line):
    img, d = _canvas(a)
    w, h = 128, 192
    for j, y in enumerate(range(-h, BIG + h, h // 2)):
        for x in range(-w, BIG + w, w):
            cx = x + (w / 2 if j % 2 else 0)
            colour = b if (j // 1) % 2 == 0 else a
            d.polygon([(cx, y - h / 2), (cx + w / 2, y), (cx, y + h / 2), (cx - w / 2, y)], fill=colour,
                      outline=line, width=4)
    return img


def stars(bg, seed):
    """A repeating night sky: stars of a few sizes, wrapped at the edges."""
    img, d = _canvas(bg)
    rnd = random.Random(seed)
    for _ in range(260):
        x, y = rnd.uniform(0, BIG), rnd.uniform(0, BIG)
        r = rnd.choice([1.5, 2, 2, 3, 4, 6])
        light = rnd.randint(170, 255)
        colour = (light, light, min(255, light + 20))
        for ox in (-BIG, 0, BIG):
            for oy in (-BIG, 0, BIG):
                d.ellipse([x + ox - r, y + oy - r, x + ox + r, y + oy + r], fill=colour)
    return img


def classic(bg, gold):
    """Fine lattice inside a double frame."""
    img = lattice(bg, gold, 48, 3)
    d = ImageDraw.Draw(img)
    for inset, width in ((40, 10), (64, 4)):
        d.rectangle([inset, inset, BIG - inset, BIG - inset], outline=gold, width=width)
    return img


def brindle(bg, stripe, seed):
    """Brindled wood: soft wavy stripes, repeating."""
    img, d = _canvas(bg)
    rnd = random.Random(seed)
    for k in range(0, BIG, 24):
        phase = rnd.uniform(0, 2 * math.pi)
        amp = rnd.uniform(6, 14)
        pts = [(k + amp * math.sin(2 * math.pi * y / BIG * 2 + phase), y) for y in range(0, BIG + 8, 8)]
        d.line(pts, fill=stripe, width=rnd.choice([4, 6, 8]))
    return img


def squares(a, b, step):
    img, d = _canvas(a)
    for j, y in enumerate(range(0, BIG, step)):
        for i, x in enumerate(range(0, BIG, step)):
            if (i + j) % 2:
                d.rectangle([x, y, x + step - 1, y + step - 1], fill=b)
    return img


RED = (168, 28, 36)
BLUE = (28, 62, 140)
BACKS = [
    ("Back Indo Black", lambda: batik((22, 22, 24), (196, 168, 96), (140, 140, 140))),
    ("Back Indo Red", lambda: batik((150, 24, 30), (240, 226, 196), (60, 16, 16))),
    ("Back Red 1", lambda: lattice(RED, (244, 236, 230), 40, 4)),
    ("Back Red 5", lambda: dots(RED, (246, 238, 232), 64, 10)),
    ("Back Paris Green", lambda: rings((24, 84, 56), (206, 176, 98), 128)),
    ("Back Polish", lambda: chevrons((246, 244, 240), (206, 20, 48), 96)),
    ("Back Paris Navy", lambda: diamonds((20, 32, 74), (206, 176, 98), 96, (20, 32, 74))),
    ("Back Blue", lambda: lattice(BLUE, (236, 240, 248), 40, 4)),
    ("Back Hedgehog", lambda: spikes((176, 140, 96), (96, 64, 40), 80)),
    ("Back Skeleton", lambda: bones((18, 18, 20), (232, 230, 220), 128)),
    ("Back Bananas", lambda: crescents((250, 232, 120), (214, 160, 30), 112)),
    ("Back Gold Petals", lambda: petals((70, 40, 20), (214, 174, 70), (250, 226, 150), 112)),
    ("Back Harley", lambda: harlequin((24, 24, 28), (176, 26, 36), (206, 176, 98))),
    ("Back Space", lambda: stars((10, 14, 40), 7)),
    ("Back Classic", lambda: classic((110, 20, 32), (212, 180, 100))),
    ("Back Brindlewood", lambda: brindle((120, 78, 40), (72, 44, 22), 11)),
    ("Back Flowers", lambda: petals((226, 236, 250), (214, 96, 140), (250, 210, 80), 96)),
    ("Back White Flowers", lambda: petals((40, 96, 60), (248, 248, 244), (240, 200, 60), 96)),
    ("Back Red Squares", lambda: squares(RED, (236, 220, 214), 32)),
    ("Back Blue Squares", lambda: squares(BLUE, (218, 226, 240), 32)),
]


def side(colour, seed):
    """The edge of a stack of cards: thin light lines between dark ones."""
    rnd = random.Random(seed)
    w, h = 256, 64
    img = Image.new("RGBA", (w, h), colour + (255,))
    px = img.load()
    for y in range(h):
        light = 34 if y % 2 == 0 else 0
        light += rnd.randint(-4, 4)
        for x in range(w):
            r, g, b = (max(0, min(255, c + light)) for c in colour)
            px[x, y] = (r, g, b, 255)
    return img


SIDES = [
    ("Side Dark Gray", (58, 58, 60)),
    ("Side Dark Gray 2", (84, 84, 88)),
    ("Side Dark Red", (96, 26, 30)),
    ("Side Dark Blue 2", (30, 44, 96)),
]


def overlay():
    """A thin white border, inset, with corners round on the card."""
    big = SIZE * 4
    mask = Image.new("L", (big, big), 0)
    d = ImageDraw.Draw(mask)

    def rounded(inset_x, inset_y, rx, ry):
        pts = []
        corners = [(big - inset_x - rx, inset_y + ry, -90), (big - inset_x - rx, big - inset_y - ry, 0),
                   (inset_x + rx, big - inset_y - ry, 90), (inset_x + rx, inset_y + ry, 180)]
        for cx, cy, start in corners:
            for i in range(25):
                t = math.radians(start + 90 * i / 24)
                pts.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
        return pts

    d.polygon(rounded(0, 0, 0.07 * big, 0.05 * big), fill=255)
    d.polygon(rounded(0.045 * big, 0.032 * big, 0.045 * big, 0.032 * big), fill=0)
    d.polygon(rounded(0.058 * big, 0.041 * big, 0.04 * big, 0.028 * big), fill=255)
    d.polygon(rounded(0.064 * big, 0.0455 * big, 0.036 * big, 0.025 * big), fill=0)
    img = Image.new("RGBA", (SIZE, SIZE), (255, 255, 255, 0))
    img.putalpha(mask.resize((SIZE, SIZE), Image.LANCZOS))
    return img


def make(out_dir):
    folder = os.path.join(out_dir, "CardBacks")
    os.makedirs(folder, exist_ok=True)
    stamp = os.path.join(folder, ".made")
    if os.path.exists(stamp) and os.path.getmtime(stamp) >= os.path.getmtime(os.path.abspath(__file__)):
        return
    for name, draw in BACKS:
        draw().resize((SIZE, SIZE), Image.LANCZOS).save(os.path.join(folder, name + ".jpg"), quality=92)
    for i, (name, colour) in enumerate(SIDES):
        side(colour, i).save(os.path.join(folder, name + ".png"))
    overlay().save(os.path.join(folder, "Back Overlay.png"))
    with open(stamp, "w") as f:
        f.write("made\n")
