#!/usr/bin/env bash
# How long the game takes from its start to the first shown frame of the main
# menu. The optimised build runs on SDL's offscreen driver with OpenGL in a
# fresh temporary home, prepared as a player's earlier run leaves it: her
# player file, marked to be loaded at every start, and the display settings
# naming her the last player, laid down by the driven program
# (cribbage-driven) as the whole-program tests lay them down. The start
# screen then loads her by itself and the main menu follows. The first start
# is the cold one (it generates the deck cache), then five warm starts follow.
# Prints every start, the median of the warm ones with their fastest and
# slowest, and the cold one apart. The goal for the warm median is 0.5 s on
# two cores:
#   taskset -c 0,1 bash scripts/startup_time.sh
# Usage: scripts/startup_time.sh [number of warm starts, default 5]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-5}"
bash "$root/scripts/setup.sh"
# The driven program is built with the benchmarks.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCRIBBAGE_TESTS=OFF -DCRIBBAGE_BENCH=ON >/dev/null
cmake --build "$root/build/release" --target cribbage cribbage-driven data >/dev/null

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# The measured start talks to no server and waits on no network: every
# setting of the game's but the file key is cleared.
for name in $(compgen -e | grep '^CRIBBAGE_' || true); do
    [ "$name" = CRIBBAGE_FILE_KEY ] || unset "$name"
done
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CRIBBAGE_HEADLESS=1 CRIBBAGE_RENDERER=opengl

folder="$XDG_DATA_HOME/Brindlewood/Brindlewood Cribbage"
# The player Anna as an earlier run leaves her; the deck cache the driven
# program made goes, so that the cold start generates it as a first run does.
prepared="$(printf 'start\nsettings save\nquit\n' |
    USER=Anna CRIBBAGE_RENDERER=null timeout 300 "$root/build/release/cribbage-driven" 2>"$home/driven.stderr" || true)"
if [ "$prepared" != "$(printf 'ok MAIN\nok\nok')" ] || [ ! -f "$folder/Users/Anna.usr" ] ||
   [ ! -f "$folder/Resolution.dat" ]; then
    echo "the home with a saved player could not be prepared: $prepared" >&2
    tail -n 20 "$home/driven.stderr" >&2 || true
    exit 1
fi
rm -rf "$folder/DeckGen" "$folder/LogFile.txt"

# One start with the timing switch: the game logs the time and ends itself.
one_start() {
    local log="$folder/LogFile.txt" status=0
    rm -f "$log"
    timeout 120 "$root/build/release/cribbage" -startuptime >/dev/null 2>&1 || status=$?
    [ -f "$log" ] || { echo "the game wrote no log (exit status $status)" >&2; exit 1; }
    local seconds
    seconds="$(sed -n 's/.*Startup time: \([0-9.]*\) s.*/\1/p' "$log" | tail -n 1)"
    if [ -z "$seconds" ]; then
        echo "the game did not report its start-up time (exit status $status); its log:" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
    echo "$seconds"
}

cold="$(one_start)"
echo "cold start: $cold s"
warm=()
for i in $(seq 1 "$runs"); do
    warm+=("$(one_start)")
    echo "warm start $i: ${warm[-1]} s"
done
summary="$(printf '%s\n' "${warm[@]}" | sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; print m " s (fastest " a[1] " s, slowest " a[NR] " s)"}')"
echo "warm median of $runs: $summary; cold: $cold s"
