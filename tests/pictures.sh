# pictures.sh: sourced by the desktop tests (gui/) after sandbox.sh, with $gui (zolvin-gui's path) and
# $keep (the folder for pictures that differ) set. `compare_picture PICTURE REFERENCE` compares
# a picture of the working folder with a committed reference: at most 0.5 % of the pixels may
# differ by more than 48 in a channel (zolvin-gui's "_comparepicture" gives the share); a larger
# share fails the test and keeps the picture and its difference image in $keep.
compare_picture() {
    share=$(QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
        -e "_comparepicture $1 $2" -e exit 2> /dev/null | tail -n 1)
    if ! awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }'; then
        fail "$1 differs from $2 in a share of $share of its pixels"
        mkdir -p "$keep" && cp "$1" "$keep/" && cp "$1_difference.png" "$keep/" 2> /dev/null
        echo "kept in $keep"
    fi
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
