#!/usr/bin/env bash
# The web service's start on large data folders, on two cores: the time to
# "listening" for a records.db of the first layout and for a folder of JSON
# files, each at two sizes (the ratio says how the time grows), and the time
# a SIGTERM during the move takes to end the service.
#   bench/webservice_start.sh BUILD [SMALL LARGE]
# BUILD holds cribbage-webservice (an optimised build); the folders are made
# by bench/webservice_records_gen.py in a scratch folder.
set -euo pipefail
build="$(cd "$1" && pwd)"
small="${2:-8000}"
large="${3:-100000}"
here="$(cd "$(dirname "$0")" && pwd)"
program="$build/cribbage-webservice"
[ -x "$program" ] || program="$build/tools/cribbage-webservice"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

now() { date +%s.%N; }

# Starts the service on a folder; echoes the seconds to "listening" (or to
# the end, with the line it ended on) and ends it.
start() {
    local folder="$1" began pid line=""
    began=$(now)
    exec 3< <(taskset -c 0,1 "$program" --data "$folder" --seconds 600 2>&1)
    pid=$!
    while IFS= read -r line <&3; do
        case "$line" in *listening*) break ;; esac
    done
    local took
    took=$(echo "$(now) - $began" | bc)
    kill -TERM "$pid" 2>/dev/null || true
    exec 3<&-
    wait "$pid" 2>/dev/null || true
    echo "$took"
}

for kind in old-layout json; do
    declare -A took=()
    for count in "$small" "$large"; do
        python3 "$here/webservice_records_gen.py" "$kind" "$count" "$scratch/$kind-$count"
        took[$count]=$(start "$scratch/$kind-$count")
        printf '%-10s +%-7s accounts: listening after %6.2f s\n' "$kind" "$count" "${took[$count]}"
    done
    printf '%-10s growth %s -> %s: %.1fx (accounts %.1fx)\n' "$kind" "$small" "$large" \
        "$(echo "${took[$large]} / ${took[$small]}" | bc -l)" "$(echo "$large / $small" | bc -l)"
done

# A SIGTERM as the move to layout 2 begins: the seconds to the service's end.
python3 "$here/webservice_records_gen.py" old-layout "$large" "$scratch/stopped"
exec 3< <(taskset -c 0,1 "$program" --data "$scratch/stopped" --seconds 600 2>&1)
pid=$!
while IFS= read -r line <&3; do
    case "$line" in *"moving the records to layout 2"*) break ;; esac
done
sleep 1
service=$pid
began=$(now)
kill -TERM "$service"
cat <&3 >"$scratch/stopped.log" || true
wait "$pid" || true
printf 'SIGTERM 1 s into the move: ended after %.2f s\n' "$(echo "$(now) - $began" | bc)"
grep -h "stopped while" "$scratch/stopped.log" || echo "(no word of the stop)"
printf 'the next start: listening after %6.2f s\n' "$(start "$scratch/stopped")"
