'! An empty equation made and saved by one zolvin process is loaded by a second, which reads its
'! name, is refused its estimates and the procedures that need them, and meets the errors of the
'! estimation commands: a series named as the equation (83) and LS without a specification in
'! batch use (80).
'! part: save
'! stdout: any
'! stderr: any
'! creates: t.zf1
create u 20
equation e1
save t
'! part: load
'! args: --max-errors 20
'! status: nonzero
load t
= e1.@name
= e1.@r2
e1.makeresid
series x
equation x.ls y c
ls
