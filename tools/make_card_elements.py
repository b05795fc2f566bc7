"""Draws the standard deck elements into Data/Elements: card shapes, bases, the
suit symbols, the rank glyphs and the court pictures, and the template of a new
deck ("Element Empty"). The program composes the card faces from them.

Every picture is square with a power-of-two side. The card faces are square
textures stretched over a card about 2.5 wide to 3.5 high, so what is drawn
here is widened to look right once squeezed.

The court pictures (kings, queens, jacks) are rendered from the "Paris" SVG
deck of the kdegames-card-data-kf5 package (GPL-2+) with rsvg-convert: each
figure is cut out inside the card's border and indices, its white background
made clear, and the four suits laid out 2 x 2 (hearts top left, spades top
right, diamonds bottom right, clubs bottom left).
"""
import math
import os
import random
import shutil
import subprocess
import tempfile

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SHEET = 1024  # suits, ranks and courts sheets
PLAIN = 512   # shapes and bases
SUPER = 4     # drawn this many times larger, then reduced

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
COURT_DECK = "/usr/share/carddecks/svg-gm-paris/paris.svgz"
COURT_NAME = "Classic"

# Suits in the order of the sheets' cells.
SUIT_CELLS = {"heart": (0, 0), "spade": (1, 0), "diamond": (1, 1), "club": (0, 1)}
STOCK = (250, 248, 241)  # warm white card stock


def _cubic(p0, p1, p2, p3, steps=48):
    pts = []
    for i in range(steps + 1):
        t = i / steps
        a = (1 - t) ** 3
        b = 3 * (1 - t) ** 2 * t
        c = 3 * (1 - t) * t * t
        d = t ** 3
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0], a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return pts


def _path(start, curves):
    """A closed outline from cubic segments (c1, c2, end) and lines (end,)."""
    pts = [start]
    cur = start
    for seg in curves:
        if len(seg) == 1:
            pts.append(seg[0])
            cur = seg[0]
        else:
            pts.extend(_cubic(cur, seg[0], seg[1], seg[2])[1:])
            cur = seg[2]
    return pts


def _heart():
    return [_path((0.5, 0.26), [
        ((0.5, 0.1), (0.36, 0.0), (0.24, 0.0)),
        ((0.09, 0.0), (0.0, 0.13), (0.0, 0.3)),
        ((0.0, 0.56), (0.28, 0.74), (0.5, 1.0)),
        ((0.72, 0.74), (1.0, 0.56), (1.0, 0.3)),
        ((1.0, 0.13), (0.91, 0.0), (0.76, 0.0)),
        ((0.64, 0.0), (0.5, 0.1), (0.5, 0.26)),
    ])]


def _spade():
    return [_path((0.5, 0.0), [
        ((0.34, 0.2), (0.0, 0.38), (0.0, 0.6)),
        ((0.0, 0.76), (0.12, 0.86), (0.26, 0.86)),
        ((0.36, 0.86), (0.43, 0.82), (0.475, 0.76)),
        ((0.47, 0.87), (0.41, 0.95), (0.3, 1.0)),
        ((0.7, 1.0),),
        ((0.59, 0.95), (0.53, 0.87), (0.525, 0.76)),
        ((0.57, 0.82), (0.64, 0.86), (0.74, 0.86)),
        ((0.88, 0.86), (1.0, 0.76), (1.0, 0.6)),
        ((1.0, 0.38), (0.66, 0.2), (0.5, 0.0)),
    ])]


def _diamond():
    return [_path((0.5, 0.0), [
        ((0.64, 0.19), (0.8, 0.36), (1.0, 0.5)),
        ((0.8, 0.64), (0.64, 0.81), (0.5, 1.0)),
        ((0.36, 0.81), (0.2, 0.64), (0.0, 0.5)),
        ((0.2, 0.36), (0.36, 0.19), (0.5, 0.0)),
    ])]


def _circle(cx, cy, r, steps=96):
    return [(cx + r * math.cos(2 * math.pi * i / steps), cy + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def _club():
    r = 0.215
    return [
        _circle(0.5, 0.235, r),
        _circle(0.235, 0.56, r),
        _circle(0.765, 0.56, r),
        [(0.5, 0.3), (0.3, 0.55), (0.5, 0.7), (0.7, 0.55)],
        _path((0.47, 0.55), [
            ((0.47, 0.8), (0.41, 0.94), (0.3, 1.0)),
            ((0.7, 1.0),),
            ((0.59, 0.94), (0.53, 0.8), (0.53, 0.55)),
        ]),
    ]


# Width to height of each symbol as it should look on the card.
SYMBOLS = {"heart": (_heart, 1.0), "spade": (_spade, 0.9), "diamond": (_diamond, 0.74), "club": (_club, 0.98)}
# Drawn this much wider than it should look: the pip rectangles squeeze it.
SQUEEZE = 1.22


def suits_sheet():
    big = SHEET * SUPER
    cell = big // 2
    img = Image.new("L", (big, big), 0)
    draw = ImageDraw.Draw(img)
    for name, (cx, cy) in SUIT_CELLS.items():
        shape, aspect = SYMBOLS[name]
        h = cell * 0.9
        w = min(cell * 0.94, h * aspect * SQUEEZE)
        x0 = cx * cell + (cell - w) / 2
        y0 = cy * cell + (cell - h) / 2
        for poly in shape():
            draw.polygon([(x0 + px * w, y0 + py * h) for px, py in poly], fill=255)
    alpha = img.resize((SHEET, SHEET), Image.LANCZOS)
    out = Image.new("RGBA", (SHEET, SHEET), (0, 0, 0, 0))
    out.putalpha(alpha)
    return out


def ranks_sheet():
    big = SHEET * SUPER
    cell = big // 4
    alpha = Image.new("L", (big, big), 0)
    rows = [["2", "3", "4", "5"], ["6", "7", "8", "9"], ["10", "J", "Q", "K"], ["A"]]
    font = ImageFont.truetype(FONT_BOLD, int(cell * 0.9))
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            # Each glyph drawn alone, then fitted to the cell: 84% of its
            # height, widened for the squeeze but never past the cell.
            box = font.getbbox(text)
            gw, gh = box[2] - box[0], box[3] - box[1]
            glyph = Image.new("L", (gw + 8, gh + 8), 0)
            ImageDraw.Draw(glyph).text((4 - box[0], 4 - box[1]), text, font=font, fill=255)
            glyph = glyph.crop(glyph.getbbox())
            th = int(cell * 0.84)
            tw = int(glyph.width * th / glyph.height * 1.12)
            if text == "10":
                tw = int(tw * 0.82)  # the two digits closer together
            tw = min(tw, int(cell * 0.96))
            glyph = glyph.resize((tw, th), Image.LANCZOS)
            alpha.paste(glyph, (c * cell + (cell - tw) // 2, r * cell + (cell - th) // 2))
    alpha = alpha.resize((SHEET, SHEET), Image.LANCZOS)
    out = Image.new("RGBA", (SHEET, SHEET), (0, 0, 0, 0))
    out.putalpha(alpha)
    return out


def shape(size=PLAIN, rx=0.07, ry=0.05):
    """White, the alpha a card outline with rounded corners (elliptical in the
    square, round on the card)."""
    big = size * SUPER
    mask = Image.new("L", (big, big), 0)
    draw = ImageDraw.Draw(mask)
    ax, ay = rx * big, ry * big
    pts = []
    corners = [(big - ax, ay, -90), (big - ax, big - ay, 0), (ax, big - ay, 90), (ax, ay, 180)]
    for cx, cy, start in corners:
        for i in range(25):
            t = math.radians(start + 90 * i / 24)
            pts.append((cx + ax * math.cos(t), cy + ay * math.sin(t)))
    draw.polygon(pts, fill=255)
    out = Image.new("RGBA", (size, size), (255, 255, 255, 0))
    out.putalpha(mask.resize((size, size), Image.LANCZOS))
    return out


def base(colour, grain, seed):
    """Warm white stock with a faint, even paper grain."""
    rnd = random.Random(seed)
    small = 128
    noise = Image.new("L", (small, small))
    noise.putdata([128 + int(rnd.gauss(0, 40)) for _ in range(small * small)])
    noise = noise.resize((PLAIN, PLAIN), Image.BICUBIC).filter(ImageFilter.GaussianBlur(1.2))
    img = Image.new("RGB", (PLAIN, PLAIN), colour)
    if grain:
        px = img.load()
        nz = noise.load()
        for y in range(PLAIN):
            for x in range(PLAIN):
                d = (nz[x, y] - 128) * grain / 128.0
                r, g, b = colour
                px[x, y] = (max(0, min(255, int(r + d))), max(0, min(255, int(g + d))), max(0, min(255, int(b + d))))
    return img


# ---------------------------------------------------------------------------
# Court pictures

def _render(svg, element, zoom, page, offset, out):
    cmd = ["rsvg-convert", "-i", element, "-z", str(zoom)]
    if page:
        cmd += ["--page-width=%dpx" % page[0], "--page-height=%dpx" % page[1],
                "--left=%dpx" % offset[0], "--top=%dpx" % offset[1]]
    cmd += [svg, "-o", out]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(out).convert("RGBA")


def court_card(svg, element, height, work):
    """The card drawn about height pixels high: its place is found at zoom 1,
    then only that part of the page is rendered at the zoom wanted."""
    probe = _render(svg, element, 1, None, None, os.path.join(work, "probe.png"))
    box = probe.getchannel("A").point(lambda a: 255 if a > 8 else 0).getbbox()
    zoom = height / float(box[3] - box[1])
    page = (int((box[2] - box[0] + 2) * zoom), int((box[3] - box[1] + 2) * zoom))
    card = _render(svg, element, zoom, page, (-int((box[0] - 1) * zoom), -int((box[1] - 1) * zoom)),
                   os.path.join(work, "card.png"))
    return card.crop(card.getchannel("A").point(lambda a: 255 if a > 8 else 0).getbbox())


def clear_background(img):
    """White connected to the picture's edge becomes clear: the figure stays,
    the card shows through around it."""
    rgb = img.convert("RGB")
    w, h = rgb.size
    seeds = [(x, 0) for x in range(0, w, 7)] + [(x, h - 1) for x in range(0, w, 7)] + \
            [(0, y) for y in range(0, h, 7)] + [(w - 1, y) for y in range(0, h, 7)]
    marker = (1, 254, 3)
    for seed in seeds:
        if min(rgb.getpixel(seed)) >= 236:
            ImageDraw.floodfill(rgb, seed, marker, thresh=40)
    mask = Image.new("L", (w, h), 255)
    mpx, rpx = mask.load(), rgb.load()
    for y in range(h):
        for x in range(w):
            if rpx[x, y] == marker:
                mpx[x, y] = 0
    # A soft edge where the figure meets the clear ground.
    mask = mask.filter(ImageFilter.MinFilter(3)).filter(ImageFilter.GaussianBlur(1.0))
    out = img.copy()
    out.putalpha(mask)
    return out


# The figure inside the card's border, as fractions of the card, with the
# index corners (top left, bottom right) wiped out; the court rectangle the
# program draws it into is about 0.48 wide to 1 high.
FIGURE_BOX = (0.09, 0.015, 0.91, 0.985)
INDEX_CORNER = (0.178, 0.248)


def court_sheets(out_dir):
    if not (os.path.exists(COURT_DECK) and shutil.which("rsvg-convert")):
        print("make_card_elements: court pictures need kdegames-card-data-kf5 and librsvg2-bin; not drawn")
        return False
    cell = SHEET // 2
    with tempfile.TemporaryDirectory() as work:
        for court, word in (("king", "Kings"), ("queen", "Queens"), ("jack", "Jacks")):
            sheet = Image.new("RGBA", (SHEET, SHEET), (255, 255, 255, 0))
            for suit, (cx, cy) in SUIT_CELLS.items():
                card = court_card(COURT_DECK, "%s_%s" % (court, suit), 1400, work)
                w, h = card.size
                wipe = ImageDraw.Draw(card)
                iw, ih = INDEX_CORNER[0] * w, INDEX_CORNER[1] * h
                wipe.rectangle((0, 0, iw, ih), fill=(255, 255, 255, 255))
                wipe.rectangle((w - iw, h - ih, w, h), fill=(255, 255, 255, 255))
                fig = card.crop((int(FIGURE_BOX[0] * w), int(FIGURE_BOX[1] * h),
                                 int(FIGURE_BOX[2] * w), int(FIGURE_BOX[3] * h)))
                fig = clear_background(fig)
                sheet.paste(fig.resize((cell, cell), Image.LANCZOS), (cx * cell, cy * cell))
            sheet.save(os.path.join(out_dir, "Element Courts", "%s %s.png" % (COURT_NAME, word)))
    return True


def _flat_jpeg(img, path):
    flat = Image.new("RGB", img.size, (255, 255, 255))
    flat.paste(img, (0, 0), img if img.mode == "RGBA" else None)
    flat.save(path, quality=92)


def make(out_dir):
    root = os.path.join(out_dir, "Elements")
    folders = ["Element Shapes", "Element Bases", "Element Suits", "Element Ranks", "Element Aces",
               "Element Courts", "Element Empty"]
    for folder in folders:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    stamp = os.path.join(root, ".made")
    script_time = os.path.getmtime(os.path.abspath(__file__))
    if os.path.exists(stamp) and os.path.getmtime(stamp) >= script_time:
        return

    shape().save(os.path.join(root, "Element Shapes", "Normal Shape.png"))
    shape(rx=0.05, ry=0.036).save(os.path.join(root, "Element Shapes", "Print Shape.png"))
    plain = base(STOCK, 3, 1)
    plain.save(os.path.join(root, "Element Bases", "Plain Base.jpg"), quality=94)
    base((253, 252, 248), 0, 2).save(os.path.join(root, "Element Bases", "Print Base.jpg"), quality=94)
    base((251, 247, 236), 2, 3).save(os.path.join(root, "Element Bases", "Print2 Base.jpg"), quality=94)
    suits = suits_sheet()
    suits.save(os.path.join(root, "Element Suits", "Type 1 Suits.png"))
    ranks = ranks_sheet()
    ranks.save(os.path.join(root, "Element Ranks", "Type 1 Ranks.png"))
    have_courts = court_sheets(root)

    # The template of a new deck: its own pictures start as the standard ones.
    empty = os.path.join(root, "Element Empty")
    plain.save(os.path.join(empty, "Base.jpg"), quality=94)
    _flat_jpeg(suits, os.path.join(empty, "Suits.jpg"))
    _flat_jpeg(ranks, os.path.join(empty, "Ranks.jpg"))
    _flat_jpeg(suits, os.path.join(empty, "Aces.jpg"))
    for word in ("Kings", "Queens", "Jacks"):
        court = os.path.join(root, "Element Courts", "%s %s.png" % (COURT_NAME, word))
        if have_courts:
            _flat_jpeg(Image.open(court).convert("RGBA"), os.path.join(empty, "%s.jpg" % word))
    if have_courts:
        with open(stamp, "w") as f:
            f.write("made\n")
