#!/usr/bin/env bash
# The tree's C and C++ sources follow .clang-format. Prints each file that
# does not, with where, and fails when there is one; `clang-format-14 -i FILE`
# puts a file right.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.cpp' '*.h' '*.c')
else
    files=$(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
# The style file's version: another version formats some constructs otherwise.
printf '%s\n' $files | xargs -P "$(nproc)" -n 40 clang-format-14 --dry-run --Werror
