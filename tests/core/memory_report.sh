#!/bin/sh
# memory_report.sh: FREMEM prints the allocator's report; its numbers vary, so
# the labels are checked in order and the totals for consistency.
# Usage: memory_report.sh ZOLVIN
zolvin="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
# zolvin's private temporary folder (zolvin-<uid>) goes with the working folder.
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" TMPDIR="$work"
status=0

fail() {
    echo "FAIL: $1"
    status=1
}

# 1. The report reaches stdout and the run succeeds.
echo FREMEM | "$zolvin" > out 2> err || fail "FREMEM exited non-zero: $(cat err)"
[ ! -s err ] || fail "FREMEM wrote to stderr: $(cat err)"

# 2. The labels stand in the report's order.
expected="Total Address Space:
Address Space In Use:
Committed Memory:
Committed Mem In Use:
====================================================
Block Allocation
        Blocks    -  Allocated:
        AdSpace - Allocated:
====================================================
Allocation within
   String Allocation within
   Object Allocation within
   Allocator Overhead within
        Block Arrays :
===================================================="
pattern=$(printf '%s\n' "$expected" | sed 's/[][\.*^$]/\\&/g' | paste -sd'|')
grep -E "^($pattern)" out |
    awk '{ i = index($0, ":"); w = index($0, "within");
           if (w > 0) print substr($0, 1, w + 5); else if (i > 0) print substr($0, 1, i);
           else print }' > labels
printf '%s\n' "$expected" > want
diff want labels > /dev/null || { fail "labels differ:"; diff want labels; }

# 3. Address space in use never exceeds the total.
total=$(sed -n 's/^Total Address Space: \t*//p' out | tr -d '\t')
inuse=$(sed -n 's/^Address Space In Use: \t*//p' out | tr -d '\t')
[ -n "$total" ] && [ -n "$inuse" ] && [ "$inuse" -le "$total" ] ||
    fail "address space in use $inuse against total $total"

exit $status
