#!/bin/sh
# check_tolerance_literal.sh: fails when production code retypes the pivot-ratio tolerance.
#
#   tests/layering/check_tolerance_literal.sh [ROOT]
#
# ROOT     the source tree to check (default: this repository)
#
# The pivot-ratio tolerance of the factorisations, 1e-11, is typed once, as
# choleskyTolerance in numeric/linalg/linalg.h; every other production file names
# it. The literal in any spelling (1e-11, 1E-11, 1.0e-11, 1e-011, 1e-11L, 1e-11f)
# fails. Tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and the folders bench/ and
# tests/ compare results to that tolerance and are not read, nor is text after //.
# Prints one line per literal, "file:line: ...", and exits 1 when there is one, or
# when the tree has no source file.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
[ "$#" -gt 0 ] && root="$1"
root=$(cd "$root" && pwd)

cd "$root"
find . \( -path './build*' -o -path ./.git -o -path ./tests -o -path ./bench \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    ! -name '*_test.cpp' ! -name '*_fuzz.cpp' -print | sed 's|^\./||' | LC_ALL=C sort |
    awk '
BEGIN {
    home = "numeric/linalg/linalg.h"
    failed = 0
    files = 0
}
{
    file = $0
    files++
    if (file == home)
        next
    number = 0
    while ((getline line < file) > 0) {
        number++
        sub(/\/\/.*/, "", line)
        if (line !~ /(^|[^A-Za-z0-9_.])1(\.0*)?[eE]-0*11([^0-9]|$)/)
            continue
        print "check_tolerance_literal: " file ":" number \
              ": the pivot-ratio tolerance typed as a number (name choleskyTolerance)"
        failed = 1
    }
    close(file)
}
END {
    if (files == 0) {
        print "check_tolerance_literal: no source files"
        failed = 1
    }
    exit failed
}'
