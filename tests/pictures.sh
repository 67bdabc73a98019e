# pictures.sh: sourced by the desktop tests (gui/) after sandbox.sh, with $gui (zolvin-gui's path) and
# $keep (the folder for pictures that differ) set. `compare_picture PICTURE REFERENCE [PICTURE
# REFERENCE...]` compares pictures of the working folder with committed references: at most
# 0.5 % of a picture's pixels may differ by more than 48 in a channel (zolvin-gui's
# "_comparepicture" gives the share); a larger share fails the test and keeps the picture and
# its difference image in $keep. The pairs are compared in one zolvin-gui run (a start of the
# checking build costs about half a second of processor time), which prints the shares one a
# line in their order; when a pair gives none (a picture missing or unreadable), each pair is
# compared again in a run of its own, so that every share stays its own pair's.
compare_picture() {
    picture_pairs=$(($# / 2))
    picture_found=$(picture_shares "$@")
    if [ "$(printf '%s\n' "$picture_found" | grep -c .)" -ne "$picture_pairs" ]; then
        picture_found=$(while [ $# -ge 2 ]; do
            picture_share=$(picture_shares "$1" "$2")
            echo "${picture_share:-none}"
            shift 2
        done)
    fi
    for picture_share in $picture_found; do
        if ! awk -v s="$picture_share" 'BEGIN { exit !(s ~ /^[0-9]/ && s + 0 <= 0.005) }'; then
            fail "$1 differs from $2 in a share of $picture_share of its pixels"
            mkdir -p "$keep" && cp "$1" "$keep/" && cp "$1_difference.png" "$keep/" 2> /dev/null
            echo "kept in $keep"
        fi
        shift 2
    done
}

# picture_shares PICTURE REFERENCE...: the shares "_comparepicture" prints for the pairs, one a
# line, in one zolvin-gui run.
picture_shares() {
    picture_left=$#
    while [ "$picture_left" -ge 2 ]; do
        set -- "$@" -e "_comparepicture $1 $2"
        shift 2
        picture_left=$((picture_left - 2))
    done
    [ "$picture_left" -eq 0 ] || shift
    QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" "$@" -e exit 2> /dev/null |
        grep -x '[0-9][0-9]*\.[0-9]*'
}

# `enter_shown_folder` is for pictures that show the program's folder or a database's path (the
# status bar, a database window's caption, a path in a dialog): the private working folder's
# name differs from run to run, and /proc/self/cwd, which reads the same, cannot lead to a
# database, whose files are opened through no symbolic link. It enters $shown,
# /tmp/zolvin-pictures, and makes it HOME (the programs' folder when the settings name none);
# one run holds it at a time (a lock on /tmp/zolvin-pictures.lock, waited for up to 40
# seconds, which runs of every build and user share), and it is emptied first and removed on
# exit. The settings stay in $work.
enter_shown_folder() {
    shown=/tmp/zolvin-pictures
    # Made readable by all, and opened for reading alone: a lock needs no more.
    [ -e "$shown.lock" ] || (umask 0 && : > "$shown.lock")
    exec 9< "$shown.lock" || { echo "FAIL: cannot open $shown.lock"; exit 1; }
    flock -w 40 9 || { echo "FAIL: $shown stayed held by another run"; exit 1; }
    rm -rf "$shown"
    mkdir "$shown" || { echo "FAIL: cannot make $shown"; exit 1; }
    trap 'rm -rf "$work" "$runtime" "$shown"' EXIT
    cd "$shown" || exit 1
    HOME="$shown"
}
