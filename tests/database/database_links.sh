#!/bin/sh
# database_links.sh: series linked to database records through the registry: a link naming a
# registered database, one naming the default database, and a bare name found by the automatic
# search (MACRO and OTHER searched, the default database last); a name no database has ends
# the run with error 182 "after database search", and the registry file stays as it was.
# The databases are made by dbtool from workfile files that zolvin saved.
# Usage: database_links.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 120
zolvin="$1"
dbtool="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# 1. Quarterly GDP = 1, 2, ..., 40 from 1990Q1; annual CPI = 100, 101, ... and
#    UNEMP = 0, 0.5, ... from 1985 (so 1990 holds CPI 105 and UNEMP 0).
printf 'create q 1990 1999\ngenr gdp=@trend+1\nsave quarterly\ncreate a 1985 2005\ngenr cpi=100+@trend\ngenr unemp=(@trend-5)/2\nsave annual\n' |
    "$zolvin" > make.out 2>&1 || fail "making the workfiles: $(cat make.out)"
for name in macro other defaults; do
    "$dbtool" create "$name.zdb" || fail "dbtool create $name.zdb"
done
"$dbtool" put macro.zdb quarterly.zf1 gdp || fail "dbtool put gdp"
"$dbtool" put defaults.zdb annual.zf1 cpi || fail "dbtool put cpi"
"$dbtool" put other.zdb annual.zf1 unemp || fail "dbtool put unemp"
[ "$(sqlite3 macro.zdb 'pragma integrity_check')" = "ok" ] || fail "macro.zdb: integrity check"
listed=$("$dbtool" list macro.zdb)
[ "$listed" = "GDP,series,Quarterly,1990:1,1999:4,40" ] || fail "dbtool list: $listed"

# 2. The registry and the default database ([History] "Metafile Type" holds its entry).
mkdir -p config/zolvin
printf 'Search=1\nDefDB=1\n%s/macro.zdb,MACRO,T,1,,,""\n%s/other.zdb,OTHER,T,1,,,""\n' \
    "$work" "$work" > config/zolvin/qzDB.ini
printf '[History]\nMetafile Type=%s/defaults.zdb,DEFAULTS,F,1,,,""\n' "$work" \
    > config/zolvin/Zolvin32.ini
cp config/zolvin/qzDB.ini registry.before

# 3. GDP's annual means (2.5, 6.5, ..., 38.5), CPI from the default database and UNEMP from
#    OTHER; then a name that no database has.
printf 'create a 1990 1999\ngroup g macro::gdp ::cpi unemp\nshow g\ngroup h nosuch\n' |
    "$zolvin" > links.out 2> links.err
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1"
golden "$here/database_links.out" | diff -u - links.out || fail "standard output differs"
grep -qx 'line 4: NOSUCH was not found after database search' links.err ||
    fail "standard error: $(cat links.err)"
cmp -s registry.before config/zolvin/qzDB.ini || fail "qzDB.ini changed"

exit $status
