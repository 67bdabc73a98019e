#!/bin/sh
# check_layers_self_test.sh: runs check_layers.sh on the small trees in fixtures/
# and checks its exit status and the lines it prints.
set -u

here=$(cd "$(dirname "$0")" && pwd)
fixtures="$here/fixtures"
failures=0

# expect STATUS ALLOWED TREE [LINE...]: the check of the folder TREE with the allow
# list fixtures/ALLOWED exits STATUS and prints each LINE.
expect() {
    status=$1 allowed=$2 tree=$3
    shift 3
    case "$allowed" in
    /*) list="$allowed" ;;
    *) list="$fixtures/$allowed" ;;
    esac
    output=$("$here/check_layers.sh" -a "$list" "$tree" 2>&1)
    actual=$?
    if [ "$actual" -ne "$status" ]; then
        echo "FAIL $tree with $allowed: exit status $actual, expected $status"
        echo "$output"
        failures=$((failures + 1))
    fi
    for line in "$@"; do
        if ! printf '%s\n' "$output" | grep -qxF "$line"; then
            echo "FAIL $tree with $allowed: missing line: $line"
            echo "$output"
            failures=$((failures + 1))
        fi
    done
}

# Includes of the own and lower layers, a test, a benchmark and a comment pass.
expect 0 empty_allow.txt "$fixtures/clean"
# An include of a higher layer fails with its place and both layers; the
# sub-folder stats/index lies beneath the rest of stats.
expect 1 empty_allow.txt "$fixtures/upward" \
    'check_layers: numeric/matrix/matrix.cpp:3: layer numeric includes "command/dispatcher.h" of higher layer command' \
    'check_layers: stats/index/index.cpp:2: layer stats/index includes "stats/category.h" of higher layer stats'
# Listed exceptions pass; an exception that matches no include fails.
expect 0 allow_upward.txt "$fixtures/upward"
expect 1 allow_stale.txt "$fixtures/clean" \
    'check_layers: allowed include not found: numeric/misc/sort.cpp command/dispatcher.h'
# Qt headers pass in the desktop backend's folder and fail anywhere else.
expect 1 empty_allow.txt "$fixtures/qt" \
    'check_layers: shell/desktop.cpp:2: includes the Qt header <QWidget> outside platform/ui/qt'
# A source folder that is no layer fails rather than going unchecked.
expect 1 empty_allow.txt "$fixtures/stray" \
    'check_layers: extras/helper.h: not in any layer folder'
# A tree without sources (a wrong root) fails.
empty=$(mktemp -d)
expect 1 empty_allow.txt "$empty" 'check_layers: no source files under the layer folders'
rmdir "$empty"

# The graph layer includes no estimator, though the estimators lie beneath it and an allow
# list names the include; the low carve-outs of the estimators' folders and the lower layers
# pass, and tests of the graph layer may use estimators.
tree=$(mktemp -d)
mkdir -p "$tree/graph/spec" "$tree/stats/index" "$tree/equation" "$tree/core"
printf '#include "core/text.h"\n#include "stats/index/index.h"\n' > "$tree/graph/axes.cpp"
printf '#include "equation/equation_object.h"\n' > "$tree/graph/graph_test.cpp"
printf '#pragma once\n' > "$tree/core/text.h"
printf '#pragma once\n' > "$tree/stats/index/index.h"
printf '#pragma once\n' > "$tree/equation/equation_object.h"
expect 0 empty_allow.txt "$tree"
printf '// Residual graphs.\n#include "equation/equation_object.h"\n' > "$tree/graph/resid.cpp"
printf '#include "stats/unitroot/bandwidth.h"\n' > "$tree/graph/spec/spec.h"
allow=$(mktemp)
printf 'graph/resid.cpp equation/equation_object.h\n' > "$allow"
for list in "$fixtures/empty_allow.txt" "$allow"; do
    expect 1 "$list" "$tree" \
        'check_layers: graph/resid.cpp:2: the graph layer includes "equation/equation_object.h" of the estimator equation' \
        'check_layers: graph/spec/spec.h:1: the graph layer includes "stats/unitroot/bandwidth.h" of the estimator stats/unitroot'
done
rm -rf "$tree" "$allow"

# An internal header serves its own folder and the folder's sub-folders of the same layer; a
# test of another folder or layer that includes one fails.
tree=$(mktemp -d)
mkdir -p "$tree/expr/symbolic" "$tree/expr/arrays" "$tree/equation"
printf '#pragma once\n' > "$tree/expr/kernels_internal.h"
printf '#include "expr/kernels_internal.h"\n' > "$tree/expr/compiler.cpp"
printf '#include "kernels_internal.h"\n' > "$tree/expr/tokens.cpp"
printf '#include "expr/kernels_internal.h"\n' > "$tree/expr/symbolic/simplify.cpp"
layers="$tree/layers.txt"
printf 'expr\nexpr/arrays\nequation\n' > "$layers"
output=$("$here/check_internal_headers.sh" -l "$layers" "$tree" 2>&1) ||
    { echo "FAIL internal headers of the own folder: $output"; failures=$((failures + 1)); }
printf '#include "expr/kernels_internal.h"\n' > "$tree/expr/arrays/array_test.cpp"
printf '// A test.\n#include "expr/kernels_internal.h"\n' > "$tree/equation/engine_test.cpp"
output=$("$here/check_internal_headers.sh" -l "$layers" "$tree" 2>&1)
[ $? -eq 1 ] || { echo "FAIL internal headers of other folders pass"; failures=$((failures + 1)); }
for line in \
    'check_internal_headers: equation/engine_test.cpp:2: includes "expr/kernels_internal.h", internal to expr/' \
    'check_internal_headers: expr/arrays/array_test.cpp:1: includes "expr/kernels_internal.h", internal to expr/'; do
    printf '%s\n' "$output" | grep -qxF "$line" ||
        { echo "FAIL internal headers: missing line: $line"; echo "$output"; failures=$((failures + 1)); }
done
rm -rf "$tree"

[ "$failures" -eq 0 ] || exit 1
echo "check_layers self-test passed"
