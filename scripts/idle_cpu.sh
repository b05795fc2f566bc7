#!/usr/bin/env bash
# How much of one core the game takes while the player leaves it alone: the
# optimised build runs full screen on an X server of its own (Xvfb, 1280 x 800,
# so OpenGL is Mesa's llvmpipe). First in a fresh temporary home, as a new
# player meets it: PLAY in the start-up dialog, then the start screen, which
# waits for a player to be set up. Then, on a fresh X server again, in a home
# prepared as a player's earlier run leaves it: her player file, marked to be
# loaded at every start, and the display settings naming her the last player,
# laid down by the driven program (cribbage-driven) as the whole-program tests
# lay them down; the start screen loads her by itself. It is then played as a
# player plays it, with clicks and keys sent by xdotool: PLAY in the start-up
# dialog, the first-run question answered, New Game, Start, the cuts taken
# with Enter, up to the dealt hand waiting for its discard. Each step waits
# for what the game's log says, never for the screen to look still (a game
# starved of the CPU looks still while it is busy): the log names the dealer
# after the cut for the deal; when the computer deals, Return for the cut of
# the deck is pressed until the log says the player cut it; the table is
# measured only once the log says it waits for the discard and its frame log
# shows it still, and the measure fails with a message when the log never
# says what it waits for or the table draws while it is measured. On the way
# it counts the frames drawn in the 8 s after Return for the cut for the
# deal, and the time until the table waits for the discard. On each screen
# it waits 10 s and prints the CPU share and the main thread's wake-ups a second over 20 s;
# Escape takes the table back to the main menu, where the same is measured.
# In the fresh home, after the start screen, the same is measured on the
# player set-up with its name box in focus, its cursor blinking. It ends with
# a failure when the game is not where the clicks should have taken it. The goals at rest are 3 % of a core and 70 wake-ups a
# second on every screen. LP_NUM_THREADS, when set, is passed on to the
# renderer.
# Usage: scripts/idle_cpu.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
# Configured as startup_time.sh configures it, so the two share one build.
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCRIBBAGE_TESTS=OFF -DCRIBBAGE_BENCH=ON >/dev/null
cmake --build "$root/build/release" --target cribbage cribbage-driven data >/dev/null

home="$(mktemp -d)"
fresh="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$home" "$fresh"
}
trap cleanup EXIT
# The measured game talks to no server: every setting of the game's but the
# file key is cleared.
for name in $(compgen -e | grep '^CRIBBAGE_' || true); do
    [ "$name" = CRIBBAGE_FILE_KEY ] || unset "$name"
done
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
folder="$XDG_DATA_HOME/Brindlewood/Brindlewood Cribbage"
prepared="$(printf 'start\nsettings save\nquit\n' |
    USER=Anna CRIBBAGE_RENDERER=null SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy CRIBBAGE_HEADLESS=1 \
    timeout 300 "$root/build/release/cribbage-driven" 2>"$home/driven.stderr" || true)"
if [ "$prepared" != "$(printf 'ok MAIN\nok\nok')" ] || [ ! -f "$folder/Resolution.dat" ]; then
    echo "the home with a saved player could not be prepared: $prepared" >&2
    tail -n 20 "$home/driven.stderr" >&2 || true
    exit 1
fi
rm -f "$folder/LogFile.txt"
# The game's own choices: the audio device it finds (none on a machine
# without one: sound is then off) and the X server below.
unset SDL_VIDEODRIVER SDL_AUDIODRIVER CRIBBAGE_HEADLESS

# A fresh X server on the first free display, which it names itself. It does
# not reset when its last client leaves: the start-up dialog's connection
# closes before the game's window opens its own, and a server that resets
# in between would refuse the window (the game then ends with its message
# about the display, which is not what is measured here).
start_x() {
    rm -f "$home/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$home/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
        [ -s "$home/display" ] && break
        sleep 0.1
    done
    [ -s "$home/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(head -n 1 "$home/display")"
}
# The game started in the given home, and its log there.
game_home="$home"
start_game() {
    game_home="$1"
    HOME="$1" XDG_DATA_HOME="$1/.local/share" XDG_CONFIG_HOME="$1/.config" \
        "$root/build/release/cribbage" -frametime >/dev/null 2>&1 &
    game_pid=$!
}
stop_game() {
    kill "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}
log_file() { find "$game_home" -name LogFile.txt 2>/dev/null | head -n 1; }
# Waits until the game has drawn for a while: the frame-time log starts with
# the first frame drawn and goes on once a second.
wait_for_frames() {
    for _ in $(seq 1 240); do
        local log
        log="$(log_file)"
        if [ -n "$log" ] && [ "$(grep -c 'Frames drawn' "$log")" -ge "$1" ]; then return 0; fi
        kill -0 "$game_pid" 2>/dev/null || { echo "the game ended early" >&2; exit 1; }
        sleep 0.5
    done
    echo "the game drew nothing; see $(log_file)" >&2
    exit 1
}
click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-2}"; }
# Whether the game's log holds the text.
logged() { grep -qF "$1" "$(log_file)"; }
# Waits up to the given seconds until the screen stands still: the frame
# log's last two seconds each drew at most two frames (a clock's second
# aside). Fails when it never does.
wait_until_still() {
    local start
    start="$(frames_drawn)"
    for _ in $(seq 1 $(($1 * 2))); do
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while it was awaited"
        if [ "$(($(frames_drawn) - start))" -ge 2 ] &&
            grep 'Frames drawn' "$(log_file)" | tail -n 2 |
            sed 's/.*Frames drawn \([0-9]*\),.*/\1/' | awk '$1 > 2 { moving = 1 } END { exit moving }'; then
            return 0
        fi
        sleep 0.5
    done
    fail "$2"
}
# Ends the measure when the game is not where the clicks should have taken it.
fail() {
    echo "$1; the game's log ends:" >&2
    tail -n 20 "$(log_file)" >&2 || true
    exit 1
}
# CPU share of one core over the given seconds, every thread of the game
# counted, and the main thread's wake-ups a second over the same time: each
# time its wait between frames ends (for the next frame or for input) the
# thread gives up the core once more, which the system counts as a voluntary
# context switch. Then the same for all its threads together (the renderer's
# own threads wake for each frame drawn), and the frames drawn a second as
# the game's frame log counts them. Prints "SHARE WAKEUPS ALL FRAMES".
all_switches() { cat /proc/"$game_pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s}'; }
frames_drawn() { grep -c 'Frames drawn' "$(log_file)" || true; }
cpu_share() {
    local ticks a b wa wb aa ab la
    ticks="$(getconf CLK_TCK)"
    la="$(frames_drawn)"
    a="$(awk '{print $14 + $15}' "/proc/$game_pid/stat")"
    wa="$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$game_pid/task/$game_pid/status")"
    aa="$(all_switches)"
    sleep "$1"
    b="$(awk '{print $14 + $15}' "/proc/$game_pid/stat")"
    wb="$(awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$game_pid/task/$game_pid/status")"
    ab="$(all_switches)"
    # The frame log's lines of the span, one a second: the frames they drew.
    local frames
    frames="$(grep 'Frames drawn' "$(log_file)" | tail -n "+$((la + 1))" |
        sed 's/.*Frames drawn \([0-9]*\),.*/\1/' | awk '{ s += $1; n++ } END { printf "%.1f", n ? s / n : 0 }')"
    awk -v d="$((b - a))" -v t="$ticks" -v s="$1" -v w="$((wb - wa))" -v all="$((ab - aa))" -v f="$frames" \
        'BEGIN { printf "%.1f %.0f %.0f %s", 100 * d / t / s, w / s, all / s, f }'
}
# "SHARE WAKEUPS ALL FRAMES" as a line.
report() {
    local share wakeups all frames
    read -r share wakeups all frames <<<"$2"
    echo "$1: $share % of a core, main thread awake $wakeups times a second ($all in all threads), $frames frames drawn a second"
}

# The start-up dialog, centred on the screen: Fullscreen (the prepared
# settings are the windowed defaults; a fresh home's are full screen
# already), then PLAY until the game draws (a click before the dialog takes
# input is lost).
play() {
    local log
    # A window that goes while the search walks the tree makes xdotool fail:
    # the search is tried again.
    for _ in $(seq 1 120); do
        xdotool search --onlyvisible --name 'Brindlewood Cribbage' >/dev/null 2>&1 && break
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its start-up dialog"
        sleep 0.5
    done
    for _ in 1 2 3 4 5; do
        sleep 3
        xdotool mousemove 512 362 click 1
        sleep 1
        xdotool mousemove 638 598 click 1
        for _ in $(seq 1 20); do
            log="$(log_file)"
            [ -n "$log" ] && grep -q 'Frames drawn' "$log" && return 0
            kill -0 "$game_pid" 2>/dev/null || fail "the game ended after PLAY"
            sleep 1
        done
    done
}

# The start screen of a fresh home, left alone.
start_x
start_game "$fresh"
play
wait_for_frames 3
xdotool mousemove 1260 400 # the pointer aside, over no button
sleep 10
start_screen="$(cpu_share 20)"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended on the start screen"
# The player set-up with its name box in focus: Setup Player, the offline
# player, then the name, which is asked for in a popup whose box has the
# keyboard, its cursor blinking; the pointer stays where the click left it.
click 150 746          # Setup Player
click 640 646          # Create offline account
click 640 362          # the player's name
sleep 10
name_box="$(cpu_share 20)"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended on the player set-up"
stop_game

# The prepared home, played up to the table.
start_x
start_game "$home"
play
# The start screen loads Anna; then the main menu, full screen, with the
# first-run question over it.
wait_for_frames 3
sleep 3
click 466 425          # Beginner
click 640 478          # the note on the speeds it set
click 235 592 3        # New Game
click 236 592 5        # Start: the table
# The table is measured once it has come to rest at the discard: the hand
# dealt, the computer's two cards laid away, nothing moving. The game's log
# says when the table waits for the discard.
discard_note="The table waits for the player's discard"
xdotool key Return     # the cut for the deal
# What moves by itself after it is drawn at the frame rate though nothing is
# touched: the frames of the 8 s after the Return are counted from the frame
# log, and the time until the table waits for the discard is taken.
cut_lines="$(frames_drawn)"
cut_start="$(date +%s.%N)"
# The computer cuts; the log then names the dealer. When the cards tie, the
# log says so and the player cuts again. When the player deals, the computer
# cuts the deck and the player deals; when the computer deals, the table
# waits for the player's cut of the deck, which the log does not announce:
# Return is pressed every 2 s until the log says the player cut the deck (a
# Return before the table waits for it does nothing). Nothing else is
# pressed before the log names the dealer. Each wait is for the log, some
# 240 s at most on a starved machine, and fails naming what it never said.
count_logged() { grep -cF "$1" "$(log_file)" || true; }
returns=0
for _ in $(seq 1 480); do
    logged "$discard_note" && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before the deal"
    cuts="$(count_logged "CUT> Done player cut for dealer")"
    if [ "$cuts" -ge 1 ] && [ "$(count_logged "CUT:FD> Ranks the same")" -ge "$cuts" ]; then
        # A tie: the player's cut for the deal again.
        xdotool key Return
        returns=$((returns + 1))
        sleep 2
        continue
    fi
    if logged "CUT:FD> Opp will be dealer" && ! logged "CUT> Done player cut deck"; then
        xdotool key Return # the cut of the deck
        returns=$((returns + 1))
        sleep 2
        continue
    fi
    sleep 0.5
done
logged "CUT> Done player cut for dealer" ||
    fail "the game's log never said the player cut for the deal (the Return after Start was not taken)"
logged "CUT:FD> Opp will be dealer" || logged "CUT:FD> Player will be dealer" ||
    fail "the game's log never named the dealer within 240 s of the cut for the deal"
if logged "CUT:FD> Opp will be dealer" && ! logged "CUT> Done player cut deck"; then
    fail "the computer deals, and the game's log never said the player cut the deck ($returns Returns pressed)"
fi
logged "$discard_note" || fail "the game's log never said the table waits for the discard within 240 s"
cut_seconds="$(awk -v a="$cut_start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')"
xdotool mousemove 1260 400 # the pointer aside, over the table's edge
wait_until_still 30 "the dealt table did not come to rest"
sleep 3
table="$(cpu_share 20)"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended at the table"
read -r _ _ _ table_frames <<<"$table"
awk -v f="$table_frames" 'BEGIN { exit !(f <= 2) }' ||
    fail "the dealt table drew $table_frames frames a second while it was measured: it was not at rest"
xdotool key Escape     # saves the game and goes back to the menu
sleep 10
# The game saved at the Escape shows that the table was dealt and left.
ls "$folder"/SavedGames/*.dat >/dev/null 2>&1 || fail "no game was saved: the table was not reached or not left"
menu="$(cpu_share 20)"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended at the menu"
log="$(log_file)"
dealer_said() { if logged "CUT:FD> Opp will be dealer"; then echo "the computer dealt"; else echo "the player dealt"; fi; }
report "start screen at rest" "$start_screen"
report "player set-up, name box in focus" "$name_box"
report "dealt table at rest" "$table"
report "main menu at rest" "$menu"
# The frame log's first eight lines after the Return, one a second.
cut_frames="$(grep 'Frames drawn' "$log" | tail -n "+$((cut_lines + 1))" | head -n 8 |
    sed 's/.*Frames drawn \([0-9]*\),.*/\1/' | tr '\n' ' ')"
echo "after Return for the cut for the deal: frames drawn a second $cut_frames(in all" \
    "$(echo "$cut_frames" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s + 0 }')); the table" \
    "waited for the discard $cut_seconds s after it ($(dealer_said); the script's own $returns further" \
    "Return(s), 2 s apart, included)"
echo "the game's frame log: $(grep 'Frames drawn' "$log" | tail -n 1 | sed 's/.*> //')"
