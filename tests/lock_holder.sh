# lock_holder.sh: sourced by the database lock tests (database/) before sandbox.sh. `hold_write_lock FILE` has
# the sqlite3 shell take FILE's write lock (BEGIN IMMEDIATE) and keep it, and returns once the
# shell says the lock is held (its answer to a SELECT after the BEGIN), failing the test if it
# never does. The shell reads its statements from a pipe on descriptor 3, kept open until the
# test writes "COMMIT;" to it and closes it; $holder is the shell's process.
hold_write_lock() {
    mkfifo hold
    sqlite3 "$1" < hold > held.out 2>&1 &
    holder=$!
    exec 3> hold
    echo "BEGIN IMMEDIATE; SELECT 'held';" >&3
    tries=0
    while ! grep -qx held held.out && [ "$tries" -lt 1000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    [ "$(cat held.out)" = held ] || fail "the sqlite3 shell did not take the lock: $(cat held.out)"
}
