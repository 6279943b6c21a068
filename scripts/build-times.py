#!/usr/bin/python3
"""What a timed build cost (scripts/build.sh with VM_BUILD_TIMES=DIR).

    scripts/build-times.py DIR [CORES]

Per build folder (DIR/<folder>.times, one line per compile or link: user,
sys and wall seconds, output): the CPU seconds (user + sys) of each target's
compiles and of its link, largest first; then the phases of DIR/phases.txt
(the whole build and each test run, CPU and clock) and what they come to on
CORES cores (default 2) when every core is busy: CPU / CORES.
"""
import collections
import pathlib
import re
import sys


def target_of(output):
    m = re.match(r"(?:.*/)?CMakeFiles/([^/]+)\.dir/", output)
    return m.group(1) if m else pathlib.Path(output).name


def main():
    folder = pathlib.Path(sys.argv[1])
    cores = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    for times in sorted(folder.glob("*.times")):
        compiles = collections.defaultdict(lambda: [0, 0.0])
        links = {}
        for line in times.read_text().splitlines():
            parts = line.split(None, 3)
            if len(parts) < 4:
                continue
            cpu = float(parts[0]) + float(parts[1])
            out = parts[3]
            if out.endswith((".o", ".gch", ".pch")):
                c = compiles[target_of(out)]
                c[0] += 1
                c[1] += cpu
            else:
                links[pathlib.Path(out).name] = cpu
        print(f"{times.stem}: compiles {sum(c[1] for c in compiles.values()):.0f} s CPU in "
              f"{sum(c[0] for c in compiles.values())} files, links {sum(links.values()):.0f} s")
        for name, (n, cpu) in sorted(compiles.items(), key=lambda kv: -kv[1][1]):
            link = links.get(name)
            print(f"  {name:24} {n:4} files {cpu:7.0f} s" + (f"   link {link:5.1f} s" if link is not None else ""))
    phases = folder / "phases.txt"
    if phases.exists():
        total = 0.0
        print(f"phases (CPU, clock; {cores}-core estimate = CPU / {cores}):")
        for line in phases.read_text().splitlines():
            parts = line.split()
            if len(parts) < 4:
                continue
            name = " ".join(parts[:-3])
            cpu = float(parts[-3]) + float(parts[-2])
            total += cpu
            print(f"  {name:24} {cpu:7.0f} s CPU  {float(parts[-1]):7.0f} s clock  ~{cpu / cores / 60:5.1f} min")
        print(f"  {'all':24} {total:7.0f} s CPU  ~{total / cores / 60:5.1f} min on {cores} cores")


if __name__ == "__main__":
    main()
