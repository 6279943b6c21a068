#!/usr/bin/env python3
"""Compiles small planted sources one by one, as the `<target>_alone` objects
are, and runs check_batches.py on them: each pair that a batch could
confuse must be named, each pair that never meets must pass."""
import os
import shutil
import subprocess
import sys
import tempfile

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_batches.py")
CXX = shutil.which("c++") or shutil.which("g++")

# A header both sources of a case may include: a shared helper, a member
# function and a constant with internal linkage, as the project's headers and
# the libraries' have.
HEADER = """
#pragma once
#include <string>
namespace vm::probe {
std::string json_arg(const std::string& s);
}
struct Box {
    int size() const;
};
namespace lib {
int scale(int);
}
namespace hdr {
const std::string NAME = "x";
inline const std::string& name_ref() { return NAME; }
}
"""

# (name, source a, source b, names the check must report; none: it passes)
CASES = [
    ("the same helper in two sources",
     "namespace { int helper(int x) { return x + 1; } }\nint a() { return helper(1); }\n",
     "namespace { int helper(int x) { return x + 2; } }\nint b() { return helper(1); }\n",
     ["helper"]),
    ("helpers of one name but other parameters",
     "namespace vm { namespace { double twice(double x) { return 2 * x; } }\ndouble a() { return twice(1); } }\n",
     "namespace vm { namespace { int twice(int x) { return 2 * x; } }\nint b() { return twice(1); } }\n",
     ["twice"]),
    ("a static helper and an anonymous one",
     "static int count_of(int x) { return x; }\nint a() { return count_of(1); }\n",
     "namespace { int count_of(double x) { return int(x); } }\nint b() { return count_of(1.0); }\n",
     ["count_of"]),
    # The probe's entity command once read its argument through a
    # neighbour's file-local json_arg.
    ("a file-local helper named as a shared one another source calls",
     '#include <string>\nnamespace vm::probe { namespace {\n'
     'std::string json_arg(const std::string& s) { return s + "!"; } }\n'
     'std::string a(const std::string& s) { return json_arg(s); } }\n',
     '#include "shared.h"\nnamespace vm::probe {\nstd::string b() { return json_arg("{}"); } }\n',
     ["json_arg"]),
    ("a variable of a file and a function of another's call",
     "namespace { int limit = 3; }\nint* a() { return &limit; }\n",
     "int limit(int);\nint b() { return limit(2); }\n",
     ["limit"]),
    ("a function-local table behind a helper of one name",
     "#include <vector>\nnamespace { std::vector<int>& table() { static std::vector<int> t; return t; } }\n"
     "int a() { return int(table().size()); }\n",
     "#include <vector>\nnamespace vm { namespace { std::vector<int>& table() { static std::vector<int> t{1}; "
     "return t; } }\nint b() { return int(table().size()); } }\n",
     ["table"]),
    ("helpers in namespaces side by side",
     "namespace vm::ui { namespace { int pick(int x) { return x; } }\nint a() { return pick(1); } }\n",
     "namespace vm::window { namespace { int pick(int x) { return -x; } }\nint b() { return pick(1); } }\n",
     []),
    ("a helper named as a member another source calls",
     '#include "shared.h"\nnamespace { int size(int x) { return x; } }\nint a() { return size(2); }\n',
     '#include "shared.h"\nint b(const Box& box) { return box.size(); }\n',
     []),
    ("a helper named as a qualified call of another source",
     "namespace { int scale(int x) { return 3 * x; } }\nint a() { return scale(1); }\n",
     '#include "shared.h"\nint b() { return lib::scale(1); }\n',
     []),
    ("a header's constant used by both",
     '#include "shared.h"\nconst std::string& a() { return hdr::NAME; }\n',
     '#include "shared.h"\nconst std::string* b() { return &hdr::NAME; }\n',
     []),
    ("names of their own",
     "namespace { int first_helper(int x) { return x; } }\nint a() { return first_helper(1); }\n",
     "namespace { int second_helper(int x) { return x; } }\nint b() { return second_helper(1); }\n",
     []),
]


sys.dont_write_bytecode = True  # tests write nothing into the source tree
sys.path.insert(0, os.path.dirname(CHECKER))
import check_batches  # noqa: E402


def compile_case(folder, sources):
    """The objects of the sources, compiled as the check's objects are."""
    with open(os.path.join(folder, "shared.h"), "w") as f:
        f.write(HEADER)
    objects = []
    for name, text in sources:
        src = os.path.join(folder, name)
        with open(src, "w") as f:
            f.write(text)
        obj = os.path.join(folder, "CMakeFiles", "t_alone.dir", name + ".o")
        os.makedirs(os.path.dirname(obj), exist_ok=True)
        subprocess.run([CXX, "-std=c++20", "-O0", "-c", src, "-o", obj], check=True)
        objects.append(obj)
    return objects


def main():
    if not CXX:
        print("no C++ compiler")
        return 1
    failures = []
    with tempfile.TemporaryDirectory(prefix="vm_batches_") as tmp:
        for n, (what, a, b, names) in enumerate(CASES):
            folder = os.path.join(tmp, str(n))
            os.makedirs(folder)
            objects = compile_case(folder, [("a.cpp", a), ("b.cpp", b)])
            r = subprocess.run([sys.executable, CHECKER, "t", folder] + objects, capture_output=True, text=True)
            named = sorted({line.split(": ")[1] for line in r.stdout.splitlines() if line.startswith("t: ")})
            if named != sorted(names) or r.returncode != (1 if names else 0):
                failures.append(f"{what}: expected {names}, got exit {r.returncode} {named}\n{r.stdout}{r.stderr}")
        # The precompiled header CMake lists among a target's objects is left alone.
        folder = os.path.join(tmp, "pch")
        os.makedirs(folder)
        objects = compile_case(folder, [("a.cpp", CASES[-1][1])])
        r = subprocess.run([sys.executable, CHECKER, "t", folder, os.path.join(folder, "cmake_pch.hxx.gch")] + objects,
                           capture_output=True, text=True)
        if r.returncode != 0:
            failures.append(f"with a precompiled header listed: exit {r.returncode}\n{r.stdout}{r.stderr}")
    # The mangled names the checker reads, without a compiler.
    table = [
        (check_batches.file_local_name, "_ZN12_GLOBAL__N_18json_argERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
         ("json_arg", False, ())),
        (check_batches.file_local_name, "_ZN2vm5probe12_GLOBAL__N_14KEYSE", ("KEYS", True, ("vm", "probe"))),
        (check_batches.file_local_name, "_ZL8count_ofi", ("count_of", False, ())),
        (check_batches.file_local_name, "_ZN7testingL1_E", ("_", True, ("testing",))),
        (check_batches.file_local_name, "_ZGVZN2vm12_GLOBAL__N_15tableEvE1t", ("table", False, ("vm",))),
        (check_batches.file_local_name, "_ZNSt6vectorIN12_GLOBAL__N_14CaseESaIS1_EE9push_backEOS1_", None),
        (check_batches.free_name, "_ZN2vm5probe8json_argERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
         "json_arg"),
        (check_batches.free_name, "_ZN2vm6fields4readINS_3ArcEEEvRT_", "read"),
        (check_batches.free_name, "_ZNK2vm8Document6notifyEv", None),
        (check_batches.free_name, "_ZNSt6vectorIiSaIiEE9push_backEOi", None),
        (check_batches.free_name, "stat", "stat"),
    ]
    for fn, sym, want in table:
        got = fn(sym)
        if got != want:
            failures.append(f"{fn.__name__}({sym}): expected {want}, got {got}")
    for f in failures:
        print(f)
    print(f"{len(CASES)} planted pairs and {len(table)} mangled names checked, {len(failures)} judged wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
