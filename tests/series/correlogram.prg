'! status: 1
'! Runs the program below on standard input and compares its output, with the date
'! and time of the tables' header written DATE and TIME, and its error lines with the expected
'! ones.
'! args: --max-errors 5
' correlogram: the correlogram of a series in levels and differences, the cross-correlogram of a
' group, and a frozen correlogram saved and read back
' group: series (the runner writes DATE and TIME for the clock's date and time)
' 1. an undated workfile of 20 observations: X a saw-tooth with a drift, Y a second series, the
'    group G of both (the values of output/correlogram_test.cpp's layout case)
CREATE U 20
SERIES X
X.FILL 1, 2.1, 3.2, 4.3, 1.4, 2.5, 3.6, 4.7, 1.8, 2.9, 4, 5.1, 2.2, 3.3, 4.4, 5.5, 2.6, 3.7, 4.8, 5.9
SERIES Y
Y.FILL 0, 1.875, 3.75, 0.625, 2.5, -0.625, 1.25, 3.125, 0, 1.875, -1.25, 0.625, 2.5, -0.625, 1.25, -1.875, 0, 1.875, -1.25, 0.625
GROUP G X Y
' 2. six lags of X: output/test_data/correlogram_layout.txt
X.CORREL(6)
' 3. the first difference at the stored 6 lags: titled D(X), 19 observations
X.CORREL(D1)
' 4. four lags of the cross-correlogram: output/test_data/cross_correlogram_layout.txt
G.CROSS(4)
' 5. a frozen correlogram, saved, read back and shown
FREEZE(C1) X.CORREL(6)
SAVE CORREL
LOAD CORREL
SHOW C1
' 6. a group of one member: error 93 "Cross Correlogram requires 2 series"
GROUP G1 X
G1.CROSS(4)
' 7. a constant series: error 413
SERIES K = 3
K.CORREL(4)
