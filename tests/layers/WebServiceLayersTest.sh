#!/usr/bin/env bash
# The web service's own check on a scratch copy of its files: the copy as it
# stands passes, and each breach planted in it fails the check, named in its
# report.
set -uo pipefail
root="$1"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
mkdir -p "$scratch/tree/scripts" "$scratch/tree/tools/webservice"
cp "$root/scripts/check_webservice_layers.sh" "$scratch/tree/scripts/"
cp "$root/tools/webservice"/*.h "$root/tools/webservice"/*.cpp "$scratch/tree/tools/webservice/"
check() { bash "$scratch/tree/scripts/check_webservice_layers.sh" "$scratch/tree"; }

if ! out=$(check); then
    echo "the unchanged copy fails the check:"; echo "$out"; failures=1
fi

# file | line planted | what the report must name
while IFS='|' read -r file planted expected; do
    [ -z "$file" ] && continue
    path="$scratch/tree/tools/webservice/$file"
    cp "$path" "$scratch/saved"
    printf '%s\n' "$planted" >>"$path"
    if out=$(check); then
        echo "not caught: $planted in $file"; failures=1
    elif ! grep -qF "$expected" <<<"$out"; then
        echo "caught without naming $expected: $out"; failures=1
    fi
    cp "$scratch/saved" "$path"
done <<'CASES'
WebServiceNetwork.cpp|#include "WebServiceAccounts.h"|WebServiceNetwork.cpp:
WebServiceTours.cpp|#include "WebServiceDecks.h"|a form includes another form's header WebServiceDecks.h
WebServiceRecords.cpp|#include "WebServiceImport.h"|includes WebServiceImport.h of the higher floor import
WebServiceRecords.h|#include "WebServiceCredentials.h"|includes WebServiceCredentials.h of the higher floor helpers
WebServiceHttp.cpp|#include "WebServiceServer.h"|includes WebServiceServer.h of the higher floor front
WebServiceWorkers.cpp|#include "WebServiceResults.h"|includes WebServiceResults.h of the higher floor forms
WebServiceCredentials.cpp|#include "WebServiceAccounts.h"|of the higher floor forms
WebServiceImport.cpp|  # include "WebService.h"|includes WebService.h of the higher floor front
WebServiceAccounts.cpp|static int q(sqlite3* db) { return sqlite3_exec (db, "", 0, 0, 0); }|WebServiceAccounts.cpp:
WebServiceTours.cpp|const char* q = "SELECT 1 FROM tours";|SQL outside the records room
WebServiceImport.cpp|const char* q = " INSERT INTO users VALUES(1)";|SQL outside the records room
WebServiceServer.cpp|const char* q = "BEGIN IMMEDIATE";|SQL outside the records room
CASES

# A new file that stands in no floor.
printf '#include "WebServiceHttp.h"\n' >"$scratch/tree/tools/webservice/WebServiceNew.cpp"
if out=$(check); then
    echo "not caught: a file in no floor"; failures=1
elif ! grep -qF "WebServiceNew.cpp: stands in no floor" <<<"$out"; then
    echo "caught without naming the file in no floor: $out"; failures=1
fi
exit $failures
