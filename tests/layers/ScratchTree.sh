# Sourced by the checks' own tests: copy_tree SCRIPT lays the check script and
# the code floors' sources of "$root" into "$scratch/tree" afresh, for breaches
# to be planted in a copy rather than in the tree itself.
copy_tree() {
    mkdir -p "$scratch/tree/scripts"
    cp "$root/scripts/$1" "$scratch/tree/scripts/"
    for floor in Engine/Platform Engine/Base Engine/Runtime Engine/MWin cards game players \
        network/peer network/lobby network/session network/screens network/match online decks app; do
        [ -d "$root/$floor" ] || continue
        mkdir -p "$scratch/tree/$floor"
        cp "$root/$floor"/*.h "$root/$floor"/*.cpp "$scratch/tree/$floor/" 2>/dev/null || true
    done
}
