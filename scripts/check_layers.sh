#!/usr/bin/env bash
# The engine's layering: SDL, OpenGL and POSIX threads are included only by the
# platform layer (Engine/Platform) and the files ending in _PC, and the
# engine's base (Engine/Base) includes no header of the frame (Runtime) or of
# the UI toolkit (MWin). Prints each breach and fails when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
status=0

# Files allowed a system header outside the platform layer (none today).
allowed_system_includes=""

while IFS= read -r line; do
    file="${line%%:*}"
    case " $allowed_system_includes " in *" $file "*) continue ;; esac
    echo "system header outside the platform layer: $line"
    status=1
done < <(grep -RnE '#include <(SDL|GL/|pthread\.h)' Engine --include='*.cpp' --include='*.h' \
    | grep -v '^Engine/Platform/' | grep -vE '^[^:]*_PC\.(cpp|h):' || true)

higher_headers=$(ls Engine/Runtime/*.h Engine/MWin/*.h | xargs -n1 basename | paste -sd'|')
while IFS= read -r line; do
    echo "base includes a higher layer: $line"
    status=1
done < <(grep -RnE "#include \"($higher_headers)\"" Engine/Base || true)

exit $status
