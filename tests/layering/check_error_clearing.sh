#!/bin/sh
# check_error_clearing.sh: fails when code below the command level clears the error state.
#
#   tests/layering/check_error_clearing.sh [-a ALLOWED] [ROOT]
#
# ROOT     the source tree to check (default: this repository)
# ALLOWED  files below the command level that may still call clearError() (default:
#          allowed_error_clearing.txt beside this script), one path per line
#
# Only the command level shows an error and clears it: the folders command/ and
# shell/, and the error state itself (core/text/error_state.h and .cpp). Below it a
# routine that recovers from an error it expected calls dropRecoverableError(), which
# never drops a user break or out of memory, or returns the failure. Tests
# (*_test.cpp), fuzz targets (*_fuzz.cpp), test headers (*_test_*.h), the folders
# bench/ and tests/ and any testing/ sub-folder act as the command level and are not
# read. Text after // is a comment and is not read.
# Prints one line per raw call, "file:line: ...", and exits 1 when there is one, when
# an allowed file has no raw call left (the list only shrinks), or when the tree has
# no source file.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
allowed="$here/allowed_error_clearing.txt"
while getopts a: option; do
    case "$option" in
    a) allowed="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ "$#" -gt 0 ] && root="$1"
if [ ! -r "$allowed" ]; then
    echo "check_error_clearing: cannot read $allowed" >&2
    exit 2
fi
root=$(cd "$root" && pwd)

cd "$root"
find . \( -path './build*' -o -path ./.git -o -path ./tests -o -path ./bench \
    -o -name testing \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    ! -name '*_test.cpp' ! -name '*_fuzz.cpp' ! -name '*_test_*' -print |
    sed 's|^\./||' | LC_ALL=C sort |
    awk -v allowed="$allowed" '
# The lines of the list file without comments and surrounding blanks.
function clean(line) {
    sub(/#.*/, "", line)
    gsub(/^[ \t]+|[ \t]+$/, "", line)
    return line
}
# Whether the file belongs to the command level, which shows and clears errors.
function commandLevel(path) {
    return index(path, "command/") == 1 || index(path, "shell/") == 1 ||
           path == "core/text/error_state.h" || path == "core/text/error_state.cpp"
}
BEGIN {
    while ((getline line < allowed) > 0) {
        line = clean(line)
        if (line == "")
            continue
        allow[line] = 1
        used[line] = 0
    }
    close(allowed)
    failed = 0
    files = 0
}
{
    file = $0
    files++
    if (commandLevel(file))
        next
    number = 0
    while ((getline line < file) > 0) {
        number++
        sub(/\/\/.*/, "", line)
        if (line !~ /(^|[^A-Za-z0-9_])clearError[ \t]*\(/)
            continue
        if (file in allow) {
            used[file] = 1
            continue
        }
        print "check_error_clearing: " file ":" number \
              ": clearError() below the command level (drop with dropRecoverableError())"
        failed = 1
    }
    close(file)
}
END {
    for (key in used)
        if (!used[key]) {
            print "check_error_clearing: allowed file has no clearError() left: " key
            failed = 1
        }
    if (files == 0) {
        print "check_error_clearing: no source files"
        failed = 1
    }
    exit failed
}'
