"""Draws the UI skin sheet, Data/Main/0101.dat: 1024 x 1024, 32-bit TGA,
uncompressed, bottom-up.

Every piece the program cuts from the sheet is painted where its rectangle
lies, in greys with alpha (the selection tinted green), so that the state
colours the program multiplies in can darken it: dark panels with a header
band under light texts, push
buttons in four stacked states, strips, arrows, a close box, scroll, list and
table-row pieces, the text edit and choice, check boxes, squares and a line.
Pieces that overlap on the sheet share their pixels: the later one painted
wins where they meet.

Each piece is drawn four times larger and scaled down, for smooth edges.
Corners are elliptical where the program stretches a piece's edges unevenly,
so that they look round on the screen.
"""
import os
import struct

from PIL import Image, ImageChops, ImageDraw

SIZE = 1024
SS = 4  # supersampling factor


def px(f):
    return int(round(f * SIZE))


def box(l, t, r, b):
    """A rectangle of the sheet in fractions -> pixel box (x0, y0, x1, y1)."""
    return px(min(l, r)), px(min(t, b)), px(max(l, r)), px(max(t, b))


def _mask(w, h, rx, ry, inset=0):
    """A rounded rectangle mask w x h (supersampled units), corners rx, ry."""
    m = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(m)
    x0, y0, x1, y1 = inset, inset, w - 1 - inset, h - 1 - inset
    rx = max(0, min(rx - inset, (x1 - x0) // 2))
    ry = max(0, min(ry - inset, (y1 - y0) // 2))
    if x1 <= x0 or y1 <= y0:
        return m
    if rx == 0 or ry == 0:
        d.rectangle((x0, y0, x1, y1), fill=255)
        return m
    d.rectangle((x0 + rx, y0, x1 - rx, y1), fill=255)
    d.rectangle((x0, y0 + ry, x1, y1 - ry), fill=255)
    for cx, cy in ((x0, y0), (x1 - 2 * rx, y0), (x0, y1 - 2 * ry), (x1 - 2 * rx, y1 - 2 * ry)):
        d.ellipse((cx, cy, cx + 2 * rx, cy + 2 * ry), fill=255)
    return m


def _gradient(w, h, top, bottom):
    """A vertical gradient of (grey, alpha) pairs, top to bottom."""
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        g = round(top[0] + (bottom[0] - top[0]) * t)
        a = round(top[1] + (bottom[1] - top[1]) * t)
        d.line((0, y, w, y), fill=(g, g, g, a))
    return img


def _layer(base, fill, mask, over=False):
    """Puts fill (RGBA image or colour) in place of base inside mask, or
    over it (blending by the fill's alpha) when over is set."""
    if not isinstance(fill, Image.Image):
        fill = Image.new("RGBA", base.size, fill)
    if not over:
        return Image.composite(fill, base, mask)
    clipped = Image.new("RGBA", base.size, (0, 0, 0, 0))
    clipped.paste(fill, (0, 0), mask)
    return Image.alpha_composite(base, clipped)


def _tinted(img, tint):
    """The image's colours multiplied by tint (r, g, b out of 255), alpha kept."""
    r, g, b, a = img.split()
    r, g, b = (c.point(lambda v, k=k: round(v * k / 255)) for c, k in zip((r, g, b), tint))
    return Image.merge("RGBA", (r, g, b, a))


def rounded_piece(w, h, rx, ry, body_top, body_bottom, frame, frame_w, header=None, header_h=0, glint=0,
                  tint=None):
    """A framed rounded piece of w x h sheet pixels. body_*: (grey, alpha);
    frame: (grey, alpha); header: (grey, alpha) band of header_h pixels;
    tint: (r, g, b) the body's greys are multiplied by."""
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    outer = _mask(W, H, rx * SS, ry * SS)
    fw = max(1, round(frame_w * SS))
    inner = _mask(W, H, rx * SS, ry * SS, fw)
    img = _layer(img, (frame[0],) * 3 + (frame[1],), outer)
    body = _gradient(W, H, body_top, body_bottom)
    img = _layer(img, _tinted(body, tint) if tint else body, inner)
    if header:
        band = Image.new("L", (W, H), 0)
        ImageDraw.Draw(band).rectangle((0, 0, W, header_h * SS), fill=255)
        band = ImageChops.multiply(band, inner)
        img = _layer(img, _gradient(W, H, (header[0], header[1]), (header[0] - 18, header[1])), band)
        # A thin light line under the band.
        line = Image.new("L", (W, H), 0)
        ImageDraw.Draw(line).rectangle((0, header_h * SS, W, header_h * SS + fw), fill=255)
        line = ImageChops.multiply(line, inner)
        img = _layer(img, (255, 255, 255, 200), line, over=True)
    if glint:
        # A soft highlight on the upper half, as light from above.
        g = Image.new("L", (W, H), 0)
        gd = ImageDraw.Draw(g)
        for y in range(H // 2):
            gd.line((0, y, W, y), fill=round(glint * (1 - y / (H / 2)) ** 1.5))
        g = ImageChops.multiply(g, _mask(W, H, rx * SS, ry * SS, fw * 2))
        img = _layer(img, (255, 255, 255, 255), g, over=True)
    return img.resize((w, h), Image.LANCZOS)


def arrow_piece(w, h, grey, alpha, direction):
    """A rounded triangle pointing left, up or down, centred in w x h."""
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    cx, cy = W / 2, H / 2
    if direction == "left":
        half = min(H, 1.5 * W) * 0.42
        pts = [(W * 0.1, cy), (W * 0.88, cy - half), (W * 0.88, cy + half)]
    else:
        sign = -1 if direction == "up" else 1
        pts = [(cx, cy + sign * H * 0.36), (W * 0.1, cy - sign * H * 0.3), (W * 0.9, cy - sign * H * 0.3)]
    # A soft dark rim first, then the light body.
    d.polygon(pts, fill=(40, 40, 40, min(255, alpha)))
    shrink = [(cx + (x - cx) * 0.86, cy + (y - cy) * 0.86) for x, y in pts]
    d.polygon(shrink, fill=(grey, grey, grey, alpha))
    return img.resize((w, h), Image.LANCZOS)


def close_piece(w, h):
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = 2 * SS
    d.ellipse((m, m, W - m, H - m), fill=(235, 235, 235, 230), outline=(120, 120, 120, 255), width=2 * SS)
    k = W * 0.3
    for a, b in (((k, k), (W - k, H - k)), ((W - k, k), (k, H - k))):
        d.line((a, b), fill=(70, 70, 70, 255), width=int(5 * SS))
    return img.resize((w, h), Image.LANCZOS)


def check_piece(w, h, checked):
    W, H = w * SS, h * SS
    img = Image.new("RGBA", (W, H), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = 6 * SS
    d.rounded_rectangle((m, m, W - m, H - m), radius=9 * SS, fill=(245, 245, 245, 235),
                        outline=(110, 110, 110, 255), width=4 * SS)
    if checked:
        pts = [(W * 0.27, H * 0.52), (W * 0.44, H * 0.70), (W * 0.75, H * 0.31)]
        d.line(pts, fill=(30, 110, 50, 255), width=int(8 * SS), joint="curve")
    return img.resize((w, h), Image.LANCZOS)


def square_piece(w, h, grey, alpha, frame):
    return rounded_piece(w, h, 10, 10, (grey, alpha), (grey, alpha), (frame, 255), 2)


def start_piece(w, h):
    img = rounded_piece(w, h, 22, 22, (250, 240), (205, 240), (120, 255), 3, glint=60)
    d = ImageDraw.Draw(img)
    cx, cy, s = w / 2 + 4, h / 2, min(w, h) * 0.24
    d.polygon([(cx - s * 0.8, cy - s), (cx - s * 0.8, cy + s), (cx + s, cy)], fill=(40, 120, 60, 255))
    return img


def build():
    sheet = Image.new("RGBA", (SIZE, SIZE), (0, 0, 0, 0))

    def put(piece, l, t, r, b):
        x0, y0, x1, y1 = box(l, t, r, b)
        sheet.paste(piece.resize((x1 - x0, y1 - y0)) if piece.size != (x1 - x0, y1 - y0) else piece, (x0, y0))

    def area(l, t, r, b):
        x0, y0, x1, y1 = box(l, t, r, b)
        return x1 - x0, y1 - y0

    def piece(maker, l, t, r, b, *args, **kw):
        w, h = area(l, t, r, b)
        put(maker(w, h, *args, **kw), l, t, r, b)

    # Windows and boxes: a smoked-glass panel, lighter at the top (Back1,
    # Back3, Box, the window and list backs; Back1NoHead starts lower down).
    # Every text on them is light, so the panel is dark and nearly opaque: a
    # light text keeps its contrast over a bright table or menu. No band or
    # line runs across it, as windows stretch it to any height under text.
    piece(rounded_piece, 0.002, 0.002, 0.248, 0.248, 22, 22, (50, 228), (28, 236), (200, 240), 3)
    # Back2: a plain panel with wide corners.
    piece(rounded_piece, 0.256, 0.001, 0.495, 0.249, 40, 40, (240, 110), (215, 95), (250, 220), 4)

    # Strips: the title strip (Title; TitleInv is it upside down), headings
    # and window titles, the hide button, the close box.
    piece(rounded_piece, 0.001, 0.254, 0.249, 0.31, 40, 26, (96, 240), (58, 240), (215, 250), 3, glint=40)
    piece(rounded_piece, 0.001, 0.315, 0.249, 0.369, 12, 14, (84, 230), (56, 230), (205, 240), 2)
    piece(rounded_piece, 0.001, 0.438, 0.249, 0.498, 24, 28, (238, 200), (200, 200), (120, 240), 2, glint=40)
    piece(close_piece, 0.002, 0.376, 0.061, 0.435)

    # Arrows (ArrowL; ArrowR is it mirrored): normal, lighter, darker, faded.
    cells = ((0.007, 0.124), (0.127, 0.249), (0.251, 0.374), (0.376, 0.498))
    for (l, r), (grey, alpha) in zip(cells, ((225, 235), (255, 255), (170, 255), (200, 110))):
        piece(arrow_piece, l, 0.628, r, 0.875, grey, alpha, "left")

    # Push buttons (Main, StdPushButton): normal, lighter, darker and inset, flat.
    # Dark enough under their light captions to read at a glance.
    looks = [
        dict(body_top=(92, 238), body_bottom=(60, 238), frame=(220, 245), frame_w=2.5, glint=30),
        dict(body_top=(86, 240), body_bottom=(60, 240), frame=(255, 250), frame_w=2.5, glint=25),
        dict(body_top=(34, 240), body_bottom=(58, 240), frame=(200, 245), frame_w=3.5),
        dict(body_top=(56, 140), body_bottom=(56, 140), frame=(130, 150), frame_w=2),
    ]
    for (t, b), look in zip(((0.005, 0.058), (0.068, 0.12), (0.13, 0.183), (0.192, 0.246)), looks):
        piece(rounded_piece, 0.752, t, 0.998, b, 26, 16, **look)

    # The middle column: the scroll track; the text edit normal (also the
    # second table row) and focused (also the highlighted panel row, the
    # first and the selected table row); the choice and panel normal, then
    # pressed (also the list selection).
    piece(rounded_piece, 0.501, 0.128, 0.749, 0.184, 20, 24, (150, 120), (185, 120), (230, 200), 2)
    piece(rounded_piece, 0.503, 0.25, 0.746, 0.311, 10, 10, (70, 150), (90, 150), (225, 235), 2.5)
    piece(rounded_piece, 0.503, 0.312, 0.746, 0.374, 10, 10, (60, 200), (80, 200), (255, 255), 3.5)
    # The choice's entries dark grey, the chosen one (and a list's or a
    # panel's selection) deep green in a bright frame.
    piece(rounded_piece, 0.503, 0.377, 0.746, 0.436, 20, 14, (92, 225), (62, 225), (165, 235), 2.5, glint=30)
    piece(rounded_piece, 0.503, 0.439, 0.746, 0.498, 20, 14, (118, 240), (92, 240), (255, 255), 4,
          tint=(70, 170, 100))

    # Scroll thumbs, the vertical track with its divider, check boxes. A
    # slider's caption is drawn over its thumb in light text: the horizontal
    # thumb is a dark knob in a bright rim so that caption stays readable.
    piece(rounded_piece, 0.506, 0.504, 0.619, 0.563, 24, 22, (78, 235), (46, 235), (235, 255), 3, glint=25)
    piece(rounded_piece, 0.628, 0.508, 0.682, 0.616, 22, 18, (250, 240), (215, 240), (120, 255), 2, glint=60)
    piece(rounded_piece, 0.688, 0.507, 0.746, 0.747, 24, 30, (180, 110), (150, 110), (230, 190), 2)
    piece(check_piece, 0.499, 0.563, 0.562, 0.624, False)
    piece(check_piece, 0.561, 0.563, 0.625, 0.624, True)

    # Squares: black (Back4, Black, Black2, StdBlack) and white (StdWhite,
    # with the thin line HorzLine inside it).
    piece(square_piece, 0.649, 0.774, 0.726, 0.851, 20, 200, 60)
    piece(square_piece, 0.774, 0.774, 0.851, 0.851, 250, 245, 200)

    # Start, and the up and down arrows.
    piece(start_piece, 0.879, 0.752, 0.997, 0.87)
    piece(arrow_piece, 0.751, 0.876, 0.874, 0.999, 235, 240, "up")
    piece(arrow_piece, 0.876, 0.876, 0.999, 0.999, 235, 240, "down")
    return sheet


def write_tga(path, img):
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


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "0101.dat")
    if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(__file__):
        return
    write_tga(path, build())
