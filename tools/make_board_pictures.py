"""Draws the board sets' pictures into Data/Boards:

- the 31 standard pictures "<stem>.jpg", 512 x 512 and seamless (every one is
  built from noise that wraps at the edges, so tiles meet without a seam):
  wood grains, felt, velvet, leather, stone, metal, paper, glass and water.
  "Plain" is a flat grey 128, so the colour pass alone colours a set using it.
  The four "VelvetWoodBorder" pictures are velvet framed by a bevelled wooden
  rim, meant to be laid once over the whole table.
- the 12 table shapes "BoardShape1.png" .. "BoardShape12.png", 512 x 512: the
  alpha is the table's outline and the colour is white inside with a darker
  bevel toward the rim (the table image keeps white and is darkened by grey).

Pillow only; every random draw is seeded, so the pictures are the same on
every machine.
"""
import math
import os
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageOps

SIZE = 512
SUPER = 4


def value_noise(cells, seed, size=SIZE, stretch=(1, 1)):
    """Seamless smooth noise: a random grid of cells x cells, tiled three by
    three, enlarged smoothly and cut from the middle, so it wraps."""
    rng = random.Random(seed)
    cx, cy = max(1, cells // stretch[0]), max(1, cells // stretch[1])
    grid = Image.frombytes("L", (cx, cy), bytes(rng.randrange(256) for _ in range(cx * cy)))
    tiled = Image.new("L", (cx * 3, cy * 3))
    for i in range(3):
        for j in range(3):
            tiled.paste(grid, (i * cx, j * cy))
    big = tiled.resize((size * 3, size * 3), Image.BICUBIC)
    return big.crop((size, size, size * 2, size * 2))


def fractal(seed, octaves=((4, 0.5), (8, 0.25), (16, 0.15), (32, 0.1)), stretch=(1, 1)):
    out = None
    total = 0.0
    for n, (cells, weight) in enumerate(octaves):
        layer = value_noise(cells, seed * 31 + n, stretch=stretch)
        if out is None:
            out = layer
            total = weight
        else:
            total += weight
            out = Image.blend(out, layer, weight / total)
    return ImageOps.autocontrast(out, cutoff=1)


def grain(seed, amount):
    """Fine per-pixel noise (wraps trivially since every pixel is independent)."""
    rng = random.Random(seed)
    data = bytes(max(0, min(255, int(rng.gauss(128, amount)))) for _ in range(SIZE * SIZE))
    return Image.frombytes("L", (SIZE, SIZE), data)


def colourise(gray, dark, light, gamma=1.0):
    lut = []
    for channel in range(3):
        for v in range(256):
            t = (v / 255.0) ** gamma
            lut.append(int(dark[channel] + (light[channel] - dark[channel]) * t))
    return gray.convert("RGB").point(lut)


def add_grain(picture, seed, amount):
    g = grain(seed, amount).convert("RGB")
    return Image.blend(picture, ImageChops.overlay(picture, g), 0.5)


def plain():
    return Image.new("RGB", (SIZE, SIZE), (128, 128, 128))


def wood(seed, dark, light, rings=14, turbulence=1.2, planks=0):
    """Grain running across; rings is a whole number so it wraps downwards."""
    warp = list(fractal(seed, octaves=((4, 0.6), (8, 0.3), (32, 0.1)), stretch=(4, 1)).getdata())
    fine = list(fractal(seed + 7, octaves=((64, 0.7), (128, 0.3)), stretch=(8, 1)).getdata())
    pixels = []
    for y in range(SIZE):
        row = y * SIZE
        base = rings * y / SIZE
        for x in range(SIZE):
            i = row + x
            v = base + turbulence * warp[i] / 255.0
            ring = v - math.floor(v)
            ring = ring ** 3  # sharp late-wood edge, soft early wood
            shade = 0.65 * (1 - ring) + 0.35 * fine[i] / 255.0
            pixels.append(int(255 * shade))
    gray = Image.new("L", (SIZE, SIZE))
    gray.putdata(pixels)
    picture = colourise(gray, dark, light)
    if planks:
        draw = ImageDraw.Draw(picture)
        step = SIZE // planks
        for p in range(planks):
            y = p * step
            draw.line((0, y, SIZE, y), fill=tuple(int(c * 0.45) for c in dark), width=2)
            draw.line((0, y + 2, SIZE, y + 2), fill=tuple(min(255, int(c * 1.1)) for c in light), width=1)
            # Butt joints offset on each plank.
            jx = (p * 197 + 60) % SIZE
            draw.line((jx, y, jx, y + step), fill=tuple(int(c * 0.5) for c in dark), width=2)
    return picture


def felt(seed, dark, light):
    soft = fractal(seed, octaves=((8, 0.5), (16, 0.3), (32, 0.2)))
    fibres = grain(seed + 1, 40).filter(ImageFilter.BoxBlur(0.6))
    gray = Image.blend(soft.point(lambda v: 96 + v // 4), fibres, 0.45)
    return colourise(ImageOps.autocontrast(gray, cutoff=1), dark, light)


def velvet(seed, dark, light):
    sheen = fractal(seed, octaves=((2, 0.5), (4, 0.35), (8, 0.15)))
    nap = grain(seed + 3, 22).filter(ImageFilter.GaussianBlur(0.7))
    gray = Image.blend(sheen, nap, 0.3)
    return colourise(ImageOps.autocontrast(gray, cutoff=1), dark, light, gamma=1.4)


def leather(seed):
    cells = fractal(seed, octaves=((32, 0.6), (64, 0.4)))
    creases = cells.point(lambda v: 255 if 110 < v < 140 else 0).filter(ImageFilter.GaussianBlur(1))
    base = fractal(seed + 2, octaves=((4, 0.6), (8, 0.4)))
    gray = ImageChops.subtract(base.point(lambda v: 110 + v // 2), creases.point(lambda v: v // 3))
    return add_grain(colourise(gray, (52, 28, 16), (150, 92, 52)), seed + 5, 14)


def stone(seed, dark, light, marble=False):
    if marble:
        warp = list(fractal(seed, octaves=((4, 0.5), (8, 0.3), (16, 0.2))).getdata())
        pixels = []
        for y in range(SIZE):
            for x in range(SIZE):
                v = math.sin(2 * math.pi * (2 * (x + y) / SIZE + 3.0 * warp[y * SIZE + x] / 255.0))
                pixels.append(int(255 * (0.5 + 0.5 * abs(v) ** 0.35)))
        gray = Image.new("L", (SIZE, SIZE))
        gray.putdata(pixels)
    else:
        gray = fractal(seed, octaves=((8, 0.4), (16, 0.25), (64, 0.2), (128, 0.15)))
    return add_grain(colourise(gray, dark, light), seed + 9, 26)


def cement(seed):
    gray = fractal(seed, octaves=((8, 0.35), (32, 0.3), (128, 0.35)))
    gray = gray.point(lambda v: 100 + v // 3)
    picture = add_grain(colourise(gray, (70, 70, 68), (190, 188, 182)), seed + 1, 30)
    rng = random.Random(seed)
    draw = ImageDraw.Draw(picture)
    for _ in range(260):
        x, y, r = rng.randrange(SIZE), rng.randrange(SIZE), rng.choice((1, 1, 2))
        shade = rng.randrange(60, 120)
        for dx in (-SIZE, 0, SIZE):
            for dy in (-SIZE, 0, SIZE):
                draw.ellipse((x + dx - r, y + dy - r, x + dx + r, y + dy + r), fill=(shade, shade, shade - 4))
    return picture


def metal(seed, dark, light, brushed=True, hammered=False):
    if brushed:
        gray = fractal(seed, octaves=((64, 0.3), (256, 0.7)), stretch=(64, 1))
        gray = Image.blend(gray, fractal(seed + 1, octaves=((2, 1.0),)), 0.35)
    else:
        gray = fractal(seed, octaves=((4, 0.6), (16, 0.4)))
    if hammered:
        dents = fractal(seed + 4, octaves=((16, 1.0),)).filter(ImageFilter.FIND_EDGES)
        gray = ImageChops.add(gray, ImageOps.autocontrast(dents).point(lambda v: v // 3))
    return colourise(ImageOps.autocontrast(gray, cutoff=1), dark, light)


def paper(seed):
    base = fractal(seed, octaves=((8, 0.5), (32, 0.5))).point(lambda v: 200 + v // 8)
    fibres = grain(seed + 1, 18).filter(ImageFilter.BoxBlur(1))
    gray = Image.blend(base, fibres.point(lambda v: 130 + v // 2), 0.3)
    return colourise(gray, (150, 140, 118), (255, 251, 240))


def water(seed, dark, light):
    warp = list(fractal(seed, octaves=((4, 0.6), (8, 0.4))).getdata())
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            w = warp[y * SIZE + x] / 255.0
            v = math.sin(2 * math.pi * (3 * x / SIZE + 4 * w)) * math.sin(2 * math.pi * (2 * y / SIZE + 3 * w))
            pixels.append(int(255 * (0.5 + 0.5 * v)))
    gray = Image.new("L", (SIZE, SIZE))
    gray.putdata(pixels)
    gray = Image.blend(gray, fractal(seed + 3), 0.5)
    return colourise(ImageOps.autocontrast(gray, cutoff=1), dark, light, gamma=1.6)


def glass(seed):
    streaks = fractal(seed, octaves=((2, 0.5), (4, 0.3), (8, 0.2)), stretch=(1, 2))
    streaks = streaks.filter(ImageFilter.GaussianBlur(4))
    return colourise(streaks, (120, 160, 170), (225, 245, 250), gamma=0.8)


def blinds(seed):
    slats = 16
    step = SIZE // slats
    gray = Image.new("L", (SIZE, SIZE))
    draw = ImageDraw.Draw(gray)
    for s in range(slats):
        for k in range(step):
            t = k / (step - 1)
            shade = int(90 + 140 * math.sin(math.pi * (0.15 + 0.75 * t)))
            draw.line((0, s * step + k, SIZE, s * step + k), fill=shade)
        draw.line((0, s * step, SIZE, s * step), fill=50)
    gray = Image.blend(gray, fractal(seed, octaves=((2, 1.0),)), 0.12)
    return colourise(gray, (60, 58, 54), (236, 232, 222))


def checkered(seed):
    squares = 8
    step = SIZE // squares
    picture = Image.new("RGB", (SIZE, SIZE))
    draw = ImageDraw.Draw(picture)
    for i in range(squares):
        for j in range(squares):
            shade = 196 if (i + j) % 2 == 0 else 72
            draw.rectangle((i * step, j * step, i * step + step - 1, j * step + step - 1), fill=(shade,) * 3)
    return add_grain(picture, seed, 10)


def wood_border(seed, velvet_dark, velvet_light, wood_dark, wood_light):
    """Velvet inside a bevelled wooden frame about a twelfth of the side wide."""
    picture = velvet(seed, velvet_dark, velvet_light)
    frame = wood(seed + 50, wood_dark, wood_light, rings=10)
    frame_down = frame.transpose(Image.ROTATE_90)
    border = SIZE // 12
    mask_across = Image.new("L", (SIZE, SIZE), 0)
    mask_down = Image.new("L", (SIZE, SIZE), 0)
    da, dd = ImageDraw.Draw(mask_across), ImageDraw.Draw(mask_down)
    # Mitred corners: the top and bottom rails run across, the stiles down.
    da.polygon([(0, 0), (SIZE, 0), (SIZE - border, border), (border, border)], fill=255)
    da.polygon([(0, SIZE), (SIZE, SIZE), (SIZE - border, SIZE - border), (border, SIZE - border)], fill=255)
    dd.polygon([(0, 0), (border, border), (border, SIZE - border), (0, SIZE)], fill=255)
    dd.polygon([(SIZE, 0), (SIZE - border, border), (SIZE - border, SIZE - border), (SIZE, SIZE)], fill=255)
    picture.paste(frame, (0, 0), mask_across)
    picture.paste(frame_down, (0, 0), mask_down)
    draw = ImageDraw.Draw(picture)
    # A rounded bevel: light on the outer half of the rails, dark toward the velvet.
    for k in range(border):
        t = k / border
        a = int(60 * math.cos(math.pi * t))
        colour = (255, 240, 210) if a > 0 else (0, 0, 0)
        box = (k, k, SIZE - 1 - k, SIZE - 1 - k)
        shade = tuple(max(0, min(255, int(c))) for c in colour)
        strip = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
        ImageDraw.Draw(strip).rectangle(box, outline=shade + (abs(a),))
        picture.paste(strip, (0, 0), strip)
    # A dark groove where the velvet meets the wood, and a soft shadow on the velvet.
    shadow = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))
    sd = ImageDraw.Draw(shadow)
    for k in range(10):
        sd.rectangle((border + k, border + k, SIZE - 1 - border - k, SIZE - 1 - border - k),
                     outline=(0, 0, 0, int(150 * (1 - k / 10))))
    picture.paste(shadow, (0, 0), shadow)
    draw.rectangle((border - 1, border - 1, SIZE - border, SIZE - border), outline=(20, 12, 6), width=2)
    return picture


STANDARD = [
    ("Plain", plain),
    ("Blinds", lambda: blinds(11)),
    ("Cement", lambda: cement(12)),
    ("Checkered", lambda: checkered(13)),
    ("Glass", lambda: glass(14)),
    ("Leather", lambda: leather(15)),
    ("Metal1", lambda: metal(16, (92, 96, 102), (214, 218, 224))),
    ("Metal2", lambda: metal(17, (110, 82, 40), (232, 196, 120))),
    ("Metal3", lambda: metal(18, (80, 84, 88), (200, 204, 208), brushed=False, hammered=True)),
    ("Metal4", lambda: metal(19, (44, 48, 54), (150, 156, 164))),
    ("Paper", lambda: paper(20)),
    ("Pond", lambda: water(21, (18, 54, 40), (96, 150, 110))),
    ("Sea", lambda: water(22, (10, 40, 90), (80, 160, 200))),
    ("Stone1", lambda: stone(23, (70, 68, 64), (180, 176, 168))),
    ("Stone2", lambda: stone(24, (150, 146, 140), (242, 240, 236), marble=True)),
    ("Stone3", lambda: stone(25, (60, 36, 30), (170, 120, 100))),
    ("Wood1", lambda: wood(26, (96, 56, 26), (184, 128, 72))),
    ("Wood2", lambda: wood(27, (60, 30, 16), (134, 74, 40), rings=18)),
    ("Wood3", lambda: wood(28, (150, 110, 64), (226, 190, 138), rings=10)),
    ("Wood4", lambda: wood(29, (40, 24, 14), (100, 64, 38), rings=22, turbulence=3.5)),
    ("Wood5", lambda: wood(30, (112, 44, 24), (186, 94, 56), rings=12)),
    ("Velvet1", lambda: velvet(31, (50, 4, 10), (170, 30, 44))),
    ("Velvet2", lambda: velvet(32, (6, 36, 16), (40, 130, 64))),
    ("Velvet3", lambda: velvet(33, (6, 14, 48), (40, 70, 170))),
    ("Velvet4", lambda: velvet(34, (30, 6, 40), (110, 40, 140))),
    ("GreenFelt", lambda: felt(35, (14, 70, 36), (44, 130, 70))),
    ("VelvetWoodBorder1", lambda: wood_border(36, (6, 40, 20), (40, 128, 66), (70, 36, 16), (150, 92, 48))),
    ("VelvetWoodBorder2", lambda: wood_border(37, (48, 4, 10), (160, 28, 42), (50, 26, 12), (120, 70, 36))),
    ("VelvetWoodBorder3", lambda: wood_border(38, (6, 14, 48), (40, 72, 168), (120, 84, 48), (210, 170, 118))),
    ("VelvetWoodBorder4", lambda: wood_border(39, (28, 6, 38), (104, 38, 134), (40, 22, 12), (104, 62, 34))),
    ("WoodTable", lambda: wood(40, (104, 62, 30), (192, 136, 80), rings=24, planks=6)),
]


def polygon(sides, inset, rotate):
    c = SIZE * SUPER / 2
    r = c - inset
    # Scale so that the flat sides, not the corners, touch the inset.
    r = r / math.cos(math.pi / sides)
    return [(c + r * math.cos(rotate + 2 * math.pi * k / sides), c + r * math.sin(rotate + 2 * math.pi * k / sides))
            for k in range(sides)]


def shape_outline(number):
    """The outline of each table shape at SUPER times the size, filled 255."""
    big = SIZE * SUPER
    m = 6 * SUPER  # a margin so the smoothed rim stays inside the picture
    mask = Image.new("L", (big, big), 0)
    draw = ImageDraw.Draw(mask)
    box = (m, m, big - 1 - m, big - 1 - m)
    if number == 1:
        draw.rectangle((0, 0, big - 1, big - 1), fill=255)
    elif number == 2:
        draw.rounded_rectangle(box, radius=24 * SUPER, fill=255)
    elif number == 3:
        draw.rounded_rectangle(box, radius=60 * SUPER, fill=255)
    elif number == 4:
        draw.rounded_rectangle(box, radius=120 * SUPER, fill=255)
    elif number == 5:
        draw.polygon(polygon(8, m, math.pi / 8), fill=255)
    elif number == 6:
        draw.rounded_rectangle(box, radius=40 * SUPER, fill=255)
    elif number == 7:
        # Corners cut inward in quarter circles.
        draw.rectangle(box, fill=255)
        r = 56 * SUPER
        for cx, cy in ((m, m), (big - 1 - m, m), (m, big - 1 - m), (big - 1 - m, big - 1 - m)):
            draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=0)
    elif number == 8:
        return cushion(big, m, 0.25)
    elif number == 9:
        draw.polygon(polygon(6, m, 0), fill=255)
    elif number == 10:
        draw.ellipse(box, fill=255)
    elif number == 11:
        # Corners cut straight.
        c = 80 * SUPER
        draw.polygon([(m + c, m), (big - 1 - m - c, m), (big - 1 - m, m + c), (big - 1 - m, big - 1 - m - c),
                      (big - 1 - m - c, big - 1 - m), (m + c, big - 1 - m), (m, big - 1 - m - c), (m, m + c)],
                     fill=255)
    else:
        return cushion(big, m, 0.4)
    return mask


def cushion(big, m, power):
    """A superellipse: square-ish with softly bulging sides, squarer for a smaller power."""
    mask = Image.new("L", (big, big), 0)
    c = (big - 1) / 2
    r = c - m
    points = []
    for k in range(720):
        a = 2 * math.pi * k / 720
        ca, sa = math.cos(a), math.sin(a)
        points.append((c + r * math.copysign(abs(ca) ** power, ca), c + r * math.copysign(abs(sa) ** power, sa)))
    ImageDraw.Draw(mask).polygon(points, fill=255)
    return mask


def table_shape(number):
    big_mask = shape_outline(number)
    alpha = big_mask.resize((SIZE, SIZE), Image.LANCZOS)
    # The bevel: how far inside the rim a pixel lies, from a blur of the outline.
    depth = alpha.filter(ImageFilter.GaussianBlur(9))
    shade = depth.point(lambda v: int(255 * min(1.0, 0.5 + 0.5 * max(0.0, (v - 128) / 110.0) ** 0.6)))
    if number == 1:
        shade = Image.new("L", (SIZE, SIZE), 255)
    picture = Image.merge("RGBA", (shade, shade, shade, alpha))
    return picture


def make(out_dir):
    folder = os.path.join(out_dir, "Boards")
    os.makedirs(folder, exist_ok=True)
    stamp = os.path.getmtime(__file__)
    for stem, picture in STANDARD:
        path = os.path.join(folder, stem + ".jpg")
        if os.path.exists(path) and os.path.getmtime(path) >= stamp:
            continue
        image = picture()
        assert image.size == (SIZE, SIZE)
        image.convert("RGB").save(path, format="JPEG", quality=92)
    for number in range(1, 13):
        path = os.path.join(folder, "BoardShape%d.png" % number)
        if os.path.exists(path) and os.path.getmtime(path) >= stamp:
            continue
        table_shape(number).save(path, format="PNG")


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else "Data")
