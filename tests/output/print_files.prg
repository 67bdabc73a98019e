' print_files.prg: run by print_files.sh with the printer "PDF file" chosen in the settings.
create u 10
matrix(5,40) m
m(2,3) = 7
table(3,2) t1
t1(1,1) = "item"
t1(1,2) = "cost"
t1(2,1) = "bread"
t1(2,2) = "2.5"
t1(3,1) = "milk"
t1(3,2) = "1.25"
print m
print t1
output(t) out.txt
print m
output off
