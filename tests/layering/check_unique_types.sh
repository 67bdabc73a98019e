#!/bin/sh
# check_unique_types.sh: fails when two headers define a class or struct of the same name in the
# same namespace. Two such definitions linked into one program break the one-definition rule:
# the program runs with whichever layout the linker keeps, so an object of one is read as the
# other (a heap overflow where the layouts differ in size).
#
#   tests/layering/check_unique_types.sh [ROOT]
#
# ROOT  the source tree to check (default: this repository)
#
# Every header git tracks is read; a definition counts under the namespace of the last
# "namespace NAME {" line before it (an anonymous namespace has no name to clash). Prints
# "file:line: ..." for each second definition and exits 1 when there is one.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="${1:-$here/../..}"
cd "$root"
{ git ls-files '*.h' 2> /dev/null || find . -name build -prune -o -name '*.h' -print; } |
    xargs awk '
    FNR == 1 { space = "" }
    /^namespace [A-Za-z_:]+ *\{/ { space = $2 }
    /^namespace *\{/ { space = "(anonymous " FILENAME ")" }
    /^(struct|class) [A-Za-z_][A-Za-z0-9_]*( final)? *(\{|: *[a-z])/ {
        name = $2
        key = space "::" name
        if (key in first) {
            printf "%s:%d: %s %s is also defined at %s\n", FILENAME, FNR, $1, key, first[key]
            clash = 1
        } else
            first[key] = FILENAME ":" FNR
    }
    END { exit clash }
' || exit 1
