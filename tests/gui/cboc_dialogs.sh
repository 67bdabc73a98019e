#!/bin/sh
# cboc_dialogs.sh: the CBOC dialogs on zolvin-gui (Qt's offscreen platform). CBOC with the user
# and password given and no series opens "Fetch from CBOC": the three checks, the series, start,
# end and output fields, the "CBOC Database" list of db.lst with CBDatabase selected, and the
# "ID - Password" and "CBOC Configure" buttons. Its "CBOC Configure" button, pressed through a
# scripted answer, opens "Configure CBOC options" over it: host name, FTP user, input and data
# paths, status file and polling delay from CBOC_FTP.INI (paths fixed there, so that the pictures
# do not show the working folder). "_GRABMODAL" pictures each and
# answers Cancel, which leaves CBOC_FTP.INI byte for byte and sends nothing. Each picture must
# match the committed reference, looked at when it was made (at most 0.5 % of its pixels
# differing by more than 48 in a channel); a mismatch keeps the picture and a difference image
# in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: cboc_dialogs.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin" "$work/temp"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
printf 'BASIC\nCANSIM\nCITIBASE\n' > "$work/temp/db.lst"
ini="$XDG_CONFIG_HOME/zolvin/CBOC_FTP.INI"
printf '[FTPConfig]\nHostName=data.example.org:2121\nFTPUserName=anonymous\nRemoteInputPath=/in\nRemoteOutputPath=/out\nStatusFile=/data/cboc/found.log\nOutputFile=/data/cboc/getdata.tsd\nPollingDelay=5\nNumberOfServers=1\nCBDatabase=CANSIM\n' \
    > "$ini"
cp "$ini" ini.before
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 ZOLVIN_TEMPPATH="$work/temp" "$gui" \
    -e 'create q 1990 2000' -e 'series gdp=1' -e 'series cpi=2' \
    -e '_grabmodal fetch.png Cancel' -e 'cboc(u=me,w=x)' \
    -e '_dialog FTPFETCHDLG 999' -e '_grabmodal config.png Cancel' -e 'cboc(u=me,w=x)' \
    -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s fetch.png ] && [ -s config.png ] || fail "the dialogs were not pictured: $(cat err)"
cmp -s ini.before "$ini" || fail "Cancel changed CBOC_FTP.INI: $(cat "$ini")"
compare_picture fetch.png "$here/cboc_dialogs_fetch.png" \
    config.png "$here/cboc_dialogs_config.png"
exit $status
