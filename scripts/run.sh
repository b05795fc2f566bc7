#!/usr/bin/env bash
# Builds the game optimised and starts it. Arguments are passed to the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCRIBBAGE_TESTS=OFF -DCRIBBAGE_BENCH=OFF >/dev/null
cmake --build "$root/build/release" --target cribbage data
exec "$root/build/release/cribbage" "$@"
