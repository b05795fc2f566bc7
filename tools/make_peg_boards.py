"""Draws the peg boards and the pegs into Data/Main:

- 0167.dat, the 121-hole board, and 0168.dat, the 61-hole board: 256 x 2048
  PNGs drawn stretched over the board rectangle of 8 x 50 table units. A
  dark walnut panel (grain, a bevelled edge) with a lighter inlaid lane along
  each side's track and the holes drilled down the lanes at
  exactly the fractions the game puts its pegs on: the same formulas as the
  game's hole layout (both tracks, the gap after every five holes, the arcs,
  the start and game holes). Holes are drawn as ellipses in the picture so
  they come out round once stretched.
- 0130.dat .. 0135.dat, the pegs: 64 x 64 PNGs seen from above, the head
  filling most of the picture (the pegs are small on the table), in pairs
  for the two sides of a style in clearly different colours: metal (brass,
  steel), wood (maple, walnut) and plastic (red, blue).

Pillow, drawn at four times the size and reduced for smooth edges.
"""
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SUPER = 4
WIDTH, HEIGHT = 256, 2048
BOARD_UNITS = (8.0, 50.0)
HOLE_RADIUS = 0.17  # table units


def holes_121():
    """Hole fractions (x right, y down) per side: {hole: (x, y)}, plus the second start places."""
    sides = []
    for side in (0, 1):
        h = {0: ((0.15, 0.95), (0.25, 0.95))[side]}
        left, right, middle = (0.15, 0.25)[side], (0.84, 0.74)[side], (0.445, 0.545)[side]
        for i in range(35):
            a = 0.89 - 0.02 * i - 0.01 * (i // 5)
            h[1 + i] = (left, a)
            h[80 - i] = (right, a)
            h[86 + i] = (middle, a)
        r, s = ((0.345, 0.085), (0.245, 0.055))[side]
        for j in range(10):
            t = j * math.pi / 9
            h[36 + j] = (0.492 - math.cos(t) * r, 0.12 - math.sin(t) * s)
        r, s = ((0.1975, 0.045), (0.0975, 0.0225))[side]
        for k in range(5):
            t = k * math.pi / 4
            h[81 + k] = (0.6425 + math.cos(t) * r, 0.92 + math.sin(t) * s)
        sides.append(h)
    game = (0.495, sides[0][120][1] - 0.04)
    for h in sides:
        h[121] = game
    second = [(0.15, 0.97), (0.25, 0.97)]
    return sides, second


def holes_61():
    sides = []
    for side in (0, 1):
        h = {0: ((0.5, 0.95), (0.5, 0.89))[side]}
        for n in range(1, 31):
            group, step = (n - 1) // 5, (n - 1) % 5
            h[n] = ((0.22, 0.78)[side], 0.95 - 0.157 * group - 0.029 * step)
        for k in range(30):
            h[31 + k] = ((0.35, 0.65)[side], h[30 - k][1])
        h[121] = h[0]
        sides.append(h)
    second = [(0.5, 0.93), (0.5, 0.87)]
    return sides, second


def wood(w, h, seed, base, dark):
    """A wooden panel: long vertical grain with a few slow waves and darker streaks."""
    rnd = random.Random(seed)
    img = Image.new("RGB", (w, h), base)
    px = img.load()
    waves = [(rnd.uniform(0.002, 0.006), rnd.uniform(0, 6.28), rnd.uniform(4, 12)) for _ in range(3)]
    streaks = [(rnd.uniform(0, w), rnd.uniform(0.4, 1.0), rnd.uniform(1.0, 3.5)) for _ in range(w // 5)]
    for y in range(h):
        shift = sum(a * math.sin(f * y + p) for f, p, a in waves)
        for x in range(w):
            xx = x + shift
            t = 0.5 + 0.5 * math.sin(xx * 0.09 + 3.0 * math.sin(y * 0.0015 + xx * 0.01))
            k = 0.12 * t
            for sx, strength, width in streaks:
                d = abs(xx - sx)
                if d < width:
                    k += 0.18 * strength * (1 - d / width)
            k = min(k, 0.6)
            px[x, y] = tuple(int(base[i] * (1 - k) + dark[i] * k) for i in range(3))
    return img


def board(holes, second, seed):
    # Dark walnut, so that brass, steel and the lighter lanes stand out.
    img = wood(WIDTH, HEIGHT // 4, seed, (124, 74, 40), (66, 36, 18)).resize((WIDTH, HEIGHT), Image.BICUBIC)
    img = img.convert("RGBA")
    big = img.resize((WIDTH * SUPER, HEIGHT * SUPER), Image.BICUBIC)
    bw, bh = WIDTH * SUPER, HEIGHT * SUPER
    # Inlaid maple lanes along each side's track, the side's holes drilled
    # down their middle: a band through the holes in order, its ends rounded.
    lanes = Image.new("RGBA", big.size, (0, 0, 0, 0))
    lane_draw = ImageDraw.Draw(lanes)
    lane_w = int(HOLE_RADIUS * 3.4 / BOARD_UNITS[0] * bw)
    for side, h in enumerate(holes):
        last = 121 if len(h) > 62 else 60
        order = [k for k in sorted(h) if 1 <= k <= last and k != 121]
        points = [(h[k][0] * bw, h[k][1] * bh) for k in order]
        colour = ((236, 200, 140, 150), (214, 190, 160, 150))[side]
        lane_draw.line(points, fill=colour, width=lane_w, joint="curve")
        r = lane_w / 2
        for (x, y) in (points[0], points[-1]):
            lane_draw.ellipse((x - r, y - r, x + r, y + r), fill=colour)
    big = Image.alpha_composite(big, lanes.filter(ImageFilter.GaussianBlur(SUPER)))
    # Shading goes on layers of its own, blended over the wood, which stays opaque.
    bevel = Image.new("RGBA", big.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(bevel)
    # A bevelled edge: light on the left and top, dark on the right and bottom.
    edge = 6 * SUPER
    for i in range(edge):
        a = int(90 * (1 - i / edge))
        draw.line((i, i, i, bh - 1 - i), fill=(255, 230, 190, a))
        draw.line((i, i, bw - 1 - i, i), fill=(255, 230, 190, a))
        draw.line((bw - 1 - i, i, bw - 1 - i, bh - 1 - i), fill=(40, 20, 5, a))
        draw.line((i, bh - 1 - i, bw - 1 - i, bh - 1 - i), fill=(40, 20, 5, a))
    big = Image.alpha_composite(big, bevel)
    rims = Image.new("RGBA", big.size, (0, 0, 0, 0))
    rim_draw = ImageDraw.Draw(rims)
    # Holes: round once stretched over 8 x 50 units.
    rx = HOLE_RADIUS / BOARD_UNITS[0] * bw
    ry = HOLE_RADIUS / BOARD_UNITS[1] * bh
    places = set()
    for h in holes:
        for (x, y) in h.values():
            places.add((round(x, 5), round(y, 5)))
    for (x, y) in second:
        places.add((round(x, 5), round(y, 5)))
    for (x, y) in sorted(places):
        cx, cy = x * bw, y * bh
        rim_draw.ellipse((cx - rx * 1.3, cy - ry * 1.3, cx + rx * 1.3, cy + ry * 1.3), fill=(215, 170, 115, 110))
    big = Image.alpha_composite(big, rims)
    draw = ImageDraw.Draw(big)
    for (x, y) in sorted(places):
        cx, cy = x * bw, y * bh
        # The dark hole with a little shade on its upper edge, in a lighter rim.
        draw.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=(28, 16, 8, 255))
        draw.ellipse((cx - rx * 0.7, cy - ry * 0.45, cx + rx * 0.7, cy + ry * 0.95), fill=(12, 6, 2, 255))
    small = big.resize((WIDTH, HEIGHT), Image.LANCZOS)
    return small


def peg(colour, highlight, shade, kind):
    size = 64
    s = size * SUPER
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    # A soft shadow under the head.
    shadow = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).ellipse((9 * SUPER, 12 * SUPER, 59 * SUPER, 62 * SUPER), fill=(0, 0, 0, 150))
    img = Image.alpha_composite(img, shadow.filter(ImageFilter.GaussianBlur(2 * SUPER)))
    head = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(head)
    box = (8 * SUPER, 8 * SUPER, 54 * SUPER, 54 * SUPER)
    d.ellipse(box, fill=colour + (255,))
    # Shading: darker toward the lower right, a light patch upper left.
    steps = 24
    for i in range(steps):
        t = i / steps
        r = (23 - 18 * t) * SUPER
        cx, cy = (31 - 8 * t) * SUPER, (31 - 8 * t) * SUPER
        c = tuple(int(shade[k] * (1 - t) + colour[k] * t) for k in range(3))
        if i == 0:
            continue
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=c + (255,))
    gloss = {"metal": 230, "plastic": 200, "wood": 90}[kind]
    shine = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    e = ImageDraw.Draw(shine)
    e.ellipse((17 * SUPER, 15 * SUPER, 29 * SUPER, 25 * SUPER), fill=highlight + (gloss,))
    if kind == "wood":
        for i in range(5):
            y = (14 + i * 8) * SUPER
            e.arc((6 * SUPER, y - 20 * SUPER, 56 * SUPER, y + 20 * SUPER), 20, 160, fill=shade + (70,), width=SUPER)
    head = Image.alpha_composite(head, shine.filter(ImageFilter.GaussianBlur(SUPER)))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).ellipse(box, fill=255)
    head.putalpha(ImageChops.multiply(head.getchannel("A"), mask))
    ring = ImageDraw.Draw(head)
    ring.ellipse(box, outline=tuple(int(c * 0.5) for c in shade) + (255,), width=2 * SUPER)
    # The head fills most of the picture: the pegs are small on the table.
    k = 1.17
    head = head.transform(head.size, Image.AFFINE, (1 / k, 0, 31 * SUPER - 32 * SUPER / k, 0, 1 / k,
                                                    31 * SUPER - 32 * SUPER / k), resample=Image.BICUBIC)
    img = Image.alpha_composite(img, head)
    return img.resize((size, size), Image.LANCZOS)


PEGS = [
    ("0130.dat", (214, 170, 60), (255, 245, 200), (120, 80, 20), "metal"),    # brass
    ("0131.dat", (170, 178, 190), (255, 255, 255), (70, 76, 88), "metal"),    # steel
    ("0132.dat", (226, 196, 140), (255, 240, 210), (160, 120, 70), "wood"),   # maple
    ("0133.dat", (96, 58, 34), (190, 150, 110), (50, 28, 14), "wood"),        # walnut
    ("0134.dat", (220, 40, 40), (255, 200, 200), (120, 10, 10), "plastic"),   # red
    ("0135.dat", (40, 90, 220), (200, 215, 255), (10, 30, 120), "plastic"),   # blue
]


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    jobs = [("0167.dat", lambda: board(*holes_121(), 121)), ("0168.dat", lambda: board(*holes_61(), 61))]
    for name, colour, highlight, shade, kind in PEGS:
        jobs.append((name, lambda c=colour, h=highlight, s=shade, k=kind: peg(c, h, s, k)))
    for name, picture in jobs:
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(__file__):
            continue
        picture().save(path, format="PNG")
