'! args: --max-errors 20
'! status: 1
' statements: matrix, scalar and string statements declare, assign, index and display, with
' their status texts and error messages (run with --max-errors 20)
' group: command
CREATE U 10
' 1. a sized declaration: "M successfully sized" (the status line's last text)
matrix(2,3) m
' 2. an element set, then shown: "Scalar  = 7"; rows and columns 2 and 3
m(2,3) = 7
= m(2,3)
= @rows(m)
= @columns(m)
' 3. an index outside the matrix: error 33 with the index, line 13
m(0,1) = 7
' 4. a scalar declared with its value: "S successfully created", then "Scalar S = 5"
scalar s = 5
= s
' 5. a string assigned to the scalar: error 174 "String assigned to scalar", line 18
s = "abc"
' 6. an existing matrix declared as a vector: error 72, line 20
vector m = m
' 7. strings: "String = 0.3333333333", "String = ab", "String = ab", "Empty string"
= @str(1/3)
= @left("abcd", 2)
= @mid("abcd", 0, 2)
= ""
' 8. literals keep their case and join: "String = Hello world"
= "Hello" + " world"
' 9. the statement rules of arithmetic: 4, 64, error 66 (line 31), NA
= -2^2
= 2^3^2
= 5/0
= na/0
' 10. 1 - m: error 171 "Matrix subtracted from scalar", line 34
matrix e = 1 - m
' 11. the matrix with every element less one: element (1,1) is -1, (2,3) is 6
matrix d1 = m - 1
= d1(1,1)
= d1(2,3)
' 12. an identity's inverse, a unit vector and a refused unit vector (error 33, line 44)
matrix i = @inverse(@identity(3))
= i(2,2)
vector u = @unitvector(4, 2)
= u(2) + u(1)
vector u9 = @unitvector(4, 9)
' 13. a name that is no object: error 6 "Q is not defined", line 46
= q + 1
' 14. matrices shown as text: labels C1.. over the columns and R1.. before the rows, each
' element in the ten-character best fit of table cells, right-aligned two blanks apart
m(1,1) = 1.5
= m
= @identity(2)
sym(2) sy = 2
vector v3 = @filledvector(3, -0.25)
= sy
= @transpose(v3)
