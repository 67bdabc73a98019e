#!/bin/sh
# linkage.sh: the terminal program loads no Qt library, the desktop program loads Qt's widgets.
# Group: gui. Usage: linkage.sh ZOLVIN ZOLVIN_GUI
# ctest arguments: zolvin zolvin-gui
# ctest label: gui
# ctest timeout: 60
status=0
if ldd "$1" | grep -q 'libQt'; then
    echo "FAIL: $1 loads Qt: $(ldd "$1" | grep libQt)"
    status=1
fi
if ! ldd "$2" | grep -q 'libQt6Widgets'; then
    echo "FAIL: $2 does not load libQt6Widgets"
    status=1
fi
exit $status
