"""Draws the texture cursor, Data/Main/0160.dat: a white arrow with a dark
outline, tip at the top-left corner.

The program draws the picture 14 x 20 layout units large over the frame, adding
its colour and keeping as much of the frame as its alpha says. So the colours
are premultiplied and the alpha is the part of the frame that shows: 255 where
the picture is empty, 0 where the arrow covers it fully. Written as an
uncompressed 32-bit TGA, bottom-up, 32 x 32 texels stretched over the 14 x 20
cell, so the arrow is drawn in cell units and mapped onto the texels. Plain
Python: the shape is a polygon sampled on a fine grid for smooth edges.
"""
import os
import struct

SIZE = 32
CELL_W, CELL_H = 14.0, 20.0
SUPER = 8  # samples per texel side

# The arrow in cell units (x right, y down), tip at (0, 0).
ARROW = [(0.6, 0.6), (0.6, 16.4), (4.2, 13.0), (6.6, 18.8), (9.6, 17.5), (7.2, 11.9), (11.8, 11.9)]
OUTLINE = 1.2  # outline thickness in cell units


def _inside(points, x, y):
    inside = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def _distance_to_edge(points, x, y):
    best = None
    for i in range(len(points)):
        ax, ay = points[i]
        bx, by = points[(i + 1) % len(points)]
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        ex, ey = ax + t * dx - x, ay + t * dy - y
        d = (ex * ex + ey * ey) ** 0.5
        best = d if best is None or d < best else best
    return best


def picture():
    """Rows top first, each texel (blue, green, red, alpha)."""
    rows = []
    for ty in range(SIZE):
        row = []
        for tx in range(SIZE):
            cover = light = 0
            for sy in range(SUPER):
                for sx in range(SUPER):
                    x = (tx + (sx + 0.5) / SUPER) * CELL_W / SIZE
                    y = (ty + (sy + 0.5) / SUPER) * CELL_H / SIZE
                    if _inside(ARROW, x, y):
                        cover += 1
                        if _distance_to_edge(ARROW, x, y) > OUTLINE:
                            light += 1
            total = SUPER * SUPER
            # Body white, outline near-black (24), premultiplied by coverage.
            value = round((255 * light + 24 * (cover - light)) / total)
            row.append((value, value, value, round(255 * (1 - cover / total))))
        rows.append(row)
    return rows


def write_tga(path, rows):
    height, width = len(rows), len(rows[0])
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    with open(path, "wb") as out:
        out.write(header)
        for row in reversed(rows):  # bottom-up
            out.write(bytes(channel for texel in row for channel in texel))


def make(out_dir):
    folder = os.path.join(out_dir, "Main")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "0160.dat")
    if os.path.exists(path) and os.path.getmtime(path) >= os.path.getmtime(__file__):
        return
    write_tga(path, picture())
