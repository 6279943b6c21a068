#!/usr/bin/env python3
"""Writes a large G-code program of sheet parts for timing the reader.

The program is the one bench/bench_program_import.cpp writes for
BM_gcode_import_20k_parts, with more parts: per part a rectangle of
30 x 23 mm with one round corner (G3 with I/J), a lead-in, and a hole as a
full circle (G2 ending on its start), the beam switched with M3/M5 and
travel (G0) between. About 11 lines and 170 bytes a part.

Usage: make_bench_input.py OUTFILE [PARTS]   (PARTS defaults to 200 000)
"""
import sys


def n(v):
    """A number with at most three decimals, trailing zeros dropped."""
    s = "%.3f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    parts = int(sys.argv[2]) if len(sys.argv) > 2 else 200_000
    chunks = ["%\n(Detale)\nG90 G21\n"]
    for k in range(parts):
        x = 10.0 + (k % 100) * 40.0
        y = 10.0 + (k // 100) * 40.0
        chunks.append(
            "G0 X%s Y%s\nM3\nG1 X%s\nG1 X%s F2000\nG1 Y%s\nG3 X%s Y%s I-3 J0\nG1 X%s\nG1 Y%s\nM5\n"
            % (n(x - 2), n(y), n(x), n(x + 30), n(y + 20), n(x + 27), n(y + 23), n(x), n(y)))
        chunks.append("G0 X%s Y%s\nM3\nG2 X%s Y%s I2.5 J0\nM5\n" % (n(x + 7.5), n(y + 10), n(x + 7.5), n(y + 10)))
    chunks.append("M30\n%\n")
    with open(out, "w", newline="\n") as f:
        f.write("".join(chunks))


if __name__ == "__main__":
    main()
