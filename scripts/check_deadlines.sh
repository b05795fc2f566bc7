#!/usr/bin/env bash
# The main thread's deadlines. The main loop rests on a still screen until the
# earliest time something said it is due (EngDue) or for at most half a
# second: a step that waits for a stored time and only compares the clock with
# it is taken up to half a second late, and a chain of them crawls. So in the
# floors the main loop runs (Engine/Runtime and above; the engine's base and
# the platform layer lie below the loop and cannot reach it), the engine's
# clock, eng_main_time, is compared with a stored time only through EngDue.
# Named here: each comparison of eng_main_time, or of a local taken from it
# ("const double now = eng_main_time;"), made outside EngDue, that is not one
# of the allowed ones below. Prints each and fails when there is one.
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
    text="${rest#*:}"
    if ! is_allowed "$file" "$text"; then
        echo "$file:$number: compares the main clock with a stored time without EngDue: $(sed 's/^[[:space:]]*//' <<<"$text")"
        status=1
    fi
done < <(awk '
    # The line without its comment, strings, EngDue(...) calls, arrows,
    # shifts and includes: what is left of it that may compare.
    function bare(line,    out, depth, i, c, start) {
        sub(/\/\/.*/, "", line)
        gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
        gsub(/->|<<|>>/, " ", line)
        if (line ~ /^[[:space:]]*#/) return ""
        # Each EngDue call, its argument with it, is taken out.
        while ((start = index(line, "EngDue(")) > 0) {
            depth = 0
            for (i = start + 6; i <= length(line); i++) {
                c = substr(line, i, 1)
                if (c == "(") depth++
                else if (c == ")" && --depth == 0) break
            }
            line = substr(line, 1, start - 1) " true " substr(line, i + 1)
        }
        return line
    }
    FNR == 1 { delete alias; in_comment = 0 }
    {
        line = $0
        if (in_comment) { if (line ~ /\*\//) { sub(/.*\*\//, "", line); in_comment = 0 } else next }
        if (line ~ /\/\*/ && line !~ /\*\//) { sub(/\/\*.*/, "", line); in_comment = 1 }
        gsub(/\/\*[^*]*\*\//, "", line)
        # A function ends at a closing brace in the first column: its locals go.
        if (line ~ /^}/) delete alias
        code = bare(line)
        if (code == "") next
        # A local taken from the clock: "double now = eng_main_time ...".
        if (match(code, /double[[:space:]]+[A-Za-z_][A-Za-z_0-9]*[[:space:]]*=[^;]*eng_main_time/)) {
            name = substr(code, RSTART, RLENGTH)
            sub(/^double[[:space:]]+/, "", name)
            sub(/[[:space:]]*=.*/, "", name)
            alias[name] = 1
            if (match(code, /,[[:space:]]*[A-Za-z_][A-Za-z_0-9]*[[:space:]]*=[^,;]*eng_main_time/)) {
                second = substr(code, RSTART + 1, RLENGTH - 1)
                sub(/^[[:space:]]*/, "", second)
                sub(/[[:space:]]*=.*/, "", second)
                alias[second] = 1
            }
            next
        }
        if (code !~ /[<>]/) next
        # A comparison holds the clock on one of its sides: the line is cut
        # into clauses at what joins or nests them, and a clause that both
        # compares and holds the clock is named.
        gsub(/&&|\|\||[?:;,(){}]|[^<>=!]=[^=]/, "\n", code)
        n = split(code, clauses, "\n")
        for (i = 1; i <= n; i++) {
            clause = clauses[i]
            if (clause !~ /[<>]/) continue
            clock = clause ~ /(^|[^A-Za-z_0-9])eng_main_time([^A-Za-z_0-9]|$)/
            if (!clock)
                for (name in alias)
                    if (clause ~ ("(^|[^A-Za-z_0-9.])" name "([^A-Za-z_0-9]|$)")) { clock = 1; break }
            if (clock) { print FILENAME ":" FNR ":" $0; break }
        }
    }' "${sources[@]}")

exit $status
