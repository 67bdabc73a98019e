#!/bin/sh
# check_keyword_codes.sh: fails when a keyword table gives a word a bare number for its code.
#
#   tests/layering/check_keyword_codes.sh [ROOT]
#
# ROOT     the source tree to check (default: this repository)
#
# A keyword table is an array of KeywordEntry (`KeywordEntry NAME[] = {` or
# `std::array<KeywordEntry, N> NAME = {`); from there to the closing `};` every entry
# `{"WORD", CODE ...}` must name its code (a view, procedure or member code of the
# kind's header), never write it as an integer literal (`{"LINE", 30}`, `{"TEXT", -1}`,
# `{"BAR", 0x1F}`). The end marker `{nullptr, -1}` has no word and passes. Tests
# (*_test.cpp) and their shared files (*_test_*), fuzz targets (*_fuzz.cpp) and the folders
# bench/ and tests/ are not read, nor is text after //. Prints one line per numbered entry, "file:line: ...", and exits 1
# when there is one, or when the tree has no keyword table (a wrong root).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
[ "$#" -gt 0 ] && root="$1"
root=$(cd "$root" && pwd)

cd "$root"
find . \( -path './build*' -o -path ./.git -o -path ./tests -o -path ./bench \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    ! -name '*_test.cpp' ! -name '*_test_*' ! -name '*_fuzz.cpp' -print | sed 's|^\./||' | LC_ALL=C sort |
    awk '
BEGIN {
    failed = 0
    tables = 0
}
{
    file = $0
    number = 0
    inside = 0
    while ((getline line < file) > 0) {
        number++
        sub(/\/\/.*/, "", line)
        if (!inside && line ~ /KeywordEntry[^;()]*(\[[^]]*\]|>[ \t]*[A-Za-z_][A-Za-z0-9_]*)[ \t]*=[ \t]*(\[\][ \t]*)?\{?/ &&
            line !~ /extern/) {
            inside = 1
            tables++
        }
        if (!inside)
            continue
        rest = line
        while (match(rest, /\{[ \t]*"([^"\\]|\\.)*"[ \t]*,[ \t]*[-+]?[ \t]*(0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*[ \t]*[,}]/)) {
            entry = substr(rest, RSTART, RLENGTH)
            sub(/[ \t]*[,}]$/, "", entry)
            print "check_keyword_codes: " file ":" number ": keyword entry " entry \
                  " gives its code as a number (name it in the header of the codes)"
            failed = 1
            rest = substr(rest, RSTART + RLENGTH)
        }
        if (line ~ /\}[ \t]*;/)
            inside = 0
    }
    close(file)
}
END {
    if (tables == 0) {
        print "check_keyword_codes: no keyword tables"
        failed = 1
    }
    exit failed
}'
