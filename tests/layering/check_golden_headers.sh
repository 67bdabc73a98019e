#!/bin/sh
# check_golden_headers.sh: fails when a golden file of the end-to-end tests does not say where
# it came from.
#
#   tests/layering/check_golden_headers.sh [ROOT]
#
# ROOT     the source tree to check (default: this repository)
#
# A golden file is an expected output under tests/: NAME.out, NAME.err, NAME.expected,
# NAME.golden and NAME_out.txt (tests/layering/ aside, whose trees are the checks' own). Its
# first line, which the runners never compare (run_program.sh, sandbox.sh's `golden`), says
# where its figures came from, in one of three forms:
#   '! source: typed from ...            (the documentation, a published table)
#   '! source: from NAME's output ...    (a named peer: R, statsmodels or gretl)
#   '! source: hand-checked ...
# Prints one line per golden file without such a header, "file: ...", and exits 1 when there
# is one, or when the tree has no golden file.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
[ "$#" -gt 0 ] && root="$1"
root=$(cd "$root" && pwd)

cd "$root"
[ -d tests ] || { echo "check_golden_headers: no golden files"; exit 1; }
find tests -path tests/layering -prune -o -type f \( -name '*.out' -o -name '*.err' \
    -o -name '*.expected' -o -name '*.golden' -o -name '*_out.txt' \) -print | LC_ALL=C sort |
    awk '
BEGIN {
    failed = 0
    files = 0
}
{
    file = $0
    files++
    line = ""
    if ((getline line < file) <= 0)
        line = ""
    close(file)
    if (line ~ /^'"'"'! source: (typed from [^ ]|from (R|statsmodels|gretl)('"'"'s?)? (and (R|statsmodels|gretl)('"'"'s?)? )*output|hand-checked)/)
        next
    print "check_golden_headers: " file ": no header saying where it came from (first line \"'"'"'! source: typed from ...\", \"from PEER'"'"'s output\" or \"hand-checked\")"
    failed = 1
}
END {
    if (files == 0) {
        print "check_golden_headers: no golden files"
        failed = 1
    }
    exit failed
}'
