'! status: 1
' expression_seed: RNDSEED reads a plain integer seed or a seed written as an expression
' group: shell
' 1. a plain integer seed: no message
rndseed 12
' 2. a generator type and a signed integer seed: no message
rndseed(type=mt) -5
' 3. a seed written as an expression: evaluated (2*3+1 is 7), no message
rndseed 2*3+1
' 4. an expression that does not compile: error 14 "Syntax error"
rndseed 1+
