#!/bin/bash
# The whole program's wake-ups a second while it is signed in to the lobby
# with nothing arriving. An optimised build of the driven program
# (cribbage-driven, the program the whole-program tests drive) starts with
# the player Anna at her main menu on the null renderer, opens the private
# room "Back Room" of a cribbage-lobby of its own on 127.0.0.1 and logs in;
# once it is in and has stood still for eight seconds, the voluntary context
# switches of each of its threads (/proc/PID/task/*/status) are read twice,
# SECONDS apart (default 10), and printed a second per thread and in all,
# with the share of a core the process took meanwhile. Then a chat line is
# typed and sent with Return, as a player does: the chat box keeps the
# keyboard, its cursor blinking, and the same is measured again once the
# program has been left alone for eight seconds. Last, a second driven
# program (the player Bert, in a home of his own) logs in to the same room,
# Anna makes a table, Bert joins it and she starts it, so that both are on
# the pre-game screen; there Anna sends a chat line, opens the chat box
# again, and the same is measured a third time once she has been left alone
# for eight seconds with the box in focus. Each measure also prints the
# frames the program drew a second. With "xvfb" after SECONDS, Anna's program
# draws with OpenGL in a window on an X server of its own (Xvfb, 1280 x 800,
# so Mesa's llvmpipe), as a player without a graphics card sees it; Bert's
# stays on the null renderer.
# Usage: scripts/lobby_wakeups.sh [SECONDS] [xvfb]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
on_x="${2:-}"
# The optimised build the other scripts use (CRIBBAGE_BUILD names another).
build="${CRIBBAGE_BUILD:-$root/build/release}"
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRIBBAGE_BENCH=ON >/dev/null
cmake --build "$build" --target cribbage-driven cribbage-lobby data >/dev/null

home="$(mktemp -d)"
lobby_pid=""
guest_pid=""
xvfb_pid=""
cleanup()
{
    # The driven program takes its orders on its input, not from signals:
    # a plain kill is only noted, and the wait below would never end.
    [ -n "${DRIVEN_PID:-}" ] && kill -KILL "$DRIVEN_PID" 2>/dev/null || true
    [ -n "$guest_pid" ] && kill -KILL "$guest_pid" 2>/dev/null || true
    [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
for name in $(compgen -e | grep '^CRIBBAGE_' || true); do
    [ "$name" = CRIBBAGE_FILE_KEY ] || unset "$name"
done
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"

"$build/cribbage-lobby" --port 0 --facilitator-port 0 --seconds 600 >"$home/lobby.out" 2>&1 &
lobby_pid=$!
for _ in $(seq 100); do
    grep -q listening "$home/lobby.out" && break
    sleep 0.1
done
read -r lobby_port facilitator_port < <(sed -n 's/.*listening on [0-9.]*:\([0-9]*\) facilitator [0-9.]*:\([0-9]*\).*/\1 \2/p' "$home/lobby.out")
[ -n "${lobby_port:-}" ] || { echo "the lobby did not start" >&2; cat "$home/lobby.out" >&2; exit 1; }

export CRIBBAGE_LOBBY_SERVER="127.0.0.1:$lobby_port" CRIBBAGE_FACILITATOR_PORT="$facilitator_port"
export CRIBBAGE_LAN_ADDRESS=127.0.0.1 CRIBBAGE_STUN_SERVERS=""
export USER=Anna CRIBBAGE_RENDERER=null SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CRIBBAGE_HEADLESS=1
if [ "$on_x" = xvfb ]; then
    # The server takes a free display number itself and names it.
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$home/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 600); do
        [ -s "$home/display" ] && break
        sleep 0.1
    done
    [ -s "$home/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    coproc DRIVEN {
        DISPLAY=":$(head -n 1 "$home/display")" CRIBBAGE_RENDERER=opengl SDL_VIDEODRIVER=x11 \
            exec "$build/cribbage-driven" 2>"$home/driven.stderr"
    }
else
    coproc DRIVEN { exec "$build/cribbage-driven" 2>"$home/driven.stderr"; }
fi
# One command to a driven program (its input, its output, its errors'
# file), its answer in $answer; anything but "ok" ends the run.
ask_of()
{
    echo "$4" >&"$1"
    read -r -t 200 answer <&"$2" || answer="(no answer)"
    case "$answer" in
    ok*) ;;
    *)
        echo "'$4' answered: $answer" >&2
        tail -n 20 "$3" >&2
        exit 1
        ;;
    esac
}
ask() { ask_of "${DRIVEN[1]}" "${DRIVEN[0]}" "$home/driven.stderr" "$1"; }
ask "start"
# A game port nobody else holds (the lobby's own plus a hundred).
ask "net port $((lobby_port + 100))"
ask "net setup 10 1 Back Room"
ask "until 60 screen = mpNW"
ask "net login"
ask "until 60 loggedin = 1"
# The lobby's status box stays bright for five seconds after the sign-in,
# then dims over about a second, drawn at the full frame rate: the screen is
# at rest only once it has stood still for longer than that.
ask "until 60 still 8.0 = 1"

switches()
{
    local status tid name count
    for status in /proc/"$DRIVEN_PID"/task/*/status; do
        tid="${status%/status}"
        tid="${tid##*/}"
        name="$(sed -n 's/^Name:\t//p' "$status" | tr ' ' '_')"
        count="$(sed -n 's/^voluntary_ctxt_switches:\t//p' "$status")"
        echo "$tid $count $name"
    done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$DRIVEN_PID/stat"; }
measure()
{
    local before after ticks_before ticks_after hz drawn_before drawn_after
    ask "get rest"
    drawn_before="$(echo "$answer" | awk '{print $2}')"
    before="$(switches)"
    ticks_before="$(cpu_ticks)"
    sleep "$seconds"
    after="$(switches)"
    ticks_after="$(cpu_ticks)"
    ask "get rest"
    drawn_after="$(echo "$answer" | awk '{print $2}')"
    hz="$(getconf CLK_TCK)"
    echo "$1, over $seconds s:"
    join <(echo "$before" | sort) <(echo "$after" | sort) |
        awk -v s="$seconds" '{ n = ($4 - $2) / s; total += n; printf "  %-16s %6.1f wake-ups a second\n", $3, n }
            END { printf "  %-16s %6.1f wake-ups a second\n", "whole program", total }'
    awk -v a="$ticks_after" -v b="$ticks_before" -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "  %.2f %% of a core\n", 100 * (a - b) / hz / s }'
    awk -v a="$drawn_after" -v b="$drawn_before" -v s="$seconds" \
        'BEGIN { printf "  %.1f frames drawn a second\n", (a - b) / s }'
}
measure "signed in to the lobby, at rest"

# A chat line sent: Space opens the chat box, the line is typed and Return
# sends it; the box keeps the keyboard and its cursor blinks.
ask "key 32"
ask "until 60 editing = 1"
ask "type Hello all"
ask "key 13"
ask "until 60 editing = 1"
sleep 8
ask "until 60 atrest = 1"
ask "until 60 editing = 1"
measure "in the lobby with the chat box in focus, left alone"

# Bert, the second player, in a home of his own. Bash keeps one coprocess
# at a time, so his driven program talks through two named pipes, opened in
# the order his program opens them.
guest_home="$home/bert"
mkdir -p "$guest_home"
mkfifo "$home/bert.in" "$home/bert.out"
(
    export HOME="$guest_home" XDG_DATA_HOME="$guest_home/.local/share" XDG_CONFIG_HOME="$guest_home/.config" USER=Bert
    exec "$build/cribbage-driven" <"$home/bert.in" >"$home/bert.out" 2>"$home/bert.stderr"
) &
guest_pid=$!
exec {guest_in}>"$home/bert.in" {guest_out}<"$home/bert.out"
guest() { ask_of "$guest_in" "$guest_out" "$home/bert.stderr" "$1"; }
guest "start"
# His game port beside Anna's, past the second one a game port may take.
guest "net port $((lobby_port + 102))"
guest "net setup 10 1 Back Room"
guest "until 60 screen = mpNW"
guest "net login"
guest "until 60 loggedin = 1"

# Anna's table once both are listed, Bert's request, her answer, and the
# table started: both go to the pre-game screen.
ask "until 60 players = 2"
ask "lobby create"
ask "until 60 hosting = 1"
guest "until 60 tables = 1"
guest "lobby join"
ask "until 60 request = 1"
ask "lobby accept"
ask "until 60 seated = 2"
guest "until 60 seated = 2"
ask "lobby start"
ask "until 60 pregame = details"
guest "until 60 pregame = details"
ask "until 60 screen = PRMP"

# A chat line sent in the match's chat that the screen shows over itself:
# Space opens its input line, the line is typed and Return sends it. Return
# also closes the line there (during play it hands the keys back to the
# table), so Space opens it again: the box has the keyboard, its cursor
# showing, as for a player about to type the next line.
ask "key 32"
ask "until 60 chatting = 1"
ask "type Hello Bert"
ask "key 13"
ask "until 60 chat Hello Bert = 1"
ask "key 32"
ask "until 60 chatting = 1"
sleep 8
ask "until 60 atrest = 1"
ask "until 60 chatting = 1"
ask "until 60 screen = PRMP"
measure "on the pre-game screen with the chat box in focus, left alone"
