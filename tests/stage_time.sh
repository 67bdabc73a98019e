#!/bin/sh
# stage_time.sh: times the stages of the test command (the Makefile's `make test`).
#
#   tests/stage_time.sh FILE STAGE COMMAND [ARGUMENT...]
#       runs COMMAND and adds its seconds to STAGE's line in FILE; when it fails, prints the
#       stages' times so far and exits with its status
#   tests/stage_time.sh FILE
#       prints each stage's time in FILE, in the order the stages began, and the total
#
# A stage may be timed in several commands (configure, then build): its times add up.
set -u
file="$1"
shift

report() {
    echo "== time by stage"
    awk -F '\t' '
        !($1 in seconds) { order[++stages] = $1 }
        { seconds[$1] += $2; total += $2 }
        END {
            for (i = 1; i <= stages; i++)
                printf "   %-16s %6d s  %5.1f min\n", order[i], seconds[order[i]], seconds[order[i]] / 60
            printf "   %-16s %6d s  %5.1f min\n", "total", total, total / 60
        }' "$file"
}

if [ "$#" -eq 0 ]; then
    report
    exit 0
fi
stage="$1"
shift
start=$(date +%s)
"$@"
rc=$?
printf '%s\t%s\n' "$stage" "$(($(date +%s) - start))" >> "$file"
if [ "$rc" -ne 0 ]; then
    report
    echo "== stage \"$stage\" failed (exit status $rc)"
fi
exit $rc
