#!/usr/bin/env bash
# The layering check on a scratch copy of the tree: the copy as it stands
# passes, and each breach planted in it fails the check, named in its report.
set -uo pipefail
root="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

. "$(dirname "$0")/ScratchTree.sh"

copy_tree check_layers.sh
if ! out=$(bash "$scratch/tree/scripts/check_layers.sh" "$scratch/tree"); then
    echo "the unchanged copy fails the check:"; echo "$out"; failures=1
fi

# file | line planted | what the report must name
while IFS='|' read -r file planted expected; do
    [ -z "$file" ] && continue
    cp "$scratch/tree/$file" "$scratch/saved"
    printf '%s\n' "$planted" >>"$scratch/tree/$file"
    if out=$(bash "$scratch/tree/scripts/check_layers.sh" "$scratch/tree"); then
        echo "not caught: $planted in $file"; failures=1
    elif ! grep -qF "$expected" <<<"$out"; then
        echo "caught without naming $expected: $out"; failures=1
    fi
    cp "$scratch/saved" "$scratch/tree/$file"
done <<'CASES'
cards/Cards.cpp|#include "Game.h"|cards/Cards.cpp:
game/Crib.cpp|#include "CribScreens.h"|includes CribScreens.h of the higher floor app
players/UserClass.h|#include "MpSounds.h"|of the higher floor network/session
network/peer/NetPeer.cpp|#include "MpSystem.h"|includes MpSystem.h of the higher floor network/lobby
network/lobby/MpSystemLobbyStart.cpp|#include "Mp.h"|includes Mp.h of the higher floor network/session
network/session/MpPreGameControl.h|#include "NetworkGame.h"|of the higher floor network/screens
network/screens/NetworkGame.cpp|#include "PreMpGameScreen.h"|of the higher floor network/match
Engine/Base/EngFile.h|#include "EngWindow.h"|of the higher floor Engine/Runtime
Engine/Runtime/EngFont.cpp|#include "MWin.h"|of the higher floor Engine/MWin
Engine/MWin/MWin.cpp|#include "Cards.h"|of the higher floor cards
Engine/Platform/PlatClock.cpp|#include "EngDebug.h"|of the higher floor Engine/Base
game/Crib.cpp|#include <SDL.h>|<SDL.h> (SDL)
game/Crib.cpp|#include <SDL2/SDL.h>|<SDL2/SDL.h> (SDL)
Engine/MWin/MWin.cpp|#include <GL/gl.h>|<GL/gl.h> (OpenGL)
game/Crib.cpp|#include <enet/enet.h>|<enet/enet.h> (ENet) outside its floors: network/peer
cards/Cards.cpp|#include <curl/curl.h>|<curl/curl.h> (curl)
game/Crib.cpp|#include <jpeglib.h>|<jpeglib.h> (JPEG)
game/Crib.cpp|#include <lodepng.h>|<lodepng.h> (LodePNG)
Engine/MWin/MWin.cpp|#include <ft2build.h>|<ft2build.h> (FreeType)
network/lobby/MpSystem.h|#include <miniupnpc/miniupnpc.h>|(miniupnpc)
Engine/Runtime/EngFont.cpp|#include <gif_lib.h>|(GIF)
players/UserClass.cpp|#include <zlib.h>|(zlib)
game/Crib.cpp|#include <tomcrypt.h>|(libtomcrypt)
cards/Cards.cpp|#include <nlohmann/json.hpp>|(nlohmann-json)
app/Game.cpp|#include <systemd/sd-bus.h>|(systemd)
cards/Cards.cpp|  #  include <pthread.h>|system header <pthread.h>
Engine/Base/EngMath.cpp|#include <unistd.h>|system header <unistd.h>
network/peer/Stun.cpp|#include <sys/socket.h>|system header <sys/socket.h>
network/peer/NetPeer.cpp|#include <arpa/inet.h>|system header <arpa/inet.h>
Engine/Base/EngRandom.cpp|#include <sys/random.h>|system header <sys/random.h>
CASES

# The libraries: a call from the game floor into a function only a network
# floor defines is named, and so is one from the lobby client into the
# session's library; the same calls down the floors pass.
libraries="$scratch/build"
mkdir -p "$libraries"
plant_libraries() {
    local caller="$1" callee="$2"
    rm -f "$libraries"/*.a
    for library in engine_platform engine_base engine_runtime engine_mwin cards game players \
        network_peer network_lobby network_session network_screens network_match online decks app; do
        ar rcs "$libraries/lib$library.a"
    done
    printf 'void LayerProbe(void);\nvoid LayerCaller(void) { LayerProbe(); }\n' >"$scratch/Caller.cpp"
    printf 'void LayerProbe(void) {}\n' >"$scratch/Callee.cpp"
    c++ -c "$scratch/Caller.cpp" -o "$scratch/Caller.cpp.o" && c++ -c "$scratch/Callee.cpp" -o "$scratch/Callee.cpp.o" || return 1
    rm -f "$libraries/lib$caller.a" "$libraries/lib$callee.a"
    ar rcs "$libraries/lib$caller.a" "$scratch/Caller.cpp.o"
    ar rcs "$libraries/lib$callee.a" "$scratch/Callee.cpp.o"
}
# caller library | callee library | what the report must name
while IFS='|' read -r caller callee expected; do
    [ -z "$caller" ] && continue
    if ! plant_libraries "$caller" "$callee"; then
        echo "could not build the planted libraries"; failures=1
    elif out=$(bash "$scratch/tree/scripts/check_layers.sh" "$scratch/tree" "$libraries"); then
        echo "not caught: a call from $caller up to $callee"; failures=1
    elif ! grep -qF "$expected" <<<"$out"; then
        echo "caught without naming the call: $out"; failures=1
    fi
    if plant_libraries "$callee" "$caller" && ! out=$(bash "$scratch/tree/scripts/check_layers.sh" "$scratch/tree" "$libraries"); then
        echo "a call down the floors from $callee to $caller fails the check: $out"; failures=1
    fi
done <<'CALLS'
game|network_peer|game/Caller.cpp: calls into the higher floor network/peer
network_lobby|network_session|network/lobby/Caller.cpp: calls into the higher floor network/session
network_screens|network_match|network/screens/Caller.cpp: calls into the higher floor network/match
CALLS
exit $failures
