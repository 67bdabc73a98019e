#!/bin/sh
# system_text.sh: a system's text goes through a saved workfile, a database and an individual
# file. The first process makes an annual workfile with X1, X2, Y1, Y2 and the system S1 of an
# INST line and two equations, and saves it; the second loads it, shows S1, stores it into the
# database MACRO (made by dbtool) and fetches it into a new workfile, shows it again, stores it
# as the individual file s1.dbs and fetches that into a third workfile, shows it once more and
# asks for @NEQN, which a system without estimates refuses ("estimates are not valid"), ending
# the run with a non-zero status. The output is written by hand: the workfile windows' range and
# sample, the text as appended, each time.
# Usage: system_text.sh ZOLVIN DBTOOL
# ctest arguments: zolvin dbtool
# ctest timeout: 300
zolvin="$1"
dbtool="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$dbtool" create macro.zdb || fail "dbtool create"
mkdir -p config/zolvin
printf 'Search=0\nDefDB=1\n%s/macro.zdb,MACRO,T,1,,,""\n' "$work" > config/zolvin/qzDB.ini

cat > make.prg <<'PRG'
create a 1961 1995
genr x1 = @trend
genr x2 = @trend^2
genr y1 = 1 + 2*x1
genr y2 = 3 - x2
system s1
s1.append inst x1 x2
s1.append y1 = c(1) + c(2)*x1
s1.append y2 = c(3) + c(4)*y1 + c(5)*x2
save sys
PRG
"$zolvin" make.prg > make.out 2> make.err || fail "the first program stopped: $(cat make.err)"
[ -f sys.zf1 ] || fail "sys.zf1 was not written"

cat > use.prg <<'PRG'
load sys
show s1
store(d=macro) s1
create a 2000 2005
fetch(d=macro) s1
show s1
store(i) s1
create a 2010 2012
fetch s1
show s1
= s1.@neqn
show s1
PRG
"$zolvin" use.prg > use.out 2> use.err
rc=$?
[ "$rc" -ne 0 ] || fail "the second program ended with status 0"
golden "$here/system_text.expected" | diff -u - use.out || fail "standard output differs"
golden "$here/system_text_errors.expected" | diff -u - use.err || fail "standard error differs"
[ -f s1.dbs ] || [ -f S1.dbs ] || fail "store(i) wrote no s1.dbs: $(ls)"
listed=$("$dbtool" list macro.zdb | cut -d, -f1,2 | tr '\n' ' ')
[ "$listed" = "S1,system " ] || fail "dbtool list: $listed"

exit $status
