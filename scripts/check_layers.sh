#!/usr/bin/env bash
# The tree's layering. The code folders stand in floors, lowest first:
#   Engine/Platform, Engine/Base, Engine/Runtime, Engine/MWin,
#   cards, game, players,
#   network/peer, network/lobby, network/session, network/screens, network/match,
#   online, decks, app.
# A file includes headers of its own floor and of lower ones only; a lower
# floor reaches a higher one through a hook or an interface it declares and the
# higher one installs. SDL, OpenGL, POSIX threads, the raw POSIX file calls,
# sockets and the system's entropy source are included only by the platform
# layer (Engine/Platform) and the files ending in _PC. Given a build folder, it
# also reads the floors' libraries there: no library calls a function or uses
# an object that only a higher
# floor's library defines. Prints each breach and fails when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
build="${2:-}"
[ -n "$build" ] && build="$(cd "$build" && pwd)"
cd "$root"
status=0

floors=(Engine/Platform Engine/Base Engine/Runtime Engine/MWin cards game players
    network/peer network/lobby network/session network/screens network/match online decks app)

# The allowed exceptions, the only ones: "file:header  reason" or, for a call
# up the floors, "file:floor  reason", one a line. A file's include of a higher
# floor's header, of a system header outside the platform layer, or its call
# into a higher floor's library passes only when it is listed here.
allowed="
Engine/Base/EngFile.cpp:fcntl.h  the file layer's replace primitive syncs and renames through descriptors
Engine/Base/EngFile.cpp:sys/stat.h  the file layer reports sizes and kinds of entries
Engine/Base/EngFile.cpp:unistd.h  the file layer's replace primitive syncs and renames through descriptors
Engine/Base/EngDebug.cpp:unistd.h  the log syncs its file to disk
Engine/Base/EngEncryption.cpp:sys/stat.h  the engine base walks and checks folders and files
Engine/Base/EngMisc.cpp:sys/stat.h  the engine base walks and checks folders and files
Engine/Base/EngMisc.cpp:unistd.h  the engine base walks and checks folders and files
Engine/Base/PrefFolder.cpp:dirent.h  the engine base walks and checks folders and files
Engine/Runtime/EngMain.cpp:unistd.h  the program frame reads its own executable path
"

is_allowed() {
    local key="$1"
    while IFS= read -r entry; do
        [ -z "$entry" ] && continue
        [ "${entry%% *}" = "$key" ] && return 0
    done <<<"$allowed"
    return 1
}

# Each header's floor, by the name it is included under.
declare -A floor_of
declare -A rank_of
sources=()
rank=0
for floor in "${floors[@]}"; do
    rank_of[$floor]=$rank
    rank=$((rank + 1))
    [ -d "$floor" ] || continue
    for source in "$floor"/*.h "$floor"/*.cpp "$floor"/*.c; do
        [ -e "$source" ] && sources+=("$source")
    done
    for header in "$floor"/*.h; do
        [ -e "$header" ] && floor_of[${header##*/}]=$floor
    done
done

system_pattern='^(SDL[^/]*\.h|SDL2/.*|GL/.*|EGL/.*|pthread\.h|fcntl\.h|unistd\.h|dirent\.h|sys/stat\.h|sys/types\.h|sys/socket\.h|netinet/.*|arpa/.*|netdb\.h|ifaddrs\.h|net/if\.h|poll\.h|sys/random\.h)$'
quoted='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
angled='^[[:space:]]*#[[:space:]]*include[[:space:]]*<([^>]+)>'

# One pass over every include line of the code folders (not their subfolders).
while IFS= read -r line; do
    file="${line%%:*}"
    rest="${line#*:}"
    number="${rest%%:*}"
    text="${rest#*:}"
    folder="${file%/*}"
    own="${rank_of[$folder]:-}"
    [ -z "$own" ] && continue
    if [[ "$text" =~ $quoted ]]; then
        header="${BASH_REMATCH[1]##*/}"
        target="${floor_of[$header]:-}"
        [ -z "$target" ] && continue
        if [ "${rank_of[$target]}" -gt "$own" ] && ! is_allowed "$file:$header"; then
            echo "$file:$number: includes $header of the higher floor $target"
            status=1
        fi
    elif [[ "$text" =~ $angled ]]; then
        header="${BASH_REMATCH[1]}"
        [[ "$header" =~ $system_pattern ]] || continue
        [ "$folder" = Engine/Platform ] && continue
        [[ "$file" =~ _PC\.(cpp|h)$ ]] && continue
        if ! is_allowed "$file:$header"; then
            echo "$file:$number: system header <$header> outside the platform layer"
            status=1
        fi
    fi
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' /dev/null "${sources[@]}" || true)

# The libraries: each strong definition's floor, then each undefined symbol of a
# floor's library that only a higher floor defines. Weak definitions (inline
# functions, templates) are made in every library that uses them and say nothing.
if [ -n "$build" ]; then
    # A floor's library is named after its folder: Engine/Base is
    # libengine_base.a, network/peer libnetwork_peer.a.
    library_of() {
        local name="${1,,}"
        echo "$build/lib${name//\//_}.a"
    }
    listing=$(mktemp)
    trap 'rm -f "$listing"' EXIT
    for floor in "${floors[@]}"; do
        library=$(library_of "$floor")
        if [ ! -f "$library" ]; then
            echo "$library: the floor's library is not built"
            status=1
            continue
        fi
        nm -A "$library" 2>/dev/null | sed "s|^|${rank_of[$floor]} $floor |" >>"$listing" || true
    done
    while IFS=' ' read -r file floor; do
        if ! is_allowed "$file:$floor"; then
            echo "$file: calls into the higher floor $floor"
            status=1
        fi
    done < <(awk '
        # Lines: rank floor archive:object: [address] type symbol
        {
            rank = $1; floor = $2; split($3, where, ":"); object = where[2]
            if (NF == 5) { type = $4; symbol = $5 } else if (NF == 6) { type = $5; symbol = $6 } else next
            if (type == "U") { wanted[NR] = rank SUBSEP floor SUBSEP object SUBSEP symbol; next }
            if (type ~ /^[TDBRC]$/ && !(symbol in home)) { home[symbol] = rank; home_floor[symbol] = floor }
        }
        END {
            for (i in wanted) {
                split(wanted[i], w, SUBSEP)
                if (!(w[4] in home) || home[w[4]] <= w[1]) continue
                source = w[3]; sub(/\.o$/, "", source)
                key = w[2] "/" source " " home_floor[w[4]]
                if (!(key in seen)) { seen[key] = 1; print key }
            }
        }' "$listing" | sort)
fi

exit $status
