# temp_base.sh: sourced by the scripts that make the end-to-end tests' working folders
# (sandbox.sh, run_program.sh, tmux_session.sh) before their mktemp. Messages that name a file
# break a run of more than about 41 characters without a blank onto a second line, so the
# expected outputs hold for working folders as short as /dev/shm/tmp.XXXXXXXXXX/run and no
# longer. A TMPDIR longer than /dev/shm is therefore not used: the folders go under /tmp then.
# The unit tests' scratch folders follow the same rule (platform/testing/scratch_folder.h).
if [ "${#TMPDIR}" -gt 8 ]; then
    TMPDIR=/tmp
    export TMPDIR
fi
