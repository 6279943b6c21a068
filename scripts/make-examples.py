#!/usr/bin/env python3
"""Writes the small example inputs in examples/ (run from the repository root)."""
import json
import math

N = 360
pts = [[round(80 * math.cos(2 * math.pi * i / N), 9), round(30 * math.sin(2 * math.pi * i / N), 9)] for i in range(N)]
pts.append(pts[0])
with open("examples/ellipse_80x30.json", "w") as f:
    json.dump(pts, f)
    f.write("\n")
