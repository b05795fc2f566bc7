"""Draws the application shell's pictures into Data/Main:

- 0147.dat: the green baize behind the menus, JPEG 1024 x 1024 with a soft
  vignette; it is stretched over a 4:3 screen, so it holds nothing round.
- 0161.dat: the in-game menu button, PNG 128 x 64, a rounded dark translucent
  box (the program writes its caption over it).
- 0171.dat: the "Cribbage" lettering of the start screens, PNG 512 x 128.
- 0173.dat: a fan of five cards for the main menu, PNG 512 x 512: the best
  hand there is (three fives, the jack of spades and the five of spades cut),
  drawn from the same card artwork as the table's court pictures; plain cards
  when that artwork is not installed.

Fixed seeds, so that every build draws the same pictures. The descriptions
that show them (0148, 0170, 0172, 0141) are committed text files.
"""
import math
import os
import random
import shutil
import tempfile

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
SS = 4  # supersampling factor of the drawn shapes


def _font(name, size):
    path = os.path.join(FONT_DIR, name)
    if not os.path.isfile(path):
        raise SystemExit("make_shell_pictures: %s is missing (install fonts-dejavu-core: scripts/setup.sh)" % path)
    return ImageFont.truetype(path, size)


def baize(size=1024, seed=147):
    rng = random.Random(seed)
    # Felt: fine grain over a coarser, softer mottling.
    fine = Image.frombytes("L", (size, size), rng.randbytes(size * size)).filter(ImageFilter.GaussianBlur(0.7))
    coarse = Image.frombytes("L", (64, 64), rng.randbytes(64 * 64)).resize((size, size), Image.BICUBIC)
    coarse = coarse.filter(ImageFilter.GaussianBlur(6))
    # Vignette over the frame's own shape: darker towards the edges and
    # corners, even across the middle.
    vignette = Image.new("L", (size, size))
    vd = vignette.load()
    half = (size - 1) / 2
    for y in range(size):
        ny = (y - half) / half
        for x in range(size):
            nx = (x - half) / half
            d = (nx * nx + ny * ny) / 2
            vd[x, y] = round(255 * (1 - 0.55 * d ** 1.4))
    base = (30, 104, 58)
    img = Image.new("RGB", (size, size), base)
    grain = Image.merge("RGB", (fine, fine, fine))
    mottle = Image.merge("RGB", (coarse, coarse, coarse))
    # Grain and mottling vary the green by a few per cent either way.
    img = Image.blend(img, ImageChops.multiply(img, grain), 0.10)
    img = ImageChops.add(img, Image.new("RGB", img.size, (6, 10, 7)))
    img = Image.blend(img, ImageChops.multiply(img, mottle), 0.10)
    img = ImageChops.add(img, Image.new("RGB", img.size, (6, 12, 7)))
    return ImageChops.multiply(img, Image.merge("RGB", (vignette, vignette, vignette)))


def menu_button(w=128, h=64):
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle((2 * SS, 2 * SS, W - 2 * SS, H - 2 * SS), radius=16 * SS, fill=(18, 22, 20, 165),
                        outline=(255, 255, 255, 110), width=2 * SS)
    return img.resize((w, h), Image.LANCZOS)


def lettering(w=512, h=128):
    W, H = w * SS, h * SS
    font = _font("DejaVuSerif-Bold.ttf", 92 * SS)
    text = "Cribbage"
    left, top, right, bottom = font.getbbox(text)
    x = (W - (right - left)) / 2 - left
    y = (H - (bottom - top)) / 2 - top
    # Soft shadow, dark outline, then the letters in a warm cream-to-gold fill.
    shadow = Image.new("L", (W, H), 0)
    ImageDraw.Draw(shadow).text((x + 3 * SS, y + 4 * SS), text, font=font, fill=170)
    shadow = shadow.filter(ImageFilter.GaussianBlur(4 * SS))
    outline = Image.new("L", (W, H), 0)
    ImageDraw.Draw(outline).text((x, y), text, font=font, fill=255, stroke_width=3 * SS, stroke_fill=255)
    letters = Image.new("L", (W, H), 0)
    ImageDraw.Draw(letters).text((x, y), text, font=font, fill=255)
    fill = Image.new("RGBA", (W, H))
    fd = ImageDraw.Draw(fill)
    for row in range(H):
        t = min(1.0, max(0.0, (row - (y + top)) / max(1, bottom - top)))
        fd.line((0, row, W, row), fill=(round(255 - 25 * t), round(246 - 60 * t), round(214 - 120 * t), 255))
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    img.paste((0, 0, 0, 255), (0, 0), shadow)
    img.paste((40, 24, 10, 255), (0, 0), outline)
    img.paste(fill, (0, 0), letters)
    return img.resize((w, h), Image.LANCZOS)


# The hand of the fan, left to right: the deck's element names.
FAN_HAND = ("5_heart", "5_club", "5_diamond", "jack_spade", "5_spade")


def _fan_faces(cw, ch):
    """The fan's card faces from the card artwork, each cw x ch, or None when
    the artwork or its renderer is missing."""
    try:
        import make_card_elements as elements
    except ImportError:
        return None
    if not (os.path.exists(elements.COURT_DECK) and shutil.which("rsvg-convert")):
        return None
    faces = []
    with tempfile.TemporaryDirectory() as work:
        for name in FAN_HAND:
            card = elements.court_card(elements.COURT_DECK, name, ch, work)
            faces.append(card.resize((cw, ch), Image.LANCZOS))
    return faces


def card_fan(size=512):
    W = size * SS
    img = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    cw, ch = 170 * SS, 238 * SS
    faces = _fan_faces(cw, ch)
    # The cards turn about one point a little above their bottom edges.
    pivot = (W / 2, W * 0.80)
    bottom = pivot[1] + 30 * SS
    for i, angle in enumerate((36, 18, 0, -18, -36)):
        layer = Image.new("RGBA", (W, W), (0, 0, 0, 0))
        x0, y0 = pivot[0] - cw / 2, bottom - ch
        shadow = Image.new("L", (W, W), 0)
        ImageDraw.Draw(shadow).rounded_rectangle((x0 + 4 * SS, y0 + 5 * SS, x0 + cw + 4 * SS, bottom + 5 * SS),
                                                 radius=13 * SS, fill=120)
        layer.paste((0, 0, 0, 255), (0, 0), shadow.filter(ImageFilter.GaussianBlur(5 * SS)))
        d = ImageDraw.Draw(layer)
        d.rounded_rectangle((x0, y0, x0 + cw, bottom), radius=13 * SS, fill=(252, 251, 246, 255),
                            outline=(140, 140, 140, 255), width=int(1.5 * SS))
        if faces:
            # The artwork's own rounded edge, clipped to the card drawn here.
            mask = Image.new("L", (cw, ch), 0)
            ImageDraw.Draw(mask).rounded_rectangle((0, 0, cw - 1, ch - 1), radius=13 * SS, fill=255)
            face = faces[i].copy()
            face.putalpha(ImageChops.multiply(face.getchannel("A"), mask))
            layer.alpha_composite(face, (int(x0), int(y0)))
        else:
            inset = 12 * SS
            d.rounded_rectangle((x0 + inset, y0 + inset, x0 + cw - inset, bottom - inset), radius=7 * SS,
                                outline=(190, 55, 55, 255) if i % 2 else (55, 55, 65, 255), width=int(1.5 * SS))
        img.alpha_composite(layer.rotate(angle, resample=Image.BICUBIC, center=pivot))
    # Trim to the cards and centre them in the picture.
    left, top, right, low = img.getbbox()
    cards = img.crop((left, top, right, low))
    out = Image.new("RGBA", (W, W), (0, 0, 0, 0))
    out.alpha_composite(cards, ((W - cards.width) // 2, (W - cards.height) // 2))
    return out.resize((size, size), Image.LANCZOS)


def _stale(path):
    return not os.path.exists(path) or os.path.getmtime(path) < os.path.getmtime(__file__)


def _save(img, path, **options):
    img.save(path + ".tmp", **options)
    os.replace(path + ".tmp", path)


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    jobs = [
        ("0147.dat", lambda: baize(), dict(format="JPEG", quality=90)),
        ("0161.dat", lambda: menu_button(), dict(format="PNG")),
        ("0171.dat", lambda: lettering(), dict(format="PNG")),
        ("0173.dat", lambda: card_fan(), dict(format="PNG")),
    ]
    for name, draw, options in jobs:
        path = os.path.join(folder, name)
        if _stale(path):
            _save(draw(), path, **options)
