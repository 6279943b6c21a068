#!/usr/bin/env python3
"""Compiles a Qt .ts catalogue into the binary .qm form that QTranslator loads.

Used for the program's own small fallback catalogue (assets/qtbase_pl.ts), so
that no Qt language tools are needed to build it:

    scripts/make-qm.py assets/qtbase_pl.ts assets/qtbase_pl.qm

Only plain messages (no plural forms) are written: a hash table of
(hash of source text, offset) pairs and the messages with their translation
(UTF-16 big-endian), source text and context.
"""
import struct
import sys
import xml.etree.ElementTree as ET

MAGIC = bytes([0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
               0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD])
TAG_HASHES, TAG_MESSAGES, TAG_LANGUAGE = 0x42, 0x69, 0xA7
TAG_END, TAG_TRANSLATION, TAG_SOURCE, TAG_CONTEXT = 1, 3, 6, 7


def elf_hash(data: bytes) -> int:
    h = 0
    for b in data:
        h = ((h << 4) + b) & 0xFFFFFFFF
        g = h & 0xF0000000
        if g:
            h ^= g >> 24
        h &= ~g & 0xFFFFFFFF
    return h or 1


def block(tag: int, data: bytes) -> bytes:
    return struct.pack(">BI", tag, len(data)) + data


def compile_ts(ts_path: str) -> bytes:
    root = ET.parse(ts_path).getroot()
    language = root.get("language", "")
    messages = bytearray()
    hashes = []
    for ctx in root.iter("context"):
        context = ctx.findtext("name", "").encode("utf-8")
        for msg in ctx.iter("message"):
            source = msg.findtext("source", "").encode("utf-8")
            translation = msg.findtext("translation", "").encode("utf-16-be")
            hashes.append((elf_hash(source), len(messages)))
            messages += struct.pack(">BI", TAG_TRANSLATION, len(translation)) + translation
            messages += struct.pack(">BI", TAG_SOURCE, len(source)) + source
            messages += struct.pack(">BI", TAG_CONTEXT, len(context)) + context
            messages += bytes([TAG_END])
    hashes.sort()
    table = b"".join(struct.pack(">II", h, off) for h, off in hashes)
    return (MAGIC + block(TAG_LANGUAGE, language.encode("utf-8")) + block(TAG_HASHES, table)
            + block(TAG_MESSAGES, bytes(messages)))


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: make-qm.py IN.ts OUT.qm", file=sys.stderr)
        return 1
    with open(sys.argv[2], "wb") as f:
        f.write(compile_ts(sys.argv[1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
