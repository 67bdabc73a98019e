' old_forms: a quarterly workfile saved as a DOS workfile (old.h and old.wf) and as a Mac
' workfile (old.mac); each is loaded back and its window prints its range and sample
' group: workfile
' 1. a quarterly workfile 1990:1 1992:4, its window showing the whole range as the sample
CREATE Q 1990:1 1992:4
' 2. the sample 1991:1 1992:2, then the workfile saved in both older forms
SMPL 1991:1 1992:2
SAVE old.wf
SAVE old.mac
' 3. the DOS workfile comes back with its range and its sample
LOAD old.wf
' 4. the Mac workfile comes back with its range; it stores one sample range over the whole
'    workfile, so its sample is 1990:1 1992:4
LOAD old.mac
