#!/bin/sh
# fetch_from_workfile.sh: FETCH and COPY with a name that is no database but a workfile take
# the object from that workfile, converted to the current frequency, as a copy between
# workfiles does: from an open workfile (WD) and from a saved one (wdfile, found as
# wdfile.zf1). XD is quarterly 1, 2, ..., 8 over 1990-1991; brought into an annual workfile by
# the default conversion (the average) it is 2.5 and 6.5 (by hand).
# Usage: fetch_from_workfile.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$zolvin" -e 'create wd q 1990:1 1991:4' -e 'genr xd = @trend + 1' -e 'create a 1990 1991' \
    -e 'fetch(d=wd) xd' -e 'show xd' > open.out 2>&1 || fail "from the open workfile: $(cat open.out)"
"$zolvin" -e 'create wd q 1990:1 1991:4' -e 'genr xd = @trend + 1' -e 'create a 1990 1991' \
    -e 'copy wd::xd xq' -e 'show xq' > copy.out 2>&1 || fail "copy from the open workfile: $(cat copy.out)"
[ ! -e wd.zf1 ] || fail "the open workfile was saved"
"$zolvin" -e 'create q 1990:1 1991:4' -e 'genr xd = @trend + 1' -e 'save wdfile' > save.out 2>&1 ||
    fail "saving: $(cat save.out)"
"$zolvin" -e 'create a 1990 1991' -e 'fetch(d=wdfile) xd' -e 'show xd' > saved.out 2>&1 ||
    fail "from the saved workfile: $(cat saved.out)"
"$zolvin" -e 'create a 1990 1991' -e 'copy wdfile::xd xqf' -e 'show xqf' > copied.out 2>&1 ||
    fail "copy from the saved workfile: $(cat copied.out)"
for out in open.out copy.out saved.out copied.out; do
    grep -Eq '^ *1990 +2\.500000$' "$out" || fail "$out: 1990: $(cat "$out")"
    grep -Eq '^ *1991 +6\.500000$' "$out" || fail "$out: 1991: $(cat "$out")"
done
# A name that is neither: the database error as before.
"$zolvin" -e 'create a 1990 1991' -e 'fetch(d=nothing) xd' > none.out 2> none.err &&
    fail "fetch from nothing succeeded"
grep -q 'Database not found' none.err || fail "nothing: $(cat none.err)"

exit $status
