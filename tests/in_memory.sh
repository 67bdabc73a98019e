#!/bin/sh
# in_memory.sh: runs a command with its temporary files in memory: TMPDIR is /dev/shm, a
# memory-backed file system. The test command runs its CTest stages so (the Makefile's
# `make test`).
#
#   tests/in_memory.sh COMMAND [ARGUMENT...]
#
# Every test makes its working folder under TMPDIR and removes it when it ends (the scripts'
# sandbox.sh and run_program.sh through mktemp, the unit tests through the scratch folder and
# std::filesystem::temp_directory_path). The database tests sync their files to the disk
# after every store (SQLite's synchronous=FULL, the renames of the maintenance commands): on
# a disk each sync waits for the device, the longer while the machine compiles. In memory a
# sync returns at once; what the tests check (the records after a kill, the locks between
# processes, the files left) is the same, since a killed process leaves its written pages to
# the system in either place.
#
# TMPDIR is /dev/shm itself, not a folder below it: messages that name a working folder are
# wrapped at the line width, and the expected outputs hold working folders no longer than
# /dev/shm/tmp.XXXXXXXXXX/run; the tests make theirs under /tmp when TMPDIR is longer than
# /dev/shm (tests/temp_base.sh), on the disk.
#
# Without a writable /dev/shm, or with less than IN_MEMORY_MIN_MB megabytes free there
# (default 1024), the command runs with TMPDIR as it is.
set -u
base=/dev/shm
need=${IN_MEMORY_MIN_MB:-1024}
free=$(df -Pm "$base" 2> /dev/null | awk 'NR == 2 { print $4 }')
if [ -d "$base" ] && [ -w "$base" ] && [ -n "$free" ] && [ "$free" -ge "$need" ]; then
    TMPDIR="$base"
    export TMPDIR
fi
exec "$@"
