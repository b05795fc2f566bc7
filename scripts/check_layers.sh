#!/usr/bin/env bash
# The tree's layering. The code folders stand in floors, lowest first:
#   Engine/Platform, Engine/Base, Engine/Runtime, Engine/MWin,
#   cards, game, players,
#   network/peer, network/lobby, network/session, network/screens, network/match,
#   online, decks, app.
# A file includes headers of its own floor and of lower ones only; a lower
# floor reaches a higher one through a hook or an interface it declares and the
# higher one installs. POSIX threads, the raw POSIX file calls, sockets and
# the system's entropy source are included only by the platform layer
# (Engine/Platform) and the files ending in _PC. Each third-party library's
# headers are included only by the floors named for it below (the compiler
# cannot hold most of them back: they lie in the system's own include folder,
# which every floor sees). Given a build folder, it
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

# The third-party header families: "name pattern floors...", where the floors
# are the folders that may include them and "_PC" stands for the device
# halves (the files ending in _PC) of any floor.
third_party="
SDL ^(SDL[^/]*\.h|SDL2/.*)$ Engine/Platform _PC
OpenGL ^(GL/.*|EGL/.*|KHR/.*)$ Engine/Platform _PC
FreeType ^(ft2build\.h|freetype/.*|freetype2/.*)$ Engine/Platform Engine/Runtime
JPEG ^(jpeglib\.h|jerror\.h|jconfig\.h|jmorecfg\.h|turbojpeg\.h)$ Engine/Platform Engine/Runtime
GIF ^gif_lib\.h$ Engine/Platform
LodePNG ^lodepng\.h$ Engine/Platform players app
curl ^curl/.*$ Engine/Platform Engine/Base decks app
zlib ^(zlib\.h|zconf\.h)$ Engine/Base decks
libtomcrypt ^(tomcrypt[^/]*\.h|tommath[^/]*\.h)$ Engine/Base network/session online
nlohmann-json ^nlohmann/.*$ Engine/Base
ENet ^enet/.*$ network/peer
miniupnpc ^miniupnpc/.*$ network/peer
systemd ^systemd/.*$ Engine/Platform
X11 ^X11/.*$ Engine/Platform
"

# The families, read once.
family_names=()
family_patterns=()
family_floors=()
while read -r name pattern allowed_floors; do
    [ -z "$name" ] && continue
    family_names+=("$name")
    family_patterns+=("$pattern")
    family_floors+=("$allowed_floors")
done <<<"$third_party"

# The index of a third-party header's family in family_index, or -1.
find_family() {
    local i
    family_index=-1
    for i in "${!family_names[@]}"; do
        if [[ "$1" =~ ${family_patterns[$i]} ]]; then
            family_index=$i
            return
        fi
    done
}

system_pattern='^(pthread\.h|fcntl\.h|unistd\.h|dirent\.h|sys/stat\.h|sys/types\.h|sys/socket\.h|netinet/.*|arpa/.*|netdb\.h|ifaddrs\.h|net/if\.h|poll\.h|sys/random\.h)$'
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
        find_family "$header"
        if [ "$family_index" -ge 0 ]; then
            name="${family_names[$family_index]}"
            allowed_floors="${family_floors[$family_index]}"
            permitted=0
            for allowed_floor in $allowed_floors; do
                if [ "$allowed_floor" = "$folder" ] || { [ "$allowed_floor" = _PC ] && [[ "$file" =~ _PC\.(cpp|h)$ ]]; }; then
                    permitted=1
                fi
            done
            if [ $permitted = 0 ] && ! is_allowed "$file:$header"; then
                echo "$file:$number: third-party header <$header> ($name) outside its floors: $allowed_floors"
                status=1
            fi
            continue
        fi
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
