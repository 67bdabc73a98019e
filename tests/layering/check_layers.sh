#!/bin/sh
# check_layers.sh: fails when production code includes a header of a higher layer.
#
#   tests/layering/check_layers.sh [-l LAYERS] [-a ALLOWED] [ROOT]
#
# ROOT     the source tree to check (default: this repository)
# LAYERS   the layer order, one folder per line, lowest first (default: cmake/layers.txt)
# ALLOWED  the upward includes allowed (default: allowed_includes.txt beside this script)
#
# A source file's layer is the longest layer folder holding it (stats/index/ before
# stats/); an #include "folder/..." names the layer of the included path the same way.
# Tests (*_test.cpp), fuzz targets (*_fuzz.cpp) and the bench/ and tests/ folders may
# use higher layers and are not read; headers shared by tests are read like the rest.
# Qt's headers (<QWidget>, <QtGui/QImage>) may be included under platform/ui/qt/ alone.
# The graph layer includes no estimator: a file under graph/ (its carve-out graph/spec
# too) that includes a header of equation/, model/, system/, var/, statespace/ or stats/
# (their low carve-outs stats/index, statespace/specline and model/equation_set aside)
# fails, whatever the allow list says: the estimators describe their graphs to it
# (graph/spec/graph_spec.h) instead.
# Prints one line per upward include, misplaced Qt include or estimator included by the
# graph layer, "file:line: ...", and exits 1 when there is
# one, when an allowed entry matches no include (the list only shrinks), or when a
# source file lies outside every layer folder.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root="$here/../.."
layers="$root/cmake/layers.txt"
allowed="$here/allowed_includes.txt"
while getopts l:a: option; do
    case "$option" in
    l) layers="$OPTARG" ;;
    a) allowed="$OPTARG" ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[ "$#" -gt 0 ] && root="$1"
for file in "$layers" "$allowed"; do
    if [ ! -r "$file" ]; then
        echo "check_layers: cannot read $file" >&2
        exit 2
    fi
done
root=$(cd "$root" && pwd)

cd "$root"
find . \( -path './build*' -o -path ./.git -o -path ./tests -o -path ./bench \) -prune -o \
    -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.inc' \) \
    ! -name '*_test.cpp' ! -name '*_fuzz.cpp' -print | sed 's|^\./||' | LC_ALL=C sort |
    awk -v layers="$layers" -v allowed="$allowed" '
# The lines of a list file without comments and surrounding blanks.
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
BEGIN {
    count = 0
    while ((getline line < layers) > 0) {
        line = clean(line)
        if (line != "")
            rank[line] = ++count
    }
    close(layers)
    if (count == 0) {
        print "check_layers: no layers in " layers > "/dev/stderr"
        exit 2
    }
    while ((getline line < allowed) > 0) {
        line = clean(line)
        if (line == "")
            continue
        split(line, field, /[ \t]+/)
        allow[field[1] SUBSEP field[2]] = 1
        used[field[1] SUBSEP field[2]] = 0
    }
    close(allowed)
    split("equation model system var statespace stats stats/category stats/unitroot", names, " ")
    for (i in names)
        estimator[names[i]] = 1
    failed = 0
    files = 0
}
{
    file = $0
    own = layerOf(file)
    if (own == "") {
        print "check_layers: " file ": not in any layer folder"
        failed = 1
        next
    }
    files++
    number = 0
    while ((getline line < file) > 0) {
        number++
        # Qt headers belong to the desktop backend alone.
        if (line ~ /^[ \t]*#[ \t]*include[ \t]*<Q[A-Za-z]*(\/[A-Za-z_.]*)?>/ &&
            index(file, "platform/ui/qt/") != 1) {
            header = line
            sub(/^[^<]*</, "", header)
            sub(/>.*/, "", header)
            print "check_layers: " file ":" number ": includes the Qt header <" header \
                  "> outside platform/ui/qt"
            failed = 1
            continue
        }
        if (line !~ /^[ \t]*#[ \t]*include[ \t]*"/)
            continue
        sub(/^[^"]*"/, "", line)
        sub(/".*/, "", line)
        target = layerOf(line)
        if (index(own, "graph") == 1 && (target in estimator)) {
            print "check_layers: " file ":" number ": the graph layer includes \"" line \
                  "\" of the estimator " target
            failed = 1
            continue
        }
        if (target == "" || rank[target] <= rank[own])
            continue
        if ((file SUBSEP line) in allow) {
            used[file SUBSEP line] = 1
            continue
        }
        print "check_layers: " file ":" number ": layer " own " includes \"" line \
              "\" of higher layer " target
        failed = 1
    }
    close(file)
}
END {
    if (count == 0)
        exit 2
    for (key in used)
        if (!used[key]) {
            split(key, field, SUBSEP)
            print "check_layers: allowed include not found: " field[1] " " field[2]
            failed = 1
        }
    if (files == 0) {
        print "check_layers: no source files under the layer folders"
        failed = 1
    }
    exit failed
}'
