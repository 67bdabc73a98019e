#!/bin/sh
# terminal_tmux.sh: zolvin at a real terminal, driven through tmux: a typed line, its
# recall with the up arrow, Ctrl-C at the prompt, Ctrl-C during a long command, the
# question of EXPAND answered by its button, the history kept after EXIT, SIGTERM or SIGHUP
# while a prompt waits, the prompts of a bare NEW and SHOW, which say how to cancel
# them, and the file dialog of SAVE and OPEN (its filters listed, one line read).
# Skipped (status 77) without tmux. Usage: terminal_tmux.sh ZOLVIN
# ctest skip: 77
# ctest timeout: 120
# ctest label: slow
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/tmux_session.sh"

# The visible screen only (tmux_session.sh's screen is the whole scrollback); wait_for and
# fail read it.
screen() { tmux_ capture-pane -p -t "$session"; }

# Waits (up to 10 s) until the last line on the screen that is not empty matches the pattern.
wait_last() {
    tries=0
    while [ $tries -lt 100 ]; do
        screen | grep -v '^$' | tail -n 1 | grep -Eq "$1" && return 0
        sleep 0.1
        tries=$((tries + 1))
    done
    return 1
}

# How many screen lines match the pattern exactly.
count_lines() { screen | grep -Ec "$1"; }

# Starts zolvin in a new tmux session (the name in $session); its process id goes to
# $work/$session.pid, and its exit status shows as "ZOLVIN-ENDED status" when it ends.
start_zolvin() {
    tmux_ new-session -d -s "$session" -x 100 -y 30 \
        "sh -c 'echo \$\$ > $work/$session.pid; exec env HOME=$work \
         XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state ZOLVIN_TEST_COMMANDS=1 \
         $zolvin'; echo ZOLVIN-ENDED \$?; sleep 30"
    wait_for '^>' || fail "no prompt"
}

# A workfile of three observations for OPEN's dialog to load.
env HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
    "$zolvin" -e 'create u 3' -e "save $work/three.zf1" > /dev/null || fail "no workfile to open"

start_zolvin

# 1. A typed line runs and shows its status text.
tmux_ send-keys -t "$session" 'statusline hello tmux' Enter
wait_for '^hello tmux$' || fail "typed line did not run"

# 2. The up arrow recalls it; Enter runs it again.
tmux_ send-keys -t "$session" Up
wait_for '^> statusline hello tmux$' || fail "up arrow did not recall the line"
[ "$(count_lines '^> statusline hello tmux$')" -eq 2 ] || fail "recalled line not shown at the prompt"
tmux_ send-keys -t "$session" Enter
tries=0
while [ "$(count_lines '^hello tmux$')" -lt 2 ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
[ "$(count_lines '^hello tmux$')" -eq 2 ] || fail "recalled line did not run"

# 3. Ctrl-C at the prompt throws the typed text away.
tmux_ send-keys -t "$session" 'partial words'
wait_for '^> partial words$' || fail "typing not shown"
tmux_ send-keys -t "$session" C-c
# The break is handled when it arrives: wait for the fresh, empty prompt.
tries=0
until [ "$(screen | grep -v '^$' | tail -n 1)" = ">" ] || [ $tries -ge 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
[ "$(screen | grep -v '^$' | tail -n 1)" = ">" ] || fail "no fresh prompt after Ctrl-C"
tmux_ send-keys -t "$session" 'statusline after break' Enter
wait_for '^after break$' || fail "line after Ctrl-C at the prompt did not run"
screen | grep -qi 'illegal command' && fail "the cleared text ran"

# 4. Ctrl-C during a long command stops it with "User Break" (after the echoed ^C).
#    The command may take a moment to start: Ctrl-C is sent again until the
#    message shows (an extra one at the prompt only clears an empty line).
tmux_ send-keys -t "$session" '_spin 30' Enter
tries=0
until screen | grep -Eq 'User Break$' || [ $tries -ge 20 ]; do
    sleep 0.3
    tmux_ send-keys -t "$session" C-c
    sleep 0.2
    tries=$((tries + 1))
done
wait_for 'User Break$' || fail "no User Break after Ctrl-C during a command"
[ "$(count_lines 'User Break$')" -eq 1 ] || fail "User Break shown more than once"
tmux_ send-keys -t "$session" 'statusline still alive' Enter
wait_for '^still alive$' || fail "the prompt did not come back after the break"

# 5. A command's prompt says the form it wants; EXIT or an empty line at it
#    cancels the command without a message, and the workfile stays as it was;
#    a question is answered by its button's letter.
tmux_ send-keys -t "$session" 'create a 1990 2000' Enter
wait_for '^ Range:  1990 2000$' || fail "CREATE did not run"
# EXPAND to a range that cuts the workfile asks first; "n" leaves the range as it was.
tmux_ send-keys -t "$session" 'expand 1995 1999' Enter
wait_for '^1995 to 1999 excludes part of the current workfile range\. Data will be truncated\.$' ||
    fail "EXPAND did not warn before truncating"
wait_for '^Continue\?$' || fail "EXPAND did not ask to continue"
tmux_ send-keys -t "$session" 'n' Enter
tmux_ send-keys -t "$session" 'statusline after question' Enter
wait_for '^after question$' || fail "the command window did not come back after the question"
screen | grep -q 'Range:  1995 1999' && fail "EXPAND changed the range after No"
tmux_ send-keys -t "$session" 'range' Enter
wait_for '^Range \(start end; an empty line cancels\)\? ?$' || fail "no RANGE prompt with its form"
# An answer over the form's 60 characters is refused and asked again, not cut.
tmux_ send-keys -t "$session" "1990 $(printf '%065d' 0)" Enter
wait_for '^at most 60 characters, not 70$' || fail "a too long answer was not refused"
tmux_ send-keys -t "$session" 'exit' Enter
# SAVE of the untitled workfile asks through the file dialog: its title and
# filters, then one line; an empty line cancels.
tmux_ send-keys -t "$session" 'save' Enter
wait_for '^SaveAs$' || fail "no SAVE dialog with its title"
wait_for '^  3\. Old Mac Workfile\(\*\.\*\)$' || fail "the SAVE dialog did not list its filters"
wait_for '^File name \(an empty line cancels\)\? ?$' || fail "no SAVE prompt with its form"
tmux_ send-keys -t "$session" Enter
tmux_ send-keys -t "$session" 'statusline after prompts' Enter
wait_for '^after prompts$' || fail "the command window did not come back after the prompts"
screen | grep -q 'ZOLVIN-ENDED' && fail "EXIT at a prompt ended the program"
[ "$(count_lines '^ Range:  1990 2000$')" -eq 1 ] || fail "the range changed"
# OPEN without a name: "Open" and the six entries; an empty line opens nothing,
# a typed path loads that workfile.
tmux_ send-keys -t "$session" 'open' Enter
wait_for '^Open$' || fail "no OPEN dialog with its title"
for entry in '1\. Workfile\(\*\.zf1\)' '2\. Database\(\*\.zdb\)' '3\. Old DOS Workfile\(\*\.wf\)' \
    '4\. Old Mac Workfile\(\*\.\*\)' '5\. Program\(\*\.prg\)' '6\. Text-ASCII\(\*\.\*\)'; do
    wait_for "^  $entry\$" || fail "the OPEN dialog did not list $entry"
done
tmux_ send-keys -t "$session" Enter
wait_last '^> ?$' || fail "an empty line in the OPEN dialog did not end it"
tmux_ send-keys -t "$session" 'open' Enter
wait_last '^File name \(an empty line cancels\)\? ?$' || fail "no second OPEN dialog"
tmux_ send-keys -t "$session" "$work/three.zf1" Enter
wait_for '^ Range:  1 3$' || fail "the path typed in the OPEN dialog did not load its workfile"
tmux_ send-keys -t "$session" 'close three' Enter
tmux_ send-keys -t "$session" 'statusline after open' Enter
wait_for '^after open$' || fail "the command window did not come back after OPEN"

# 6. EXIT asks about the changed workfile: Cancel keeps the program running, No ends it
#    with status 0; the history is kept.
tmux_ send-keys -t "$session" 'exit' Enter
wait_for '^Save changes to UNTITLED\?$' || fail "EXIT did not ask about the changed workfile"
tmux_ send-keys -t "$session" 'c' Enter
tmux_ send-keys -t "$session" 'statusline after cancel' Enter
wait_for '^after cancel$' || fail "Cancel at EXIT's question did not keep the program running"
tmux_ send-keys -t "$session" 'exit' Enter
tries=0
while [ "$(count_lines '^Save changes to UNTITLED\?$')" -lt 2 ] && [ $tries -lt 100 ]; do
    sleep 0.1
    tries=$((tries + 1))
done
[ $tries -lt 100 ] || fail "EXIT did not ask again"
tmux_ send-keys -t "$session" 'n' Enter
wait_for '^ZOLVIN-ENDED 0$' || fail "EXIT did not end the program"
history="$work/state/zolvin/command_history"
grep -q '^statusline hello tmux$' "$history" 2> /dev/null || fail "history not saved"

# 7. SIGTERM while the prompt waits ends the program as the end of input does, with
#    status 1; the half-typed line never runs and the history is kept.
session=term
start_zolvin
tmux_ send-keys -t "$session" 'statusline before term' Enter
wait_for '^before term$' || fail "line before SIGTERM did not run"
tmux_ send-keys -t "$session" 'statusline typed'
wait_for '^> statusline typed$' || fail "typing before SIGTERM not shown"
kill -TERM "$(cat "$work/$session.pid")"
wait_for '^ZOLVIN-ENDED' || fail "SIGTERM at the prompt did not end the program"
screen | grep -q '^ZOLVIN-ENDED 1$' || fail "SIGTERM at the prompt: exit status not 1"
screen | grep -q '^typed$' && fail "the half-typed line ran"
grep -q '^statusline before term$' "$history" 2> /dev/null || fail "history not saved at SIGTERM"

# 8. SIGHUP while a command's own prompt waits ends the program too.
session=hup
start_zolvin
tmux_ send-keys -t "$session" 'create a 1990 2000' Enter
wait_for '^ Range:  1990 2000$' || fail "CREATE did not run before SIGHUP"
tmux_ send-keys -t "$session" 'range' Enter
wait_for '^Range \(start end; an empty line cancels\)\? ?$' || fail "no RANGE prompt before SIGHUP"
kill -HUP "$(cat "$work/$session.pid")"
wait_for '^ZOLVIN-ENDED 1$' || fail "SIGHUP at a command's prompt did not end the program"

# 9. A bare NEW with no workfile asks for the new workfile's range, saying how to
#    cancel; an answer that is no range is refused and asked again, and EXIT there
#    cancels back to the command window. A bare SHOW asks for names: an empty line
#    cancels it, and Ctrl-D cancels a bare NEW's object form without ending zolvin.
session=prompts
start_zolvin
tmux_ send-keys -t "$session" 'new' Enter
wait_for '^Range \(frequency start end; an empty line cancels\)\? ?$' || fail "no NEW prompt with its cancel"
tmux_ send-keys -t "$session" 'create u 10' Enter
wait_for 'Illegal date CREATE$' || fail "NEW took a command as its range"
[ "$(count_lines '^Range \(frequency start end; an empty line cancels\)\? ?')" -eq 2 ] ||
    fail "NEW did not ask again after a wrong answer"
tmux_ send-keys -t "$session" 'exit' Enter
tmux_ send-keys -t "$session" 'statusline after new' Enter
wait_for '^after new$' || fail "EXIT at NEW's prompt did not come back to the command window"
tmux_ send-keys -t "$session" 'create u 5' Enter
wait_for '^ Range:  1 5$' || fail "CREATE U 5 did not run"
tmux_ send-keys -t "$session" 'show' Enter
wait_for '^Show \(object names; an empty line cancels\)\? ?$' || fail "no SHOW prompt with its cancel"
tmux_ send-keys -t "$session" Enter
tmux_ send-keys -t "$session" 'statusline after show' Enter
wait_for '^after show$' || fail "an empty line at SHOW's prompt did not come back"
tmux_ send-keys -t "$session" 'new' Enter
wait_for '^New object \(type name; an empty line cancels\)\? ?$' || fail "no NEW object prompt"
tmux_ send-keys -t "$session" C-d
tmux_ send-keys -t "$session" 'statusline after ctrl-d' Enter
wait_for '^after ctrl-d$' || fail "Ctrl-D at NEW's prompt did not come back"
screen | grep -q 'ZOLVIN-ENDED' && fail "Ctrl-D at a prompt ended the program"

exit $status
