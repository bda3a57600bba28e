#!/usr/bin/env python3
"""Writes the unpacking tests' archives with Python's zipfile.

Usage: make_zip_corpus.py OUT_DIR OUTSIDE_DIR
OUTSIDE_DIR is the absolute directory that hostile names aim at; it gets
target.txt, which the tests point planted links at.
"""
import os
import stat
import struct
import sys
import warnings
import zipfile
import zlib


def entry(name, mode=0o644, date=(2024, 6, 1, 12, 0, 0)):
    info = zipfile.ZipInfo(name, date_time=date)
    info.create_system = 3
    info.external_attr = mode << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    return info


def write_infos(path, infos):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with zipfile.ZipFile(path, "w") as z:
            for info, data in infos:
                z.writestr(info, data)


def patch_sizes(path, name, size, crc=None):
    """Makes both headers of name claim size (and crc, when given)."""
    data = bytearray(open(path, "rb").read())
    encoded = name.encode()
    at = 0
    while True:
        local = data.find(b"PK\x03\x04", at)
        if local < 0:
            break
        name_len = struct.unpack_from("<H", data, local + 26)[0]
        if data[local + 30 : local + 30 + name_len] == encoded:
            struct.pack_into("<I", data, local + 22, size)
            if crc is not None:
                struct.pack_into("<I", data, local + 14, crc)
        at = local + 4
    at = 0
    while True:
        central = data.find(b"PK\x01\x02", at)
        if central < 0:
            break
        name_len = struct.unpack_from("<H", data, central + 28)[0]
        if data[central + 46 : central + 46 + name_len] == encoded:
            struct.pack_into("<I", data, central + 24, size)
            if crc is not None:
                struct.pack_into("<I", data, central + 16, crc)
        at = central + 4
    open(path, "wb").write(bytes(data))


def patch_name(path, name, stored):
    """Stores name in both headers of the entry written as stored (same length)."""
    data = bytes(open(path, "rb").read())
    placeholder, wanted = stored.encode(), name.encode()
    assert len(placeholder) == len(wanted)
    for signature, offset in ((b"PK\x03\x04", 30), (b"PK\x01\x02", 46)):
        at = 0
        while True:
            header = data.find(signature, at)
            if header < 0:
                break
            if data[header + offset : header + offset + len(placeholder)] == placeholder:
                data = data[: header + offset] + wanted + data[header + offset + len(placeholder) :]
            at = header + 4
    open(path, "wb").write(data)


def main():
    out, outside = sys.argv[1], sys.argv[2].rstrip("/")
    drive_outside = outside.replace("/", "\\")
    ok = (entry("ok.txt"), b"ok")

    write_infos(os.path.join(out, "absolute.zip"), [ok, (entry(outside + "/abs.txt"), b"abs")])
    write_infos(os.path.join(out, "dotdot.zip"),
                [ok, (entry("../outside/dd.txt"), b"dd"), (entry("a/b/../../../../outside/dd2.txt"), b"dd2"),
                 (entry(".."), b"only dots")])
    write_infos(os.path.join(out, "drive.zip"),
                [ok, (entry("C:" + drive_outside + "\\drive.txt"), b"drive"), (entry("d:..\\..\\drive2.txt"), b"d2")])
    write_infos(os.path.join(out, "backslash.zip"),
                [ok, (entry("..\\..\\outside\\bs.txt"), b"bs"), (entry("dir\\sub\\file.txt"), b"nested"),
                 (entry("\\\\server\\share\\unc.txt"), b"unc")])
    write_infos(os.path.join(out, "symlink.zip"),
                [ok, (entry("link", stat.S_IFLNK | 0o777), outside.encode()),
                 (entry("link/escape.txt"), b"through link"),
                 (entry("planted/p.txt"), b"through planted link"),
                 (entry("planted_file"), b"replaces the planted link")])
    write_infos(os.path.join(out, "duplicate.zip"),
                [ok, (entry("dup.txt"), b"first"), (entry("dup.txt"), b"second"),
                 (entry("./dup.txt"), b"third")])
    # Entries named like the extraction's temporary files, each followed by
    # another file in its directory.
    write_infos(os.path.join(out, "tempname.zip"),
                [ok, (entry(".~unzip"), b"an entry"), (entry("after.txt"), b"after"),
                 (entry("sub/.~unzip"), b"deeper"), (entry("sub/.~unzip1"), b"deeper 1"),
                 (entry("sub/after.txt"), b"after")])
    write_infos(os.path.join(out, "attributes.zip"),
                [ok, (entry("tool.sh", stat.S_IFREG | 0o755, (2001, 2, 3, 4, 5, 6)), b"#!/bin/sh\n"),
                 (entry("setid", stat.S_IFREG | 0o6755), b"x"),
                 (entry("private/", stat.S_IFDIR | 0o750, (2002, 3, 4, 5, 6, 8)), b""),
                 (entry("private/readonly.txt", stat.S_IFREG | 0o444), b"ro"),
                 (entry("数据/文件.txt"), "中文".encode())])
    # zipfile ends a name at a NUL byte, so the names are written with a
    # stand-in character and patched afterwards. (Not "nul.zip": Windows
    # opens that name as its null device.)
    nul_names = ["..\0/..\0/outside/nul.txt", "..\0/..\0/outside/nuldir/", "name\0.txt"]
    write_infos(os.path.join(out, "nul_byte.zip"),
                [ok] + [(entry(n.replace("\0", "#"), stat.S_IFDIR | 0o755), b"") if n.endswith("/")
                        else (entry(n.replace("\0", "#")), b"nul") for n in nul_names])
    for n in nul_names:
        patch_name(os.path.join(out, "nul_byte.zip"), n, n.replace("\0", "#"))
    long_name = "/".join(["d" * 200] * 25) + "/deep.txt"
    write_infos(os.path.join(out, "long.zip"), [ok, (entry(long_name), b"deep")])
    # Too long on every system: a name of 256 characters, a path of more
    # than 32767.
    write_infos(os.path.join(out, "long_name.zip"),
                [ok, (entry("n" * 256), b"too long"), (entry("/".join(["w" * 250] * 132) + "/deep.txt"), b"too deep")])
    # Windows counts UTF-16 units, POSIX bytes: 104 units, 304 bytes.
    write_infos(os.path.join(out, "wide_name.zip"), [ok, (entry("长" * 100 + ".txt"), b"wide")])
    # Names Windows keeps for devices, streams, and names its file systems
    # refuse or change (a trailing dot or blank is dropped when opened).
    reserved = ["CON", "nul.txt", "Aux.dat", "com1", "LPT9.log", "dir/prn", "CONIN$", "com\u00b9.txt",
                "stream.txt:hidden", "ads.txt::$DATA", "dot.", "blank ", "dots./x.txt",
                "a<b", "a>b", "a|b", "a?b", "a*b", 'a"b', "ctl\x01"]
    write_infos(os.path.join(out, "reserved.zip"), [ok] + [(entry(n), b"reserved") for n in reserved])

    # An entry whose data runs past the size its headers claim: with the
    # checksum of the claimed bytes it yields exactly those, otherwise it fails.
    payload = b"A" * 10 + b"B" * 90
    stored = entry("big.txt")
    stored.compress_type = zipfile.ZIP_STORED
    write_infos(os.path.join(out, "oversize.zip"), [ok, (stored, payload)])
    patch_sizes(os.path.join(out, "oversize.zip"), "big.txt", 10, zlib.crc32(payload[:10]))
    write_infos(os.path.join(out, "oversize_bad_crc.zip"),
                [ok, (entry("big.txt"), payload), (entry("after.txt"), b"x")])
    patch_sizes(os.path.join(out, "oversize_bad_crc.zip"), "big.txt", 10)
    write_infos(os.path.join(out, "undersize.zip"), [ok, (entry("short.txt"), payload), (entry("after.txt"), b"x")])
    patch_sizes(os.path.join(out, "undersize.zip"), "short.txt", 100000)

    write_infos(os.path.join(out, "whole.zip"), [ok, (entry("a.txt"), b"a" * 5000), (entry("b.txt"), b"b" * 5000)])
    whole = open(os.path.join(out, "whole.zip"), "rb").read()
    open(os.path.join(out, "truncated.zip"), "wb").write(whole[: len(whole) // 2])
    open(os.path.join(out, "not_a_zip.zip"), "wb").write(b"this is not an archive")
    open(os.path.join(outside, "target.txt"), "wb").write(b"sentinel")


if __name__ == "__main__":
    main()
