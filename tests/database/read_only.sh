#!/bin/sh
# read_only.sh: databases this process may not write. The superuser ignores file permissions,
# so the readers here run under user ids of their own (setpriv) when the test runs as root,
# and the test is skipped for parts it cannot stage otherwise.
# 1. A read-only folder: DBOPEN, FETCH and the list work, no companion file is made, and
#    STORE fails saying the database is read-only; the same through a link to the folder.
# 2. A shared folder (sticky, writable by all) with a database file its owner alone may write:
#    another user's FETCH leaves no -wal or -shm behind, and the owner's STORE then succeeds.
# Usage: read_only.sh ZOLVIN
# ctest timeout: 300
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: staging two users needs the superuser"
    exit 0
fi
chmod 755 "$work"
# Runs zolvin as the user id $1 with its own home; the other arguments go to zolvin.
as_user() {
    user=$1
    shift
    mkdir -p "$work/home$user"
    chown "$user:$user" "$work/home$user"
    HOME="$work/home$user" XDG_CONFIG_HOME="$work/home$user/config" \
        XDG_STATE_HOME="$work/home$user/state" \
        setpriv --reuid="$user" --regid="$user" --clear-groups "$zolvin" "$@"
}
owner=4001
reader=4002

# 1. The owner makes ro/macro.zdb with X = 1 ... 4; the folder then becomes read-only.
mkdir ro
chown "$owner:$owner" ro
as_user "$owner" -e 'create u 4' -e 'genr x = @trend + 1' -e 'dbcreate ro/macro.zdb' \
    -e 'store(d=ro/macro.zdb) x' -e 'close macro' > make.out 2>&1 || fail "making: $(cat make.out)"
chmod 555 ro
as_user "$reader" -e 'create u 4' -e 'dbopen ro/macro.zdb' -e 'fetch(d=ro/macro.zdb) x' \
    -e 'scalar s = @sum(x)' -e 'show s' > read.out 2>&1 || fail "reading: $(cat read.out)"
grep -qx 'Scalar S = 10' read.out || fail "fetched values: $(cat read.out)"
[ "$(ls ro)" = "macro.zdb" ] || fail "files beside the database: $(ls ro)"
as_user "$reader" -e 'create u 4' -e 'genr y = 1' -e 'store(d=ro/macro.zdb) y' \
    > write.out 2> write.err && fail "a store into the read-only folder succeeded"
# The message is folded at the line width, where the folder's random name puts it: read it whole.
tr -d '\n' < write.err | grep -q 'ro/macro.zdb is read-only' || fail "store's message: $(cat write.err)"
ln -s ro linked
as_user "$reader" -e 'create u 4' -e 'fetch(d=linked/macro.zdb) x' -e 'scalar s = @sum(x)' \
    -e 'show s' > linked.out 2>&1 || fail "reading through the link: $(cat linked.out)"
grep -qx 'Scalar S = 10' linked.out || fail "fetched through the link: $(cat linked.out)"
[ "$(ls ro)" = "macro.zdb" ] || fail "files beside the database: $(ls ro)"
as_user "$reader" -e 'create u 4' -e 'genr y = 1' -e 'store(d=linked/macro.zdb) y' \
    > write.out 2> write.err && fail "a store through the link succeeded"
tr -d '\n' < write.err | grep -q 'linked/macro.zdb is read-only' || fail "store's message: $(cat write.err)"

# 2. The owner's database in a folder everybody may write; the file is the owner's alone.
mkdir shared
chmod 1777 shared
as_user "$owner" -e 'create u 4' -e 'genr x = @trend + 1' -e 'dbcreate shared/macro.zdb' \
    -e 'store(d=shared/macro.zdb) x' > make2.out 2>&1 || fail "making: $(cat make2.out)"
[ "$(stat -c %a shared/macro.zdb)" = "644" ] || fail "mode $(stat -c %a shared/macro.zdb)"
as_user "$reader" -e 'create u 4' -e 'fetch(d=shared/macro.zdb) x' -e 'scalar s = @sum(x)' \
    -e 'show s' > read2.out 2>&1 || fail "reading: $(cat read2.out)"
grep -qx 'Scalar S = 10' read2.out || fail "fetched values: $(cat read2.out)"
[ "$(ls shared)" = "macro.zdb" ] || fail "the reader left: $(ls -l shared)"
as_user "$owner" -e 'create u 4' -e 'genr y = 2' -e 'store(d=shared/macro.zdb) y' \
    > write2.out 2>&1 || fail "the owner's store after the reader: $(cat write2.out)"
as_user "$reader" -e 'create u 4' -e 'fetch(d=shared/macro.zdb) y' -e 'scalar s = @sum(y)' \
    -e 'show s' > read3.out 2>&1 || fail "reading Y: $(cat read3.out)"
grep -qx 'Scalar S = 8' read3.out || fail "Y's values: $(cat read3.out)"

exit $status
