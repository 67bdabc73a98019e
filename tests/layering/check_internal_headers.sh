#!/bin/sh
# check_internal_headers.sh: fails when a header ending in _internal.h is included from outside
# the folder that holds it.
#
#   tests/layering/check_internal_headers.sh [-l LAYERS] [ROOT]
#
# ROOT     the source tree to check (default: this repository)
# LAYERS   the layer order, one folder per line (default: cmake/layers.txt)
#
# A header FOLDER/name_internal.h belongs to the files of FOLDER and of its sub-folders that lie
# in the same layer (expr/symbolic may include expr/x_internal.h; expr/arrays, a layer of its
# own, may not). Every other file, tests, fuzz targets and benchmarks included, reaches shared
# code through public headers; test support shared between folders lives in a testing/
# sub-folder of its layer. Prints "file:line: ..." for each such include and exits 1 when
# there is one.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
layers="$root/cmake/layers.txt"
while getopts l: option; do
    case "$option" in
    l) layers="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ "$#" -gt 0 ] && root="$1"
if [ ! -r "$layers" ]; then
    echo "check_internal_headers: cannot read $layers" >&2
    exit 2
fi
root=$(cd "$root" && pwd)

cd "$root"
find . \( -path './build*' -o -path ./.git \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    -print | sed 's|^\./||' | LC_ALL=C sort |
    awk -v layers="$layers" '
function clean(line) {
    sub(/#.*/, "", line)
    gsub(/^[ \t]+|[ \t]+$/, "", line)
    return line
}
# The layer of a path: the longest layer folder that is a prefix of it, or "".
function layerOf(path,    name, best) {
    best = ""
    for (name in rank)
        if (index(path, name "/") == 1 && length(name) > length(best))
            best = name
    return best
}
# The folder part of a path ("" for a bare name).
function folderOf(path) {
    if (path !~ /\//)
        return ""
    sub(/\/[^\/]*$/, "", path)
    return path
}
BEGIN {
    count = 0
    while ((getline line < layers) > 0) {
        line = clean(line)
        if (line != "")
            rank[line] = ++count
    }
    close(layers)
    if (count == 0) {
        print "check_internal_headers: no layers in " layers > "/dev/stderr"
        exit 2
    }
    failed = 0
}
{
    file = $0
    own = folderOf(file)
    number = 0
    while ((getline line < file) > 0) {
        number++
        if (line !~ /^[ \t]*#[ \t]*include[ \t]*"/)
            continue
        sub(/^[^"]*"/, "", line)
        sub(/".*/, "", line)
        if (line !~ /_internal\.h$/)
            continue
        # A bare name lies in the folder of the including file.
        header = line ~ /\// ? line : file
        folder = folderOf(header)
        inside = own == folder || index(own, folder "/") == 1
        if (inside && layerOf(file) == layerOf(header))
            continue
        print "check_internal_headers: " file ":" number ": includes \"" line \
              "\", internal to " folder "/"
        failed = 1
    }
    close(file)
}
END {
    if (count == 0)
        exit 2
    exit failed
}'
