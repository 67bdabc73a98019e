#!/bin/sh
# cboc.sh: CBOC through zolvin against the stand-in data service (tests/tools/data_service_ftp.py)
# over explicit TLS with a certificate made here: CREATE, CBOC with the password as an option and
# SHOW GDP, against cboc_run.out (hand-written from foreign/cboc/testdata/make_fixtures.py); exit
# status 0; and the password in no file the run wrote (settings, state, temporary and working
# folders) nor in what it printed.
# Usage: cboc.sh ZOLVIN
# ctest timeout: 90
# ctest skip: 77
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../sandbox.sh"
secret=e2eSecret42

. "$here/../data_service.sh"
trap 'stop_data_service; rm -rf "$work" "$runtime"' EXIT
start_data_service 80

mkdir -p "$XDG_CONFIG_HOME/zolvin" "$work/temp"
export ZOLVIN_TEMPPATH="$work/temp" TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
printf 'CANSIM\n' > "$work/temp/db.lst"
printf '[FTPConfig]\nHostName=127.0.0.1:%s\nNumberOfServers=1\nCAFile=%s\nLogTransactions=TRUE\n' \
    "$(cat "$service/port")" "$service/cert.pem" > "$XDG_CONFIG_HOME/zolvin/CBOC_FTP.INI"

"$zolvin" < "$here/cboc_run.cmds" > run.stdout 2> run.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat run.stderr)"
golden "$here/cboc_run.out" | diff -u - run.stdout || fail "standard output differs"
grep -q "$secret" "$service/root/input/server1" || fail "the request did not reach the service"
left=$(grep -rl "$secret" "$work")
[ -z "$left" ] || fail "the password is in: $left"
exit $status
