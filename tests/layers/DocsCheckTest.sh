#!/usr/bin/env bash
# The documents' check on a scratch copy of README.md and docs/: the copy as
# it stands passes, an option renamed where the documents name it fails, and
# each wrong name added to the copy fails the check, named in its report; and
# on a scratch copy of the sources, a setting the documents name that the
# program stops reading fails it, though tests and comments still name it.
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
`CRIBBAGE_FUZZ_SCALE=100 build/release/cribbage`~~setting CRIBBAGE_FUZZ_SCALE is read by no code of the program (only by the tests or scripts)
`cmake -S . -B build/x -DCRIBBAGE_BENCHES=ON`~~CMake option CRIBBAGE_BENCHES
`cmake --build build/x --target cribbage-lobby cribbage-lobbies`~~target cribbage-lobbies
`bench_NetGames`~~target bench_NetGames
`scripts/run.sh -frametimes`~~no word -frametimes
[the rules](#no-such-heading)~~no such heading
[the manual](docs/no-such-manual.md)~~no such file
CASES

# A reader dropped from a scratch copy of the sources, the documents as they
# stand: FILE ~~ its read of the setting ~~ what the read becomes ~~ what the
# report must name. The program's setting stays set by its tests and named in
# the comment left behind; the fuzz scale is the tests' own, read by them.
tree="$scratch/tree"
while IFS= read -r line; do
    [ -z "$line" ] && continue
    IFS='~' read -r file _ read_now _ becomes _ expected <<<"$line"
    rm -rf "$tree"
    mkdir -p "$tree"
    (cd "$root" && tar cf - --exclude='./build*' --exclude=./.git .) | (cd "$tree" && tar xf -)
    fresh_copy
    if ! grep -qF -- "$read_now" "$tree/$file"; then
        echo "$file no longer holds $read_now: the case needs another reader"; failures=1; continue
    fi
    "$python" - "$tree/$file" "$read_now" "$becomes" <<'EOF_PY'
import sys
path, old, new = sys.argv[1:]
text = open(path).read()
open(path, "w").write(text.replace(old, new))
EOF_PY
    if out=$("$python" "$root/scripts/check_docs.py" "$tree" "$build" "$scratch/docs_root"); then
        echo "not caught: $file stopped reading ($read_now)"; failures=1
    elif ! grep -qF -- "$expected" <<<"$out"; then
        echo "caught without naming $expected: $out"; failures=1
    fi
done <<'CASES'
app/MainScreen.cpp~~getenv("CRIBBAGE_ENCYCLOPEDIA_SITE")~~nullptr; // was getenv("CRIBBAGE_ENCYCLOPEDIA_SITE")~~setting CRIBBAGE_ENCYCLOPEDIA_SITE is read by no code of the program
tests/Fuzz/FuzzCampaign.h~~getenv("CRIBBAGE_FUZZ_SCALE")~~getenv("CRIBBAGE_FUZZ_SCALES")~~setting CRIBBAGE_FUZZ_SCALE is read by no code
CASES

exit $failures
