# sandbox.sh: sourced by the end-to-end scripts. Makes a private working folder (removed on
# exit) with its own home, settings and state, enters it, and gives the scripts `fail`,
# which reports a failed check and marks the run failed (status 1), `golden`, `run_part` and
# `need_pdf_tools`.
. "$(cd "$(dirname "$0")/.." && pwd)/temp_base.sh"
work=$(mktemp -d)
# A second folder, beside the working folder, for what the programs keep outside it and would
# otherwise leave under the temporary folder: Qt's runtime folder (runtime-<user>) and zolvin's
# private temporary folder (zolvin-<uid>, the seasonal engines' files).
runtime=$(mktemp -d)
trap 'rm -rf "$work" "$runtime"' EXIT
cd "$work" || exit 1
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
export XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime"
status=0

fail() {
    echo "FAIL: $1"
    status=1
}

# Writes a golden file (an expected output) without its header line, the "'! source: ..." that
# says where it came from (tests/README.md). Usage: golden FILE
golden() {
    sed "1{/^'! source: /d}" "$1"
}

# Runs one zolvin process of a script made of parts: $zolvin reads $here/PREFIX_NAME.cmds on
# standard input; it must exit with status 0, print exactly $here/PREFIX_NAME.out and write
# to standard error exactly $here/PREFIX_NAME.err (the status texts its commands leave) when
# there is one, else nothing. Usage: run_part PREFIX NAME
run_part() {
    "$zolvin" < "$here/$1_$2.cmds" > "$2.stdout" 2> "$2.stderr"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$2: exit status $rc"
    golden "$here/$1_$2.out" | diff -u - "$2.stdout" || fail "$2: standard output differs"
    if [ -f "$here/$1_$2.err" ]; then
        golden "$here/$1_$2.err" | diff -u - "$2.stderr" || fail "$2: standard error differs"
    else
        [ ! -s "$2.stderr" ] || fail "$2: standard error: $(cat "$2.stderr")"
    fi
}

# Skips the script (status 77) when poppler-utils' pdftotext and pdfinfo, which read the printed
# files back, are not installed. Usage: need_pdf_tools
need_pdf_tools() {
    command -v pdftotext > /dev/null && command -v pdfinfo > /dev/null || {
        echo "SKIP: pdftotext and pdfinfo (poppler-utils) are not installed"
        exit 77
    }
}
