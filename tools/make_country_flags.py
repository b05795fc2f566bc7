"""Lays out the country flags sheets in Data/Common:

- CountryFlags512.png and CountryFlags1024.png: 16 x 16 cells of 32 and 64
  pixels, RGBA. Cell n holds the flag of the country at position n of the
  program's table (players/CountryTable.h, read here so the two cannot drift
  apart; New Caledonia's own flag is in its cell although the program shows
  France's), each flag (without the set's transparent margin) stretched
  to fill its cell; cell 223 is the United
  Kingdom as a whole. Unused cells stay transparent.

The flags come from Debian's public-domain flag set (iso-flags-png-320x240,
installed by scripts/setup.sh). Where it has none, the flag is drawn plainly
here: England's red cross, Northern Ireland's red saltire on white, and the
Netherlands Antilles as white with a blue band.
"""
import os
import re

from PIL import Image, ImageDraw

FLAGS_DIR = "/usr/share/iso-flags-png-320x240"
TABLE = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "players", "CountryTable.h")
UK_CELL = 223
SS = 4  # supersampling of the drawn flags

# Cells whose flag is not the one of the code's file.
SOURCE_FILES = {"G3": "_scotland.png", "G4": "_wales.png", "UK": "gb.png"}
RED = (206, 17, 36, 255)
BLUE = (0, 36, 125, 255)
WHITE = (255, 255, 255, 255)


def read_table():
    rows = re.findall(r'^COUNTRY_ROW\("([A-Z0-9]{2})", "((?:[^"\\]|\\.)*)", (\d+)\)', open(TABLE).read(), re.M)
    if len(rows) != 222:
        raise SystemExit("make_country_flags: %s has %d rows, not 222" % (TABLE, len(rows)))
    return [(code, name, int(cell)) for code, name, cell in rows]


def crop_to_flag(image):
    """The set's flags sit on a transparent margin: only the flag is kept."""
    box = image.getchannel("A").getbbox()
    return image.crop(box) if box else image


def drawn_flag(code):
    w, h = 268 * SS, 188 * SS
    image = Image.new("RGBA", (w, h), WHITE)
    draw = ImageDraw.Draw(image)
    if code == "GB":  # England: the red cross of St George
        bar = h // 5
        draw.rectangle([(w - bar) // 2, 0, (w + bar) // 2, h], fill=RED)
        draw.rectangle([0, (h - bar) // 2, w, (h + bar) // 2], fill=RED)
    elif code == "G2":  # Northern Ireland: the red saltire of St Patrick
        bar = h // 7
        draw.line([(0, 0), (w, h)], fill=RED, width=bar)
        draw.line([(0, h), (w, 0)], fill=RED, width=bar)
    elif code == "AN":  # Netherlands Antilles: white with a blue band
        band = h // 5
        draw.rectangle([0, (h - band) // 2, w, (h + band) // 2], fill=BLUE)
    else:
        return None
    image = image.resize((w // SS, h // SS), Image.LANCZOS)
    # The set's rounded corners, so the drawn flags look like their neighbours.
    shape = os.path.join(FLAGS_DIR, "fr.png")
    if os.path.isfile(shape):
        mask = crop_to_flag(Image.open(shape).convert("RGBA")).getchannel("A")
        if mask.size == image.size:
            image.putalpha(mask)
    return image


def source_flag(code):
    drawn = drawn_flag(code)
    if drawn is not None:
        return drawn
    name = SOURCE_FILES.get(code, code.lower() + ".png")
    path = os.path.join(FLAGS_DIR, name)
    if not os.path.isfile(path):
        raise SystemExit("make_country_flags: %s is missing (install iso-flags-png-320x240: scripts/setup.sh)" % path)
    return crop_to_flag(Image.open(path).convert("RGBA"))


def sheets_flags():
    """The flag of each used cell."""
    flags = {}
    # Cell n holds the flag of position n, even where the program shows
    # another cell (New Caledonia is shown with France's flag).
    for position, (code, _name, _cell) in enumerate(read_table()):
        flags[position] = source_flag(code)
    flags[UK_CELL] = source_flag("UK")
    return flags


def make_sheet(flags, cell_size):
    sheet = Image.new("RGBA", (16 * cell_size, 16 * cell_size), (0, 0, 0, 0))
    for cell, flag in flags.items():
        x, y = (cell % 16) * cell_size, (cell // 16) * cell_size
        sheet.paste(flag.resize((cell_size, cell_size), Image.LANCZOS), (x, y))
    return sheet


def make(out_dir):
    target = os.path.join(out_dir, "Common")
    os.makedirs(target, exist_ok=True)
    outputs = [(os.path.join(target, "CountryFlags512.png"), 32), (os.path.join(target, "CountryFlags1024.png"), 64)]
    newest_input = max(os.path.getmtime(TABLE), os.path.getmtime(os.path.abspath(__file__)))
    if all(os.path.isfile(path) and os.path.getmtime(path) >= newest_input for path, _ in outputs):
        return
    flags = sheets_flags()
    for path, cell_size in outputs:
        make_sheet(flags, cell_size).save(path, optimize=True)


if __name__ == "__main__":
    import sys
    make(sys.argv[1] if len(sys.argv) > 1 else "Data")
