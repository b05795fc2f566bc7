"""Puts the game's fonts in place: the main font is DejaVu Sans from Debian's
fonts-dejavu-core, stored under the name the program loads it by."""
import os
import shutil

SOURCES = [
    # (system font file, file under Data/)
    ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", os.path.join("Main", "0100.dat")),
]


def make(out_dir):
    for source, name in SOURCES:
        if not os.path.isfile(source):
            raise SystemExit("make_fonts: %s is missing (install fonts-dejavu-core: scripts/setup.sh)" % source)
        target = os.path.join(out_dir, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if not os.path.exists(target) or os.path.getsize(target) != os.path.getsize(source) or \
                os.path.getmtime(source) > os.path.getmtime(target):
            shutil.copy2(source, target)
