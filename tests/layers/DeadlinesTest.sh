#!/usr/bin/env bash
# The deadline check on a scratch copy of the tree: the copy as it stands
# passes, each comparison of the engine's clock planted in it outside EngDue
# (directly, through a value kept from it, over two lines, or by the larger
# or smaller of two times) and each read of another clock fails the check,
# named in its report, and the same wait through EngDue, the clock only read,
# a stored time asked whether it is set, or two stored times compared, passes.
set -uo pipefail
root="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

. "$(dirname "$0")/ScratchTree.sh"
copy_tree check_deadlines.sh
check() { bash "$scratch/tree/scripts/check_deadlines.sh" "$scratch/tree"; }
if ! out=$(check); then
    echo "the unchanged copy fails the check:"; echo "$out"; failures=1
fi

# file | lines planted (\n between) | caught (1) or passes (0)
while IFS='|' read -r file planted caught; do
    [ -z "$file" ] && continue
    cp "$scratch/tree/$file" "$scratch/saved"
    printf '%b\n' "$planted" >>"$scratch/tree/$file"
    lines=$(wc -l <"$scratch/saved")
    if out=$(check); then
        [ "$caught" = 1 ] && { echo "not caught: $planted in $file"; failures=1; }
    elif [ "$caught" = 0 ]; then
        echo "caught, though it waits through EngDue or compares no time: $planted in $file: $out"; failures=1
    elif ! awk -F: -v f="$file" -v n="$lines" '$1 == f && $2 > n { found = 1 } END { exit !found }' <<<"$out"; then
        echo "caught without naming its line: $planted: $out"; failures=1
    fi
    cp "$scratch/saved" "$scratch/tree/$file"
done <<'CASES'
game/CribbageCut.cpp|void Planted() { if (eng_main_time >= g_planted_time) Go(); }|1
game/Effects.cpp|void Planted() { if ((double)eng_main_time > m_hold_until) Go(); }|1
players/UserScreens.cpp|void Planted() { if (m_load_time > 0 && eng_main_time - m_load_time >= 2.0) Go(); }|1
network/screens/DirectClientScreen.cpp|void Planted()\n{\n    const double now = eng_main_time;\n    if (m_next <= now) Go();\n}|1
online/ChalMainScreen.cpp|void Planted()\n{\n    const double now = (double)eng_main_time, later = eng_main_time + 1.0;\n    if (later < m_next) Go();\n}|1
Engine/MWin/MWin.cpp|void Planted() { return x < 2 ? Go() : eng_main_time < m_until ? Go() : Stop(); }|1
app/Game.cpp|void Planted() { if (m_load_time > 0 && EngDue(m_load_time)) Go(); }|0
game/Replay.cpp|void Planted() { m_next = eng_main_time + (m_interval > 0 ? m_interval : 1.0); }|0
game/Replay.cpp|void Planted() { // eng_main_time < m_next is not compared here\n}|0
Engine/Base/EngMisc.cpp|void Planted() { if (eng_main_time < m_until) Go(); }|0
game/CribbageCut.cpp|void PlantedA() { m_seen = eng_main_time; }\nvoid PlantedB() { if (m_seen >= m_until) Go(); }|1
game/Effects.cpp|void PlantedA() { m_held = (double)eng_main_time - m_start; }\nvoid PlantedB() { if (m_held > 4.0) Go(); }|1
players/UserScreens.cpp|void Planted()\n{\n    const auto now = eng_main_time;\n    if (now > m_next) Go();\n}|1
network/screens/DirectClientScreen.cpp|void Planted()\n{\n    if (m_next <=\n        eng_main_time)\n        Go();\n}|1
online/ChalMainScreen.cpp|void Planted() { m_until = std::max(m_until, eng_main_time + 1.0); }|1
app/GameFrame.cpp|void Planted() { Rest(std::min(m_next - eng_main_time, 0.5)); }|1
network/session/MpKeptReports.cpp|void Planted() { if (PlatClockNowSeconds() >= g_planted) Go(); }|1
game/Replay.cpp|void Planted() { const auto at = std::chrono::steady_clock::now(); Keep(at); }|1
app/Game.cpp|void Planted() { m_started = time(nullptr); }|1
Engine/MWin/MWin.cpp|void Planted() { if (SDL_GetTicks() > m_until_ms) Go(); }|1
game/CribbageCount.cpp|void PlantedA() { m_start = eng_main_time; }\nvoid PlantedB() { if (m_start > 0 && EngDue(m_start + 2.0)) Go(); }|0
game/CribbageDeal.cpp|void PlantedA() { m_next = eng_main_time + 2.0; }\nvoid PlantedB() { if (m_next < m_other) Swap(); }|0
Engine/MWin/MWin.cpp|void Planted() { m_width = std::max(m_width, 2.0f); }|0
network/screens/DirectServerScreen.cpp|void Planted()\n{\n    if (EngDue(m_next +\n               2.0))\n        Go();\n}|0
CASES

exit $failures
