"""Draws the pictures of the game-over effects into Data/Main:

- 0175.dat, the skunk: 256 x 256 PNG, a white skunk seen from the side with its
  tail raised over its back, on a clear ground. The game tints it (red when the
  player was skunked, green when the player skunked the opponent), so it is
  light grey with the stripe along its back and tail in white, which shows as
  a paler shade of the tint.
- 0180.dat, the win sparkle: 64 x 64 PNG, a white four-pointed star with a
  soft glow, coloured gold by the particles.
- 0181.dat, the loss drop: 64 x 64 PNG, a soft white drop, coloured grey by
  the particles.

Pillow, drawn at four times the size and reduced for smooth edges.
"""
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SUPER = 4


def tail_point(t):
    """A point of the tail's spine, from the rump (t = 0) up and forward over the back (t = 1)."""
    p0, p1, p2, p3 = (84, 158), (30, 120), (40, 30), (128, 52)
    u = 1 - t
    x = u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0]
    y = u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]
    return x, y


def skunk():
    size = 256
    s = SUPER
    mask = Image.new("L", (size * s, size * s), 0)
    draw = ImageDraw.Draw(mask)

    def ellipse(cx, cy, rx, ry, fill=255):
        draw.ellipse(((cx - rx) * s, (cy - ry) * s, (cx + rx) * s, (cy + ry) * s), fill=fill)

    # Body, low and long, facing right, a little higher at the hips.
    ellipse(140, 168, 60, 34)
    ellipse(108, 162, 32, 32)
    # Head and pointed snout.
    ellipse(198, 164, 20, 17)
    draw.polygon([(206 * s, 152 * s), (240 * s, 172 * s), (204 * s, 180 * s)], fill=255)
    ellipse(239, 172, 3, 3)
    # Ear.
    draw.polygon([(186 * s, 152 * s), (190 * s, 136 * s), (198 * s, 150 * s)], fill=255)
    # Short legs with rounded paws.
    for x in (96, 116, 160, 178):
        draw.rounded_rectangle(((x - 7) * s, 184 * s, (x + 7) * s, 214 * s), radius=6 * s, fill=255)
    # The bushy tail: puffs along its spine, thickest in the middle.
    for i in range(40):
        t = i / 39.0
        x, y = tail_point(t)
        r = 10 + 24 * math.sin(math.pi * (0.15 + 0.8 * t))
        ellipse(x, y, r, r)
    mask = mask.filter(ImageFilter.GaussianBlur(0.8 * s))

    # The stripe: a band from the head along the back and up the tail, white
    # on a body of light grey.
    stripe = Image.new("L", mask.size, 0)
    points = [(196 * s, 150 * s), (170 * s, 142 * s), (130 * s, 140 * s), (100 * s, 140 * s)]
    points += [(x * s, y * s) for x, y in (tail_point(i / 19.0) for i in range(2, 20))]
    ImageDraw.Draw(stripe).line(points, fill=255, width=12 * s, joint="curve")
    stripe = stripe.filter(ImageFilter.GaussianBlur(3 * s))
    grey = ImageChops.add(Image.new("L", mask.size, 175), stripe.point(lambda v: v * 80 // 255))

    # The eye: a small clear hole.
    eye = Image.new("L", mask.size, 0)
    ImageDraw.Draw(eye).ellipse((204 * s, 158 * s, 211 * s, 165 * s), fill=255)
    mask = ImageChops.subtract(mask, eye)

    picture = Image.merge("RGBA", (grey, grey, grey, mask))
    return picture.resize((size, size), Image.LANCZOS)


def sparkle():
    size = 64
    s = SUPER
    big = size * s
    centre = big / 2
    glow = Image.new("L", (big, big), 0)
    ImageDraw.Draw(glow).ellipse((centre - 14 * s, centre - 14 * s, centre + 14 * s, centre + 14 * s), fill=150)
    glow = glow.filter(ImageFilter.GaussianBlur(7 * s))
    star = Image.new("L", (big, big), 0)
    draw = ImageDraw.Draw(star)
    long_ray, short_ray = 30 * s, 4 * s
    points = []
    for k in range(8):
        a = math.pi / 4 * k
        r = long_ray if k % 2 == 0 else short_ray
        points.append((centre + r * math.cos(a), centre + r * math.sin(a)))
    draw.polygon(points, fill=255)
    draw.ellipse((centre - 5 * s, centre - 5 * s, centre + 5 * s, centre + 5 * s), fill=255)
    alpha = ImageChops.lighter(glow, star.filter(ImageFilter.GaussianBlur(0.6 * s)))
    white = Image.new("L", (big, big), 255)
    return Image.merge("RGBA", (white, white, white, alpha)).resize((size, size), Image.LANCZOS)


def drop():
    size = 64
    s = SUPER
    big = size * s
    alpha = Image.new("L", (big, big), 0)
    draw = ImageDraw.Draw(alpha)
    # A round bottom and a point at the top.
    cx, cy, r = 32 * s, 40 * s, 14 * s
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), fill=245)
    draw.polygon([(cx - r * 0.93, cy - r * 0.37), (cx, 8 * s), (cx + r * 0.93, cy - r * 0.37)], fill=245)
    alpha = alpha.filter(ImageFilter.GaussianBlur(1.5 * s))
    # A paler highlight on one side.
    light = Image.new("L", (big, big), 0)
    ImageDraw.Draw(light).ellipse((cx - 8 * s, cy - 8 * s, cx - 2 * s, cy + 2 * s), fill=255)
    light = light.filter(ImageFilter.GaussianBlur(2 * s))
    grey = ImageChops.add(Image.new("L", (big, big), 200), light.point(lambda v: v * 55 // 255))
    return Image.merge("RGBA", (grey, grey, grey, alpha)).resize((size, size), Image.LANCZOS)


PICTURES = [("0175.dat", skunk), ("0180.dat", sparkle), ("0181.dat", drop)]


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    script_time = os.path.getmtime(os.path.abspath(__file__))
    for name, build in PICTURES:
        path = os.path.join(folder, name)
        if os.path.exists(path) and os.path.getmtime(path) >= script_time:
            continue
        tmp = path + ".tmp"
        build().save(tmp, format="PNG")
        os.replace(tmp, path)


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else ".")
