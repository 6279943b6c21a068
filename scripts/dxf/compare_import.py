#!/usr/bin/env python3
"""Compares what two builds of the probe make of DXF files.

    scripts/dxf/compare_import.py OLD_VMPROBE NEW_VMPROBE FILE_OR_FOLDER...

Runs `vmprobe import FILE --json` with both probes (four files at a time) on
every file given and every file of the folders given (files without a .dxf
name are read through a .dxf copy, as the fuzz corpora's are) and reports
every file whose output, error text or exit status differs. Exit status 1
when any differs. A check of a change to the reader that must not change
what it makes: run it with the probe built before and after.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile


def files(args):
    for a in args:
        if os.path.isdir(a):
            for root, _, names in os.walk(a):
                for n in sorted(names):
                    yield os.path.join(root, n)
        else:
            yield a


def run(probe, path, extra):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    p = subprocess.run([probe, "import", path, "--json", *extra], capture_output=True, env=env, timeout=600)
    return p.returncode, p.stdout, p.stderr


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    old, new = sys.argv[1], sys.argv[2]
    tmp = tempfile.mkdtemp(prefix="dxfcmp_")

    def compare(job):
        i, f = job
        path = f
        if not f.lower().endswith(".dxf"):
            path = os.path.join(tmp, f"corpus{i}.dxf")
            shutil.copyfile(f, path)
        return f, run(old, path, []), run(new, path, [])

    differ = count = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            for f, a, b in pool.map(compare, enumerate(files(sys.argv[3:]))):
                count += 1
                if a != b:
                    differ += 1
                    print("DIFFERS:", f, "status", a[0], b[0], flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    print(f"{count} files compared, {differ} differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
