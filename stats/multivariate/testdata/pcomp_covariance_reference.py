#!/usr/bin/env python3
"""Reference eigenvalues and eigenvectors of the covariance matrix (divisor T - 1) of the
Longley regressors X1 .. X6 (NIST StRD Longley.dat, lines 61 to 76), by the cyclic Jacobi
method in double precision, independent of the program's Householder and QL solver. Each
eigenvector is signed so that its largest element is positive. Prints one line per component,
largest first: the eigenvalue and the six elements. The components of the divisor-T covariance
are the same vectors with the eigenvalues times 15/16.
Usage: python3 pcomp_covariance_reference.py [path of Longley.dat]
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    HERE, "../../../numeric/testdata/nist/linear/Longley.dat")
rows=[l.split() for l in open(DATA).read().splitlines()[60:76]]
X=[[float(r[k]) for r in rows] for k in range(1,7)]
n=16
m=[sum(x)/n for x in X]
S=[[sum((X[i][t]-m[i])*(X[j][t]-m[j]) for t in range(n))/(n-1) for j in range(6)] for i in range(6)]
A=[r[:] for r in S]; V=[[float(i==j) for j in range(6)] for i in range(6)]
for sweep in range(100):
    off=sum(A[i][j]**2 for i in range(6) for j in range(6) if i!=j)
    if off<1e-30*sum(A[i][i]**2 for i in range(6)): break
    for p in range(6):
        for q in range(p+1,6):
            if A[p][q]==0: continue
            th=(A[q][q]-A[p][p])/(2*A[p][q]); t=(1 if th>=0 else -1)/(abs(th)+math.sqrt(th*th+1)); c=1/math.sqrt(t*t+1); s=t*c
            for k in range(6):
                akp,akq=A[k][p],A[k][q]; A[k][p]=c*akp-s*akq; A[k][q]=s*akp+c*akq
            for k in range(6):
                apk,aqk=A[p][k],A[q][k]; A[p][k]=c*apk-s*aqk; A[q][k]=s*apk+c*aqk
            for k in range(6):
                vkp,vkq=V[k][p],V[k][q]; V[k][p]=c*vkp-s*vkq; V[k][q]=s*vkp+c*vkq
ev=sorted([(A[i][i],i) for i in range(6)],reverse=True)
for val,i in ev:
    col=[V[k][i] for k in range(6)]; big=max(col,key=abs); sg=1 if big>0 else -1
    print('%.7g'%val, ' '.join('%.6f'%(sg*c) for c in col))
