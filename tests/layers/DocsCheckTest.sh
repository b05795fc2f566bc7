#!/usr/bin/env bash
# The documents' check on a scratch copy of README.md and docs/: the copy as
# it stands passes, an option renamed where the documents name it fails, and
# each wrong name added to the copy fails the check, named in its report.
# Usage: DocsCheckTest.sh SOURCE_ROOT BUILD_DIR [PYTHON]
set -uo pipefail
root="$1"
build="$2"
python="${3:-python3}"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

fresh_copy() {
    rm -rf "$scratch/docs_root"
    mkdir -p "$scratch/docs_root"
    cp "$root/README.md" "$scratch/docs_root/"
    cp -r "$root/docs" "$scratch/docs_root/"
}

check() {
    "$python" "$root/scripts/check_docs.py" "$root" "$build" "$scratch/docs_root"
}

fresh_copy
if ! out=$(check); then
    echo "the unchanged documents fail the check:"; echo "$out"; failures=1
fi

# The first server option the operator's manual names, renamed there.
option=$(grep -o -m1 '`--[a-z][a-z-]*' "$root/docs/servers.md" | head -n1 | tr -d '`')
if [ -z "$option" ]; then
    echo "docs/servers.md names no option"; failures=1
else
    "$python" - "$scratch/docs_root/docs/servers.md" "$option" <<'EOF'
import sys
path, option = sys.argv[1], sys.argv[2]
text = open(path).read()
open(path, "w").write(text.replace("`" + option, "`" + option + "x", 1))
EOF
    if out=$(check); then
        echo "not caught: $option renamed ${option}x in docs/servers.md"; failures=1
    elif ! grep -qF -- "option ${option}x" <<<"$out"; then
        echo "caught without naming ${option}x: $out"; failures=1
    fi
fi

# text added at the end of the README's copy ~~ what the report must name
# (\n stands for a new line)
while IFS= read -r line; do
    [ -z "$line" ] && continue
    planted="${line%%~~*}"
    expected="${line#*~~}"
    fresh_copy
    printf '\n%b\n' "$planted" >>"$scratch/docs_root/README.md"
    if out=$(check); then
        echo "not caught: $planted"; failures=1
    elif ! grep -qF -- "$expected" <<<"$out"; then
        echo "caught without naming $expected: $out"; failures=1
    fi
done <<'CASES'
`cribbage-lobby --max-client N`~~cribbage-lobby has no option --max-client
```\nbuild/release/cribbage-stun --max-clients 5\n```~~cribbage-stun has no option --max-clients
## The lobby: cribbage-lobby\n\n`--workers N`~~cribbage-lobby has no option --workers
## The lobby: cribbage-lobby\n\n| option | default |\n|---|---|\n| `--max-clients N` | 999 |\n~~default 999 here
`--no-such-option`~~no server has an option --no-such-option
`scripts/tests.sh`~~scripts/tests.sh does not exist
`CRIBBAGE_LOBBY_SERVERS`~~setting CRIBBAGE_LOBBY_SERVERS
`cmake -S . -B build/x -DCRIBBAGE_BENCHES=ON`~~CMake option CRIBBAGE_BENCHES
`cmake --build build/x --target cribbage-lobby cribbage-lobbies`~~target cribbage-lobbies
`bench_NetGames`~~target bench_NetGames
`scripts/run.sh -frametimes`~~no word -frametimes
[the rules](#no-such-heading)~~no such heading
[the manual](docs/no-such-manual.md)~~no such file
CASES

exit $failures
