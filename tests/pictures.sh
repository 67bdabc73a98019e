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
