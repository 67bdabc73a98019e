#!/bin/sh
# run_program.sh: runs one end-to-end program, tests/<subsystem>/NAME.prg, and compares what
# zolvin writes with the expected files beside it (tests/README.md).
# Usage: run_program.sh ZOLVIN PROGRAM.prg
#
# Lines that start with '! are the runner's: zolvin never reads them, so the line numbers of
# its messages count the program's own lines. One of the form '! KEY: VALUE is a directive
# (a lower-case KEY: that is none of these fails the test, a misspelt directive being no note);
# any other is a note on the test (what it checks, where its figures come from):
#   '! args: WORDS        zolvin's arguments, quoted as in the shell
#   '! env: NAME=VALUE    set in zolvin's environment
#   '! file:              the program is written to NAME.prg in the working folder and named on
#                         the command line (zolvin's start-up program), not read on standard input
#   '! status: N          the exit status expected (0 when not given); "nonzero" for any but 0
#   '! stdout: any        standard output is not compared (likewise '! stderr: any)
#   '! creates: FILE...   files that must exist in the working folder after the process
#   '! fixture: PATH...   files (from the repository root) copied into the working folder first
#   '! mask: SED          a sed expression applied to standard output before the comparison
#   '! part: NAME         the lines after it are read by another zolvin process in the same
#                         folder, compared with NAME_PART.out and NAME_PART.err
#   '! label: WORD, '! timeout: SECONDS   read by CTest (tests/CMakeLists.txt)
# Directives before the first part line hold for every part; fixture and mask hold for the
# whole program wherever they stand. Standard output must equal NAME.out (NAME_PART.out), with
# an estimation header's date and time written DATE and TIME and the working folder WORK;
# standard error, its working folder written WORK as well, must equal NAME.err when there is
# one, else be empty. The first line of a NAME.out or NAME.err, "'! source: ...", says where it
# came from and is not compared.
zolvin="$1"
program="$2"
base="${program%.prg}"
name=$(basename "$base")
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/temp_base.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# zolvin's private temporary folder (zolvin-<uid>) goes with the scratch folder.
TMPDIR="$scratch"
export TMPDIR
mkdir "$scratch/run" "$scratch/plan"
run=$(cd "$scratch/run" && pwd -P)
plan="$scratch/plan"
status=0

fail() {
    echo "FAIL: $1"
    status=1
}

# A golden file without its header line, "'! source: ..." (where its figures come from).
golden() {
    sed "1{/^'! source: /d}" "$1"
}

# The plan: plan/global holds the directives that hold for every part, plan/N the directives
# of part N (its first line its name, "-" for none) and plan/N.prg its lines.
awk -v plan="$plan" -v q="'" '
    BEGIN {
        part = 0; seen = 0; printf "" > (plan "/0.prg")
        split("args env file status stdout stderr creates fixture mask part label timeout", keys, " ")
        for (k in keys) known[keys[k] ":"] = 1
    }
    substr($0, 1, 2) == q "!" {
        split(substr($0, 3), words, " ")
        if (!(words[1] in known)) {
            if (words[1] ~ /^[a-z]+:$/) print words[1] > (plan "/unknown")
            next
        }
        key = substr(words[1], 1, length(words[1]) - 1)
        value = substr($0, 3)
        sub(/^[ ]*/, "", value)
        sub(/^[^:]*:[ ]*/, "", value)
        line = key (value == "" ? "" : " " value)
        if (key == "part") {
            if (seen) part++
            seen = 1
            print value > (plan "/" part)
            printf "" > (plan "/" part ".prg")
        } else if (key == "fixture" || key == "mask" || !seen) {
            print line > (plan "/global")
        } else {
            print line > (plan "/" part)
        }
        next
    }
    { print > (plan "/" part ".prg") }
    END { if (!seen) print "-" > (plan "/0") }
' "$program"
touch "$plan/global"
if [ -f "$plan/unknown" ]; then
    echo "FAIL: $name: no such directive: $(tr '\n' ' ' < "$plan/unknown")"
    exit 1
fi

# directive FILE KEY: the values of KEY's lines in FILE, one a line.
directive() {
    sed -n "s/^$2 //p; s/^$2\$//p" "$1"
}

for fixture in $(directive "$plan/global" fixture); do
    cp "$root/$fixture" "$run/" || fail "no fixture $fixture"
done
masks="$scratch/masks.sed"
{
    printf '%s\n' 's|^\( *\)Date: [0-9/]*   Time: [0-9:]*$|\1Date: DATE   Time: TIME|' \
        "s|$run|WORK|g"
    directive "$plan/global" mask
} > "$masks"

part=0
while [ -f "$plan/$part" ]; do
    part_name=$(head -n 1 "$plan/$part")
    directives="$scratch/directives"
    { cat "$plan/global"; tail -n +2 "$plan/$part"; } > "$directives"
    if [ "$part_name" = "-" ]; then
        label="$name"
        expected="$base"
    else
        label="$name part $part_name"
        expected="${base}_$part_name"
    fi
    arguments=$(directive "$directives" args | tr '\n' ' ')
    environment=$(directive "$directives" env | tr '\n' ' ')
    expected_rc=$(directive "$directives" status | tail -n 1)
    [ -n "$expected_rc" ] || expected_rc=0
    input="$plan/$part.prg"
    road=""
    if grep -q '^file$' "$directives"; then
        cp "$plan/$part.prg" "$run/$name.prg"
        input=/dev/null
        road="$name.prg"
    fi
    (
        cd "$run" || exit 1
        eval "exec env HOME=\"\$run\" XDG_CONFIG_HOME=\"\$run/config\" \
            XDG_STATE_HOME=\"\$run/state\" $environment \"\$zolvin\" $arguments $road"
    ) < "$input" > "$scratch/stdout" 2> "$scratch/stderr"
    rc=$?
    sed -f "$masks" "$scratch/stdout" > "$scratch/shown"
    # A message naming a file of the working folder names it as WORK there too.
    sed "s|$run|WORK|g" "$scratch/stderr" > "$scratch/errors"

    if ! grep -q '^stdout any$' "$directives"; then
        if [ ! -f "$expected.out" ]; then
            fail "$label: no $(basename "$expected").out"
        elif ! golden "$expected.out" | diff -u - "$scratch/shown"; then
            fail "$label: standard output differs"
        fi
    fi
    if grep -q '^stderr any$' "$directives"; then
        :
    elif [ -f "$expected.err" ]; then
        golden "$expected.err" | diff -u - "$scratch/errors" || fail "$label: standard error differs"
    elif [ -s "$scratch/stderr" ]; then
        fail "$label: standard error: $(cat "$scratch/stderr")"
    fi
    if [ "$expected_rc" = nonzero ]; then
        [ "$rc" -ne 0 ] || fail "$label: exit status 0, expected another"
    elif [ "$rc" != "$expected_rc" ]; then
        fail "$label: exit status $rc, expected $expected_rc"
        cat "$scratch/stderr"
    fi
    for file in $(directive "$directives" creates); do
        [ -e "$run/$file" ] || fail "$label: no $file in the working folder: $(ls "$run")"
    done
    part=$((part + 1))
done
exit $status
