"""Draws the card pictures the card loader and the game use besides the deck:

- Main/0176.dat, the selected-card highlight: a 256 x 512 PNG the size of a
  card, black inside with a bright blue rim that fades inwards. The game
  draws it with an inverting blend, so black leaves the card as it is and the
  rim turns the card's white edge into an orange frame.
- Letters/Letters.png, a small plain letters picture (64 x 64, light grey).
- Letters/Blank.tga, a small plain white picture (8 x 8, uncompressed,
  bottom-up), the texture of blank model materials.

Pillow, the rim drawn at four times the size and reduced for smooth edges.
"""
import os

from PIL import Image, ImageDraw

SUPER = 4


def highlight():
    w, h = 256, 512
    big = Image.new("RGB", (w * SUPER, h * SUPER), (0, 0, 0))
    draw = ImageDraw.Draw(big)
    # A solid band, then a short fade inwards. Its colour is the negative of
    # what the player sees on a white card edge: a warm orange frame.
    band, fade = 16, 6
    radius = 22
    colour = (0, 140, 255)
    for step in range((band + fade) * SUPER):
        t = max(0.0, (step - band * SUPER) / float(fade * SUPER))
        level = (1.0 - t) ** 1.6
        inset = step
        draw.rounded_rectangle((inset, inset, w * SUPER - 1 - inset, h * SUPER - 1 - inset),
                               radius=max(radius * SUPER - inset, 1),
                               outline=tuple(int(c * level) for c in colour), width=1)
    return big.resize((w, h), Image.LANCZOS)


def make(out_dir):
    main = os.path.join(out_dir, "Main")
    letters = os.path.join(out_dir, "Letters")
    os.makedirs(main, exist_ok=True)
    os.makedirs(letters, exist_ok=True)
    highlight().save(os.path.join(main, "0176.dat"), format="PNG")
    Image.new("RGBA", (64, 64), (220, 220, 220, 255)).save(os.path.join(letters, "Letters.png"), format="PNG")
    blank = Image.new("RGB", (8, 8), (255, 255, 255))
    blank.save(os.path.join(letters, "Blank.tga"), format="TGA", compression=None)


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else ".")
