'! The restriction texts of a VAR loaded from a workfile. The fixture estimated_var.zf1 (written
'! field by field from the record layouts by var/testdata/var_workfile_fixture.py) holds the
'! estimated VAR V1. The first process copies it to V2, appends a structural restriction to V2,
'! saves, and then fails on CLEARTEXT with an option that names no text (error 998, whose subject
'! is the whole message). A second process loads the saved file, clears the structural text V1
'! does not have (nothing happens), adds a cointegration restriction to V2, clears V2's structural
'! text and saves again. The unit tests (var/var_workfile_test.cpp) read such files back field by
'! field. Group: var.
'! fixture: tests/var/estimated_var.zf1
'! part: copy
'! status: nonzero
'! creates: vars2.zf1
load estimated_var
copy v1 v2
v2.append(svar) @e1 = c(1)*@u1
save vars2
v2.cleartext(x)
'! part: reload
'! creates: vars3.zf1
load vars2
v1.cleartext(svar)
v2.append(coint) B(1,1)=1
v2.cleartext(svar)
save vars3
