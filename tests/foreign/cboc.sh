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

if ! /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null; then
    echo "SKIP: python3-pyftpdlib is not installed: the FTP stand-in server cannot run"
    exit 77
fi
# The service's side lives outside the folders the program writes.
service=$(mktemp -d)
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$work" "$service"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
    -addext subjectAltName=IP:127.0.0.1 -keyout "$service/key.pem" -out "$service/cert.pem" \
    >/dev/null 2>&1 || { echo "FAIL: no certificate"; exit 1; }
mkdir -p "$service/root"
/usr/bin/python3 "$here/../tools/data_service_ftp.py" --root "$service/root" \
    --port-file "$service/port" --record "$service/record" \
    --fixtures "$here/../../foreign/cboc/testdata" --user ftp --password me \
    --tls "$service/cert.pem" "$service/key.pem" --lifetime 80 &
server=$!
tries=0
while [ ! -f "$service/port" ] && [ $tries -lt 200 ]; do sleep 0.1; tries=$((tries + 1)); done
[ -f "$service/port" ] || { echo "FAIL: the stand-in server did not start"; exit 1; }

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
