#!/bin/sh
# check_table.sh: the committed table file is the one its README names: 795,368 bytes whose
# SHA-256 is the one on the README's "SHA-256" line. Usage: check_table.sh FOLDER
folder="$1"
expected=$(awk '$1 == "SHA-256" && $3 == "urctab.bin" { print $2 }' "$folder/README.md")
[ -n "$expected" ] || { echo "FAIL: no SHA-256 line for urctab.bin in README.md"; exit 1; }
size=$(wc -c < "$folder/urctab.bin")
[ "$size" -eq 795368 ] || { echo "FAIL: urctab.bin has $size bytes, not 795368"; exit 1; }
actual=$(sha256sum "$folder/urctab.bin" | awk '{ print $1 }')
[ "$actual" = "$expected" ] || { echo "FAIL: urctab.bin's SHA-256 is $actual, not $expected"; exit 1; }
