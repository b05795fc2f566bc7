#!/usr/bin/env bash
# The web service's own rules (tools/webservice), beside the tree's layering.
# Its files stand in floors, lowest first:
#   ground:  WebServiceHttp, WebServiceCodec, WebServiceText, WebServiceSecrets,
#            WebServiceData, WebServiceWriters, WebServiceDeckPacket,
#            WebServiceGameReport
#   records: WebServiceRecords, WebServiceRecordsStart (the start: check,
#            layouts, migrations) and WebServiceRecordsSql.h, what the two share
#   import:  WebServiceImport, beside the records and through them
#   front:   WebServiceServer, WebServiceWorkers, WebService (the form groups)
#   helpers: WebServiceCredentials, WebServiceSenders (what forms share
#            without SQL), and the accounts' chores in rooms of their own:
#            WebServiceRegistrations (the bounds on new accounts),
#            WebServiceMails (the mail files, their texts and bounds),
#            WebServiceCleanUp (what nobody will use again)
#   forms:   WebServiceAccounts, WebServiceResults, WebServiceDecks,
#            WebServiceTours, WebServiceChallenges, WebServiceNetwork,
#            WebServiceCommon, WebServiceMpSystem
#   entry:   WebServiceMain
# A file includes headers of its own floor and of lower ones only; a form
# includes no other form's header (what two forms share lives in the records
# or the helpers); SQL (SQLite's calls and statements' texts) is written only
# in the records room, WebServiceRecords.cpp, WebServiceRecordsStart.cpp and
# WebServiceRecordsSql.h (the records' header names SQLite's types).
# A file of the service that stands in no floor is a breach too, so that a new
# room is placed before it is used. Prints each breach and fails when there is one.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root/tools/webservice"
status=0

declare -A floor_of=(
    [WebServiceHttp]=0 [WebServiceCodec]=0 [WebServiceText]=0 [WebServiceSecrets]=0 [WebServiceData]=0
    [WebServiceWriters]=0 [WebServiceDeckPacket]=0 [WebServiceGameReport]=0
    [WebServiceRecords]=1 [WebServiceRecordsStart]=1 [WebServiceRecordsSql]=1 [WebServiceImport]=2
    [WebServiceServer]=3 [WebServiceWorkers]=3 [WebService]=3
    [WebServiceCredentials]=4 [WebServiceSenders]=4 [WebServiceRegistrations]=4
    [WebServiceMails]=4 [WebServiceCleanUp]=4
    [WebServiceAccounts]=5 [WebServiceResults]=5 [WebServiceDecks]=5 [WebServiceTours]=5
    [WebServiceChallenges]=5 [WebServiceNetwork]=5 [WebServiceCommon]=5 [WebServiceMpSystem]=5
    [WebServiceMain]=6
)
floor_names=(ground records import front helpers forms entry)
forms=5

for file in *.h *.cpp; do
    [ -n "${floor_of[${file%.*}]:-}" ] && continue
    echo "tools/webservice/$file: stands in no floor of the service"
    status=1
done

# One pass over every include line, then one over every line that may be SQL.
while IFS=: read -r file number text; do
    base="${file%.*}"
    own="${floor_of[$base]:-}"
    [[ -n "$own" && "$text" =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\.h\" ]] || continue
    header="${BASH_REMATCH[1]##*/}"
    target="${floor_of[$header]:-}"
    [ -z "$target" ] && continue
    if [ "$target" -gt "$own" ]; then
        echo "tools/webservice/$file:$number: includes $header.h of the higher floor ${floor_names[$target]}"
        status=1
    elif [ "$own" = $forms ] && [ "$target" = $forms ] && [ "$header" != "$base" ]; then
        echo "tools/webservice/$file:$number: a form includes another form's header $header.h"
        status=1
    fi
done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' /dev/null *.h *.cpp || true)
# SQLite's calls, and a text that opens with a statement's first word.
while IFS=: read -r file number text; do
    case "$file" in WebServiceRecords.cpp | WebServiceRecordsStart.cpp | WebServiceRecordsSql.h) continue ;; esac
    [[ "$text" =~ ^[[:space:]]*// ]] && continue
    echo "tools/webservice/$file:$number: SQL outside the records room: ${text#"${text%%[![:space:]]*}"}"
    status=1
done < <(grep -nE 'sqlite3_[a-z_]+[[:space:]]*\(|"[[:space:]]*(SELECT|INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER|BEGIN|COMMIT|ROLLBACK|PRAGMA|WITH|VACUUM|ATTACH)[[:space:]]' /dev/null *.h *.cpp || true)
exit $status
