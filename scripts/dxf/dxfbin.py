"""Text DXF to binary DXF, tag for tag.

Used by the benchmark input generator and the test fixtures to make the
binary twin of a text file: the same tags, so both must read the same.
"""
import struct

SENTINEL = b"AutoCAD Binary DXF\r\n\x1a\x00"


def value_type(code):
    """Value type of a group code: 'str', 'float', 'i16', 'i32', 'i64', 'bool', 'bin'."""
    if 10 <= code <= 59 or 110 <= code <= 149 or 210 <= code <= 239 or 460 <= code <= 469 \
            or 1010 <= code <= 1059:
        return "float"
    if 60 <= code <= 79 or 170 <= code <= 179 or 270 <= code <= 289 or 370 <= code <= 389 \
            or 400 <= code <= 409 or 1060 <= code <= 1070:
        return "i16"
    if 80 <= code <= 99 or 420 <= code <= 429 or 440 <= code <= 459 or code == 1071:
        return "i32"
    if 160 <= code <= 169:
        return "i64"
    if 290 <= code <= 299:
        return "bool"
    if 310 <= code <= 319 or code == 1004:
        return "bin"
    return "str"


def read_text_tags(data: bytes):
    """(code, value bytes) pairs of a text DXF, up to and including 0/EOF."""
    lines = data.split(b"\n")
    tags = []
    for i in range(0, len(lines) - 1, 2):
        code = int(lines[i].strip())
        value = lines[i + 1].rstrip(b"\r")
        tags.append((code, value))
        if code == 0 and value.strip() == b"EOF":
            break
    return tags


def encode_binary(tags, r12=False):
    out = bytearray(SENTINEL)
    for code, value in tags:
        if r12:
            out += bytes([code]) if code < 255 else b"\xff" + struct.pack("<H", code)
        else:
            out += struct.pack("<H", code)
        kind = value_type(code)
        v = value.strip() if kind != "str" else value
        if kind == "float":
            out += struct.pack("<d", float(v))
        elif kind == "i16":
            out += struct.pack("<h", int(float(v)))
        elif kind == "i32":
            out += struct.pack("<i", int(float(v)))
        elif kind == "i64":
            out += struct.pack("<q", int(float(v)))
        elif kind == "bool":
            out += bytes([int(float(v)) & 0xFF])
        elif kind == "bin":
            raw = bytes.fromhex(v.decode("ascii"))
            out += bytes([len(raw)]) + raw
        else:
            out += value + b"\x00"
    return bytes(out)


def text_to_binary(src, dst):
    data = open(src, "rb").read()
    tags = read_text_tags(data)
    version = b"AC1009"
    for i, (code, value) in enumerate(tags):
        if code == 9 and value == b"$ACADVER":
            version = tags[i + 1][1].strip()
            break
    with open(dst, "wb") as f:
        f.write(encode_binary(tags, r12=version <= b"AC1009"))
