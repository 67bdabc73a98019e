'! status: 1
' illegal_workfile_name: a workfile name becomes its file's name, so it must be an object
' name; ".." (which named a file beside the working folder) fails with error 17
' group: workfile
' 1. error 17 ".. is an illegal or reserved name"; no workfile, status 1
CREATE .. A 1990 2000
