#!/usr/bin/env bash
# The main thread's deadlines. The main loop rests on a still screen until the
# earliest time something said it is due (EngDue) or for at most half a
# second: a step that waits for a stored time and only compares the clock with
# it is taken up to half a second late, and a chain of them crawls. So in the
# floors the main loop runs (Engine/Runtime and above; the engine's base and
# the platform layer lie below the loop and cannot reach it), the engine's
# clock, eng_main_time, is compared with a stored time only through EngDue,
# and no other clock is read there.
# Named here, each outside EngDue and not one of the allowed ones below:
# - a comparison that holds eng_main_time on a side, on one line or over
#   several (a statement is read whole);
# - one that holds a value taken from it: a local ("const double now =
#   eng_main_time;", anything worked out from it), or a variable or member
#   given the clock or a time since ("m_seen = eng_main_time;", "m_held =
#   eng_main_time - m_start;") and compared anywhere later in the file, but
#   for asking whether it was set (compared with nought);
# - the larger or smaller of the clock and another time (std::max, std::min,
#   fmax, fmin), which compares them;
# - a read of any other clock (the platform's, std::chrono's, time(),
#   clock_gettime, SDL_GetTicks, the calendar's).
# Prints each and fails when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

floors=(Engine/Runtime Engine/MWin cards game players network/peer network/lobby network/session
    network/screens network/match online decks app)

# The allowed comparisons, the only ones: "file|text  reason", where text is
# part of the line as it stands. They measure how long ago input came (a
# second click, a tap, a pointer sample) or draw what moves at every frame
# anyway; none is a time the loop waits for.
allowed="
Engine/Runtime/EngProgram.cpp|  the main loop itself
Engine/Runtime/EngWindow_PC.cpp|m_double_click_time > 0.0 && eng_main_time - m_double_click_time < k_double_click_up_window  a second click's window, measured as the click comes
Engine/MWin/EngScroller.cpp|m_pressed && !pressed && now - m_press_time < k_tap_time  a tap's length, measured as the press ends
Engine/MWin/EngScroller.cpp|now - a.last_sample_time <= a.sample_interval  the pointer's sampling, at each move
Engine/MWin/MWinButtonList.cpp|now >= g_list_auto_scroll_time && !EngDue  a clock that went back, the wait itself due
Engine/Runtime/EngPicture.cpp|!EngDue(start + t.fade_in)  the fade's alpha, due itself
game/CribbagePlay.cpp|const float fade = t < go_fade  the Go's fade, drawn at every frame while it shows
game/Effects.cpp|m_held_time = held < 4.0 * k_rest_step_seconds  how long the effect was held, measured at its step
Engine/MWin/MWinButtonTextEdit.cpp|now < g_text_edit_blink_time || EngDue  a clock that went back, the blink itself due
online/AccountRankingsScreen.cpp|set->LastFetch = now > 0 ? now : 1e-6  the clock's first instant, not a time waited for
online/AccSocialScreens.cpp|now < m_last_result_note || now >= m_last_result_note + 1.0  a log line at most once a second, written as the site ticks
Engine/MWin/MWinPopupMobile.cpp|alpha <= 0 || !device  the key preview's fade, drawn at every frame while it shows
"

# The reads of another clock than the engine's allowed in those floors, the
# only ones, as above. They run on threads of their own, bound work within
# one call, stamp a date or a log line, or are the engine's clock itself;
# none is a time the main loop waits for.
allowed="$allowed
Engine/Runtime/EngMain.cpp|  the engine's clock itself, read once a pass into eng_main_time
Engine/Runtime/EngMain.h|EngMainGetSecondsSinceStart  the engine's clock itself, declared
game/GameMisc.cpp|EngMiscGetLocalTimeOfDay  the time of day the table's clock shows; its next reading waits through EngDue
game/GenClass.cpp|steady_clock  the card moves run to their end within one call, bounded in time
players/LogScreen.cpp|EngMiscGetCurrentTime  the date and time the log's page shows
network/peer/MpClientServer.cpp|const double now = PlatClockNowSeconds();  a log line of the verbose ticks at most once a second
network/peer/MpClientServer.cpp|waitMs  the wait for a message within one call, as long as its caller asks
network/peer/MpSystemGetIp.cpp|steady_clock  the address threads' own timing, logged
network/peer/NetPeerEnet.cpp|steady_clock  the transport's time-outs, on its own threads and the real clock
network/peer/NetPeerMemory.cpp|steady_clock  the tests' memory transport and its own clock
network/peer/Stun.cpp|steady_clock  a random seed where the system gives none
network/lobby/MpSystem.cpp|return PlatClockNowSeconds();  the lobby client's clock, on the network thread
network/session/NetworkControlThread.cpp|PlatClockNowSeconds  a log line of the network thread's ticks
network/session/MpPreGameControlRules.cpp|PlatClockNowSeconds  the wait within one call that lets the last messages leave as the session ends
network/session/MpPreGameControlRules.cpp|EngMiscGetCurrentUtcDateAndTime  the game's start, a date stamped
network/session/MpSystemInterfaceDraw.cpp|EngMainGetSecondsSinceStart  a log line at most once a second
online/Challenges.cpp|EngMiscGetCurrentDateAndTime  today's date where the server gives none
app/GameFrame.cpp|PlatClockNowSeconds  the loading bar, drawn within one call at most every tenth of a second
app/Program.cpp|PlatClockSecondsSinceProcessStart  the start-up time, logged
"

status=0
sources=()
for floor in "${floors[@]}"; do
    [ -d "$floor" ] || continue
    for source in "$floor"/*.cpp "$floor"/*.h; do
        [ -e "$source" ] && sources+=("$source")
    done
done
[ "${#sources[@]}" -eq 0 ] && exit 0

is_allowed() {
    local file="$1" text="$2" entry key part
    while IFS= read -r entry; do
        [ -z "$entry" ] && continue
        key="${entry%%  *}"
        [ "${key%%|*}" = "$file" ] || continue
        part="${key#*|}"
        [ -z "$part" ] && return 0
        [[ "$text" == *"$part"* ]] && return 0
    done <<<"$allowed"
    return 1
}

while IFS= read -r hit; do
    file="${hit%%:*}"
    rest="${hit#*:}"
    number="${rest%%:*}"
    rest="${rest#*:}"
    kind="${rest%%:*}"
    text="${rest#*:}"
    if ! is_allowed "$file" "$text"; then
        case "$kind" in
        clock) why="reads a clock other than the engine's" ;;
        minmax) why="takes the larger or smaller of the main clock and a time without EngDue" ;;
        *) why="compares the main clock with a stored time without EngDue" ;;
        esac
        echo "$file:$number: $why: $text"
        status=1
    fi
done < <(awk '
    # A line without its strings, character constants, arrows and shifts.
    function plain(line) {
        gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
        gsub(/\047([^\047\\]|\\.)+\047/, "0", line)
        gsub(/->|<<|>>/, " ", line)
        return line
    }
    # Each EngDue call, its argument with it, taken out.
    function undue(code,    depth, i, c, start) {
        while ((start = index(code, "EngDue(")) > 0) {
            depth = 0
            for (i = start + 6; i <= length(code); i++) {
                c = substr(code, i, 1)
                if (c == "(") depth++
                else if (c == ")" && --depth == 0) break
            }
            code = substr(code, 1, start - 1) " true " substr(code, i + 1)
        }
        return code
    }
    function word(name) { return "(^|[^A-Za-z_0-9.])" name "([^A-Za-z_0-9]|$)" }
    # Whether the text holds the main clock or a value taken from it.
    function holds_clock(text,    name) {
        if (text ~ /(^|[^A-Za-z_0-9])eng_main_time([^A-Za-z_0-9]|$)/) return 1
        for (name in alias) if (text ~ word(name)) return 1
        for (name in kept) if (text ~ word(name)) return 2
        return 0
    }
    # The values taken from the clock: a local of a function ("double now =
    # eng_main_time", anything worked out from it), and a variable or member
    # given the clock as it stands or a time since ("m_seen = eng_main_time",
    # "m_held = eng_main_time - m_start"), which may be compared anywhere
    # later in the file; a time to come ("m_next = eng_main_time + 2.0") is a
    # stored time, no clock.
    function take_aliases(code,    n, parts, i, part, name, rhs, declared, more, second) {
        n = split(code, parts, ";")
        for (i = 1; i <= n; i++) {
            part = parts[i]
            if (!match(part, /[A-Za-z_][A-Za-z_0-9]*[[:space:]]*=[^=]/)) continue
            name = substr(part, RSTART, RLENGTH)
            sub(/[[:space:]]*=.*/, "", name)
            rhs = substr(part, RSTART + RLENGTH - 1)
            declared = substr(part, 1, RSTART - 1) ~ /(double|float|auto)[[:space:]]+$/
            if (declared) {
                if (!holds_clock(rhs)) continue
                alias[name] = 1
                more = rhs
                while (match(more, /,[[:space:]]*[A-Za-z_][A-Za-z_0-9]*[[:space:]]*=[^=,]*/)) {
                    second = substr(more, RSTART + 1, RLENGTH - 1)
                    more = substr(more, RSTART + RLENGTH)
                    if (!holds_clock(second)) continue
                    sub(/^[[:space:]]*/, "", second)
                    sub(/[[:space:]]*=.*/, "", second)
                    alias[second] = 1
                }
            } else if (holds_clock(rhs) && rhs !~ /\+/ && rhs !~ /\?/)
                kept[name] = 1
        }
    }
    # One statement, over as many lines as it takes.
    function check(code, first, text,    n, clauses, i, clause, found, start, depth, j, c, args) {
        code = undue(code)
        if (code ~ /PlatClock(NowSeconds|Milliseconds|SecondsSinceProcessStart)[[:space:]]*\(/ ||
            code ~ /EngMainGetSecondsSinceStart(_PC)?[[:space:]]*\(/ ||
            code ~ /(steady_clock|system_clock|high_resolution_clock)/ ||
            code ~ /(^|[^A-Za-z_0-9.])(time|clock|gettimeofday|clock_gettime|SDL_GetTicks|SDL_GetTicks64|SDL_GetPerformanceCounter)[[:space:]]*\(/ ||
            code ~ /EngMiscGet(Current[A-Za-z]*Time|LocalTimeOfDay)[A-Za-z]*[[:space:]]*\(/) {
            print FILENAME ":" first ":clock:" text
            return
        }
        take_aliases(code)
        # The larger or smaller of the clock and a time compares them.
        found = code
        while (match(found, /(^|[^A-Za-z_0-9])f?(max|min)f?[[:space:]]*(<[^<>]*>)?[[:space:]]*\(/)) {
            start = RSTART + RLENGTH - 1
            depth = 0
            for (j = start; j <= length(found); j++) {
                c = substr(found, j, 1)
                if (c == "(") depth++
                else if (c == ")" && --depth == 0) break
            }
            args = substr(found, start, j - start + 1)
            if (holds_clock(args)) { print FILENAME ":" first ":minmax:" text; return }
            found = substr(found, start + 1)
        }
        if (code !~ /[<>]/) return
        # A comparison holds the clock on one of its sides: the statement is
        # cut into clauses at what joins or nests them, and a clause that both
        # compares and holds the clock is named. A value kept from the clock
        # compared with nought only asks whether it was set.
        gsub(/&&|\|\||[?:;,(){}]|[^<>=!]=[^=]/, "\n", code)
        n = split(code, clauses, "\n")
        for (i = 1; i <= n; i++) {
            clause = clauses[i]
            if (clause !~ /[<>]/) continue
            found = holds_clock(clause)
            if (found == 2 && (clause ~ /^[[:space:]]*[A-Za-z_][A-Za-z_0-9.]*[[:space:]]*[<>]=?[[:space:]]*0*\.?0*f?[[:space:]]*$/ ||
                               clause ~ /^[[:space:]]*0*\.?0*f?[[:space:]]*[<>]=?[[:space:]]*[A-Za-z_][A-Za-z_0-9.]*[[:space:]]*$/))
                continue
            if (found) { print FILENAME ":" first ":compare:" text; return }
        }
    }
    function flush() {
        if (pending != "") check(pending, pending_line, pending_text)
        pending = ""; pending_text = ""; pending_lines = 0
    }
    FNR == 1 { flush(); delete alias; delete kept; in_comment = 0 }
    {
        line = $0
        if (in_comment) { if (line ~ /\*\//) { sub(/.*\*\//, "", line); in_comment = 0 } else next }
        gsub(/\/\*([^*]|\*[^\/])*\*\//, "", line)
        if (line ~ /\/\*/) { sub(/\/\*.*/, "", line); in_comment = 1 }
        sub(/\/\/.*/, "", line)
        # A function ends at a closing brace in the first column: its locals go.
        if (line ~ /^}/) { flush(); delete alias }
        if (line ~ /^[[:space:]]*#/) { flush(); next }
        code = plain(line)
        if (code ~ /^[[:space:]]*$/) next
        if (pending == "") pending_line = FNR
        text = line
        sub(/^[[:space:]]+/, "", text)
        sub(/[[:space:]]+$/, "", text)
        pending = pending " " code
        pending_text = pending_text (pending_text == "" ? "" : " ") text
        pending_lines++
        # A statement ends at a semicolon or a brace; a long one is taken in parts.
        if (code ~ /[;{}][[:space:]]*$/ || pending_lines >= 8) flush()
    }
    END { flush() }' "${sources[@]}")

exit $status
