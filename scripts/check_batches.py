#!/usr/bin/env python3
"""Fails on a file-local name that a batch of sources could confuse.

The probe and the core tests compile in batches (cmake/Speed.cmake,
VM_UNITY): a batch is one translation unit, so a source sees the file-local
names of the sources before it. Two sources that define the same file-local
name then clash, and a source that calls a function of that name (its own,
a shared helper's, a library's) may quietly call the neighbour's instead,
whichever batch the two land in as sources come and go.

The check reads the objects of the target's sources compiled one by one
without optimisation (the target <target>_alone, built by `check_batches`),
where every function a source defines or calls keeps a symbol. A source's
file-local name is the first name inside an anonymous namespace, or a name
declared static at namespace scope, of a symbol its object defines (and its
text declares: a header's would be every includer's). It is wrong when
another source of the target defines the same file-local name in the same
namespace or in one around or inside it (namespaces side by side never
meet), or uses a function or variable of that name outside a class by its
bare name (`name(`, not `x.name(` or `ns::name(`): in a batch that use
could find the neighbour's. Types and constants leave no symbol unless code
of theirs is emitted; a clash of those fails the batch's compile instead of
passing unseen.

Usage: check_batches.py TARGET SOURCE_DIR OBJECT...
       (SOURCE_DIR: the target's folder; prints every conflict, exit 1 if any)
"""
import collections
import os
import re
import subprocess
import sys

ANON = "12_GLOBAL__N_1"
# Standard-library abbreviations of the mangling (St = std::, Sa = std::allocator …).
STD_ABBREV = set("tabsiod")


class Mangled:
    """A cursor over an Itanium-mangled name, enough to tell the names of
    namespace-scope entities; anything it does not follow ends the reading."""

    def __init__(self, text, at=0):
        self.s, self.i = text, at

    def peek(self, n=1):
        return self.s[self.i:self.i + n]

    def ident(self):
        m = re.match(r"\d+", self.s[self.i:])
        if not m:
            raise ValueError
        n = int(m.group())
        start = self.i + m.end()
        self.i = start + n
        if self.i > len(self.s):
            raise ValueError
        return self.s[start:self.i]

    def skip_to(self, c):
        j = self.s.index(c, self.i)
        self.i = j + 1

    def skip_args(self):
        """From just past an I to just past its E."""
        depth = 1
        while depth:
            c = self.peek()
            if not c:
                raise ValueError
            if c.isdigit():
                self.ident()
            elif c in "INXJF":
                depth += 1
                self.i += 1
            elif c == "E":
                depth -= 1
                self.i += 1
            elif c == "L":  # a literal or an external name, to its E
                if self.peek(3) == "L_Z":
                    self.i += 1
                    depth += 1
                    self.i += 2
                else:
                    self.skip_to("E")
            elif c == "S":
                if self.peek(2)[1:] in STD_ABBREV:
                    self.i += 2
                else:
                    self.skip_to("_")
            elif c in "TA":
                self.skip_to("_")
            elif c == "D":
                kind = self.peek(2)[1:]
                if kind in ("T", "t"):
                    depth += 1
                    self.i += 2
                elif kind == "v":
                    self.skip_to("_")
                else:
                    self.i += 2
            else:
                self.i += 1


def file_local_name(sym):
    """The first file-local name of a defined symbol, whether the symbol is
    that variable itself, and the namespaces around it; or None."""
    if not sym.startswith("_Z"):
        return None
    m = Mangled(sym, 2)
    try:
        special = m.peek(2) in ("TV", "TI", "TS", "TT", "GV", "TH", "TW")
        if special:
            m.i += 2
        local = m.peek() == "Z"  # an entity local to a function: the function's name
        if local:
            m.i += 1
        plain = not special and not local
        if m.peek() == "L":
            m.i += 1
            name = m.ident()
            return name, plain and m.i == len(sym), ()
        if m.peek() != "N":
            return None
        m.i += 1
        while m.peek() in ("r", "V", "K", "R", "O"):
            m.i += 1
        scope = []
        while True:
            anon = m.s.startswith(ANON, m.i)
            if anon:
                m.i += len(ANON)
            c = m.peek()
            if anon or c == "L":
                if c == "L":
                    m.i += 1
                name = m.ident()
                return name, plain and m.s[m.i:] == "E", tuple(scope)
            if c.isdigit():
                scope.append(m.ident())
            elif m.peek(2) == "St":
                scope.append("std")
                m.i += 2
            else:
                return None
    except (ValueError, IndexError):
        return None


def related(a, b):
    """Whether code in one of two namespaces can see names of the other: the
    same, or one inside the other (a using-directive can then bring both
    into one lookup). Names in namespaces side by side never meet."""
    n = min(len(a), len(b))
    return a[:n] == b[:n]


def declares(text, name, variable):
    """Whether a source's text could declare the name: a header's file-local
    names are every includer's, and no concern of the batches."""
    if variable:
        # After a type (a name, >, *, & or ]), not after a statement's keyword.
        for m in re.finditer(r"(\w+|[>*&\]])\s+" + re.escape(name) + r"\s*(?:=|\{|\[|;)", text):
            if m.group(1) not in ("return", "case", "else", "throw", "co_return", "co_yield", "goto"):
                return True
        return False
    return re.search(r"\b" + re.escape(name) + r"\b", text) is not None


def free_name(sym):
    """The bare name a call outside a class would use for a symbol (a
    namespace-scope function or variable), or None."""
    if not sym.startswith("_Z"):
        return sym if re.match(r"^[A-Za-z_]\w*$", sym) else None
    m = Mangled(sym, 2)
    try:
        c = m.peek()
        if c == "L":
            m.i += 1
            c = m.peek()
        if c.isdigit():
            return m.ident()
        if c != "N":
            return None
        m.i += 1
        while m.peek() in ("r", "V", "K", "R", "O"):
            m.i += 1
        comps, templated = [], []
        while True:
            if m.s.startswith(ANON, m.i):
                return None  # a file-local entity of this very source
            c = m.peek()
            if c == "E":
                break
            if c == "L":
                m.i += 1
            elif c.isdigit():
                comps.append(m.ident())
                templated.append(False)
            elif m.peek(2) == "St":
                comps.append("std")
                templated.append(False)
                m.i += 2
            elif c == "I" and comps:
                m.i += 1
                m.skip_args()
                templated[-1] = True
            else:
                return None  # a constructor, an operator, a substitution
        if not comps:
            return None
        # Its scope is a class when a part of it is a template or a CapitalWord.
        if any(templated[:-1]) or any(p[:1].isupper() for p in comps[:-1]):
            return None
        return comps[-1]
    except (ValueError, IndexError):
        return None


def calls(text, name):
    """Whether a source's text uses the name bare (not after ::, . or ->),
    as a call or a template's name: only such a use can find a neighbour's
    file-local name instead."""
    return re.search(r"(?<![\w:.>])" + re.escape(name) + r"\s*[(<{]", text) is not None


def symbols(obj):
    """(name, defined) for every symbol of an object."""
    out = subprocess.run(["nm", "-P", obj], capture_output=True, text=True, check=True).stdout
    rows = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2:
            rows.append((parts[0], parts[1] not in ("U", "w", "v")))
    return rows


def demangle(names):
    if not names:
        return {}
    out = subprocess.run(["c++filt"], input="\n".join(names) + "\n", capture_output=True, text=True,
                         check=True).stdout.split("\n")
    return dict(zip(names, out))


def conflicts(objects):
    """Every conflict among (source, object, source text) of one target, as text lines."""
    local = collections.defaultdict(dict)  # name -> {source: symbol}
    used = collections.defaultdict(dict)   # name -> {source: symbol}
    for src, obj, text in objects:
        for sym, defined in symbols(obj):
            found = file_local_name(sym) if defined else None
            if found and declares(text, found[0], found[1]):
                local[found[0]].setdefault(src, (sym, found[2]))
                continue
            name = free_name(sym)
            if name and calls(text, name):
                used[name].setdefault(src, sym)
    shown = demangle(sorted({e for n in local for e, _ in local[n].values()} |
                            {e for n in local for e in used.get(n, {}).values()}))
    wrong = []
    for name in sorted(local):
        owners = sorted(local[name].items())
        meet = [(s, e) for i, (s, (e, scope)) in enumerate(owners)
                if any(related(scope, o[1]) for j, (_, o) in enumerate(owners) if j != i)]
        if meet:
            wrong.append(f"{name}: file-local in " + ", ".join(f"{s} ({shown[e]})" for s, e in meet))
        for src, (sym, _) in owners:
            others = {s: e for s, e in used.get(name, {}).items() if s != src}
            if others:
                wrong.append(f"{name}: file-local in {src} ({shown[sym]}), named by "
                             + ", ".join(f"{s} ({shown[e]})" for s, e in sorted(others.items())))
    return wrong


def source_of(obj):
    """tests/CMakeFiles/tests_core_alone.dir/core/geom/test_geom.cpp.o -> core/geom/test_geom.cpp"""
    m = re.search(r"CMakeFiles/[^/]+\.dir/(.*)\.o$", os.path.normpath(obj).replace(os.sep, "/"))
    return m.group(1) if m else obj


def main(argv):
    if len(argv) < 4:
        print("usage: check_batches.py TARGET SOURCE_DIR OBJECT...", file=sys.stderr)
        return 2
    target, source_dir = argv[1], argv[2]
    objects = []
    for obj in argv[3:]:
        if not obj.endswith(".o"):
            continue  # the precompiled header
        src = source_of(obj)
        with open(os.path.join(source_dir, src), encoding="utf-8", errors="replace") as f:
            objects.append((src, obj, f.read()))
    wrong = conflicts(objects)
    for w in wrong:
        print(f"{target}: {w}")
    if wrong:
        print(f"check_batches: {len(wrong)} file-local name(s) of {target} that a batch could confuse; give each "
              "a name of its own (docs/CONVENTIONS.md, Tests)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
