#!/usr/bin/env python3
"""Writes the result files the stand-in data service hands out (tests/tools/data_service_ftp.py).

GETDATA.TSD: one quarterly series GDP, 1990Q1-1991Q1, laid out by the TSD format's table (a
name line, a header line of 16 blanks, the source padded to 16, the stamp "MM/DD/YYHHMM", start
and end padded to 8 and the frequency field, then five values a line as '% 15.8E'), lines
ending CR LF. FOUND.LOG: the status file, one line a series found.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
VALUES = [100.5, 101.25, 102.0, 103.75, 104.125]

lines = ["GDP".ljust(16) + "gross domestic product",
         " " * 16 + "CBOC".ljust(16) + "12/16/261200" + "199001".ljust(8) + "199101".ljust(8)
         + "Q0 0"]
for at in range(0, len(VALUES), 5):
    lines.append("".join('% 15.8E' % v for v in VALUES[at:at + 5]))
with open(os.path.join(HERE, "GETDATA.TSD"), "w", newline="") as out:
    out.write("".join(line + "\r\n" for line in lines))
with open(os.path.join(HERE, "FOUND.LOG"), "w", newline="") as out:
    out.write("GDP found\r\n")
