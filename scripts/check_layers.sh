#!/usr/bin/env bash
# The tree's layering. The code folders stand in floors, lowest first:
#   Engine/Platform, Engine/Base, Engine/Runtime, Engine/MWin,
#   cards, game, players, network, online, decks, app.
# A file includes headers of its own floor and of lower ones only; a lower
# floor reaches a higher one through a hook or an interface it declares and the
# higher one installs. SDL, OpenGL, POSIX threads and the raw POSIX file calls
# are included only by the platform layer (Engine/Platform) and the files
# ending in _PC. Prints each breach and fails when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
status=0

floors=(Engine/Platform Engine/Base Engine/Runtime Engine/MWin cards game players network online decks app)

# The allowed exceptions, the only ones: "file:header  reason", one a line.
# A file's include of a higher floor's header, or of a system header outside the
# platform layer, passes only when it is listed here.
allowed="
Engine/Base/EngFile.cpp:fcntl.h  the file layer's replace primitive syncs and renames through descriptors
Engine/Base/EngFile.cpp:sys/stat.h  the file layer reports sizes and kinds of entries
Engine/Base/EngFile.cpp:unistd.h  the file layer's replace primitive syncs and renames through descriptors
Engine/Base/EngDebug.cpp:unistd.h  the log syncs its file to disk
Engine/Base/EngEncryption.cpp:sys/stat.h  the engine base walks and checks folders and files
Engine/Base/EngMisc.cpp:sys/stat.h  the engine base walks and checks folders and files
Engine/Base/EngMisc.cpp:unistd.h  the engine base walks and checks folders and files
Engine/Base/PrefFolder.cpp:dirent.h  the engine base walks and checks folders and files
Engine/Platform/PlatAudio.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatBrowser.cpp:EngDebug.h  the platform layer still logs through the base; it gets a log hook
Engine/Platform/PlatCodePage.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatD3DFormat.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatImage.cpp:EngFile.h  the platform readers still open files through the base; they get a path hook
Engine/Platform/PlatImage.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatInput.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatInternet.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatMessageBox.cpp:EngDebug.h  the platform layer still logs through the base; it gets a log hook
Engine/Platform/PlatNativeWindow.cpp:EngFile.h  the platform readers still open files through the base; they get a path hook
Engine/Platform/PlatNativeWindow.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatPower.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatRender.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
Engine/Platform/PlatRenderGL.cpp:EngDebug.h  the platform layer still logs through the base; it gets a log hook
Engine/Platform/PlatShell.cpp:EngDebug.h  the platform layer still logs through the base; it gets a log hook
Engine/Platform/PlatXFile.cpp:EngFile.h  the platform readers still open files through the base; they get a path hook
Engine/Platform/PlatXFile.h:EngTypes.h  the shared types still sit in the base; they move down to the platform layer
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

system_pattern='^(SDL[^/]*\.h|SDL2/.*|GL/.*|EGL/.*|pthread\.h|fcntl\.h|unistd\.h|dirent\.h|sys/stat\.h|sys/types\.h)$'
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

exit $status
