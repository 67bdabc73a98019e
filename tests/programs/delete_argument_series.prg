' delete_argument_series: a routine deletes the series its argument stands for, then makes a
' series of the parameter's name; the deleted series is destroyed, not left behind (the checking
' build's leak detection sees every object that is)
' group: command
create u 3
genr keep = 1
' 1. the new X is a series of the workfile, KEEP is gone: "x is 5"
call s(keep)
if x = 5 then
  statusline x is 5
endif
' 2. the name KEEP is free again: "keep is 2"
genr keep = 2
if keep = 2 then
  statusline keep is 2
endif
subroutine s(series x)
  delete keep
  genr x = 5
endsub
