#!/bin/sh
# check_delete_count.sh: fails when production code outside platform/ holds more raw `delete`
# expressions than the committed ceiling, or fewer (the ceiling is then lowered: it only
# shrinks).
#
#   tests/layering/check_delete_count.sh [-c CEILING] [ROOT]
#
# ROOT     the source tree to check (default: this repository)
# CEILING  the file holding the ceiling, one number (default: delete_ceiling.txt beside this
#          script; lines starting with # are comments)
#
# Ownership passes in std::unique_ptr (views above all); what is left of raw `delete` and
# `delete[]` is counted, one per expression. platform/ (the stand-ins over system
# libraries), tests (*_test.cpp) and their shared files (*_test_*), fuzz targets
# (*_fuzz.cpp) and the folders bench/ and tests/ are not read, nor are string literals and
# text after //;
# deleted functions (`= delete`) are no delete expressions. Prints the count and, past the
# ceiling, the places of every expression; exits 1 above or below the ceiling, 2 without a
# ceiling.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
ceiling_file="$here/delete_ceiling.txt"
while getopts c: option; do
    case "$option" in
    c) ceiling_file="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ "$#" -gt 0 ] && root="$1"
ceiling=$(grep -v '^#' "$ceiling_file" 2>/dev/null | tr -d ' \t' | grep -E '^[0-9]+$' | head -n 1 || true)
if [ -z "$ceiling" ]; then
    echo "check_delete_count: no ceiling in $ceiling_file" >&2
    exit 2
fi
root=$(cd "$root" && pwd)

cd "$root"
find . \( -path './build*' -o -path ./.git -o -path ./tests -o -path ./bench -o -path ./platform \) \
    -prune -o -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    ! -name '*_test.cpp' ! -name '*_test_*' ! -name '*_fuzz.cpp' -print | sed 's|^\./||' |
    LC_ALL=C sort | awk -v ceiling="$ceiling" '
{
    file = $0
    number = 0
    while ((getline line < file) > 0) {
        number++
        gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
        sub(/\/\/.*/, "", line)
        rest = line
        while (match(rest, /(^|[^A-Za-z0-9_])delete([ \t]*\[[ \t]*\][ \t]*[A-Za-z_(*:]|[ \t]+[A-Za-z_(*:])/)) {
            places[++count] = file ":" number
            rest = substr(rest, RSTART + RLENGTH)
        }
    }
    close(file)
}
END {
    print "check_delete_count: " count + 0 " raw delete expressions outside platform/, ceiling " ceiling
    if (count > ceiling) {
        for (i = 1; i <= count; i++)
            print "check_delete_count: " places[i] ": delete"
        print "check_delete_count: more than the ceiling: hand the object over in a std::unique_ptr"
        exit 1
    }
    if (count < ceiling) {
        print "check_delete_count: fewer than the ceiling: lower it to " count " in the ceiling file"
        exit 1
    }
}'
