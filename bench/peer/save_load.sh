#!/bin/sh
# save_load.sh: the disk's own floor for the SAVE of workfile_io_bench.cpp: dd writes the
# same number of bytes as the 20 series of 1,000,000 observations hold (160,000,000) and
# forces them to disk before it ends (conv=fsync), as a durable save must; then reads them
# back from the system's cache, the floor of a LOAD. Wall times of each run, and their
# median. Run by hand on the machine of the benchmark, in a folder on the same disk:
#     sh bench/peer/save_load.sh [folder] [runs] [bytes] [cold]
# bytes: 800000000 for the 100 series of BM_SaveHundredSeries; cold: the system's cache
# dropped before each read (as root), the floor of a LOAD from the disk.
set -eu
folder="${1:-${TMPDIR:-/tmp}}"
runs="${2:-7}"
bytes="${3:-160000000}"
cold="${4:-}"
file="$folder/save_load_peer.$$.bin"
trap 'rm -f "$file"' EXIT INT TERM

# Seconds, with nanoseconds, of the wall clock.
now() {
    date +%s.%N
}

# The median of the numbers on standard input.
median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

block=2000000
count=$((bytes / block))
writes=""
reads=""
run=0
while [ "$run" -lt "$runs" ]; do
    rm -f "$file"
    start=$(now)
    dd if=/dev/zero of="$file" bs="$block" count="$count" conv=fsync status=none
    end=$(now)
    writes="$writes $(echo "$end - $start" | bc)"
    if [ -n "$cold" ]; then
        sync
        echo 3 > /proc/sys/vm/drop_caches
    fi
    start=$(now)
    dd if="$file" of=/dev/null bs="$block" status=none
    end=$(now)
    reads="$reads $(echo "$end - $start" | bc)"
    run=$((run + 1))
done
echo "dd conv=fsync of $bytes bytes, s:$writes"
echo "  median $(printf '%s\n' $writes | median) s"
if [ -n "$cold" ]; then
    echo "dd read of the same bytes from the disk, s:$reads"
else
    echo "dd read of the same bytes from the cache, s:$reads"
fi
echo "  median $(printf '%s\n' $reads | median) s"
