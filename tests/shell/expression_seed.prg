' expression_seed: RNDSEED reads a plain integer seed; a seed written as an expression needs the expression layer
' group: shell
' 1. a plain integer seed: no message
rndseed 12
' 2. a generator type and a signed integer seed: no message
rndseed(type=mt) -5
' 3. a seed written as an expression: error 950 "Expressions is not available in this version"
rndseed 1+1
