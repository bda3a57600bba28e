"""Minimal PNG encoder (8-bit RGB or RGBA) with per-row filter choice.

Rows are filtered with whichever of None/Sub/Up/Paeth gives the smallest
sum of absolute byte values, the usual heuristic that keeps smooth
gradients small after deflate.
"""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _paeth(a, b, c):
    p = a + b - c
    pa = abs(p - a)
    pb = abs(p - b)
    pc = abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _score(row):
    return sum(v if v < 128 else 256 - v for v in row)


def _filter_rows(rows, bpp):
    out = bytearray()
    prev = bytes(len(rows[0]))
    for row in rows:
        n = len(row)
        sub = bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(n))
        up = bytes((row[i] - prev[i]) & 0xFF for i in range(n))
        paeth = bytes(
            (row[i] - _paeth(row[i - bpp] if i >= bpp else 0, prev[i], prev[i - bpp] if i >= bpp else 0)) & 0xFF
            for i in range(n))
        candidates = [(0, row), (1, sub), (2, up), (4, paeth)]
        kind, data = min(candidates, key=lambda c: _score(c[1]))
        out.append(kind)
        out += data
        prev = row
    return bytes(out)


def write_png(path, width, height, rows, alpha):
    """rows: list of bytes objects, each width * (4 if alpha else 3) long."""
    bpp = 4 if alpha else 3
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    data = zlib.compress(_filter_rows(rows, bpp), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(_chunk(b"IHDR", header))
        f.write(_chunk(b"IDAT", data))
        f.write(_chunk(b"IEND", b""))
