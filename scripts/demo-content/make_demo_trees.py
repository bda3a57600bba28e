#!/usr/bin/env python3
"""Writes three versions of a small game installation, from which the demo
and the end-to-end test build their update packages:

    make_demo_trees.py OUT_DIR [--scale S]

makes OUT_DIR/1.0.0, OUT_DIR/1.0.1 and OUT_DIR/1.0.2 (S scales every size;
1 gives trees of 30 to 42 MB, 0.05 trees of about 2 MB for tests). The
content is the same on every run with the same scale (fixed seed), so
packages built from it are too.

From 1.0.0 to 1.0.1: entries of the pack "login.dat" rewritten in place,
one grown and two added; a texture changed; a codec removed (its directory
keeps another file); a new directory of maps; the readme changed.
From 1.0.1 to 1.0.2: one pack entry shrinks, one more is added; a map and
the readme change.

A pack is laid out as the launcher's merge leaves it, so that one package
between consecutive versions brings exactly the next tree: an entry that
does not grow is rewritten in place (the rest of its old bytes stay), a
grown or new entry is appended after the end of the data file, and the
data file never shrinks."""
import argparse
import os
import random
import struct

# The index header is opaque to the launcher; the merge never rewrites it.
HEADER = b"PACK" + bytes(132)
RECORD = "<IIHHII"  # data offset, data size, four opaque fields


class Pack:
    def __init__(self, entries):
        self.data = bytearray()
        self.records = []
        for payload in entries:
            self.add(payload)

    def copy(self):
        other = Pack([])
        other.data = bytearray(self.data)
        other.records = list(self.records)
        return other

    def _record(self, slot, offset, size):
        return (offset, size, slot & 0xFFFF, 1, 0x1000 + slot, 0)

    def add(self, payload):
        slot = len(self.records)
        self.records.append(self._record(slot, len(self.data), len(payload)))
        self.data += payload

    def replace(self, slot, payload):
        offset, size = self.records[slot][:2]
        if len(payload) > size:
            offset = len(self.data)
            self.data += payload
        else:
            self.data[offset:offset + len(payload)] = payload
        self.records[slot] = self._record(slot, offset, len(payload))

    def entry_size(self, slot):
        return self.records[slot][1]

    def write(self, tree, name):
        write(os.path.join(tree, name), bytes(self.data))
        index = HEADER + b"".join(struct.pack(RECORD, *r) for r in self.records)
        write(os.path.join(tree, name + ".i"), index)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out")
    parser.add_argument("--scale", type=float, default=1.0)
    args = parser.parse_args()
    rng = random.Random(20261214)

    def size(n):
        return max(16, int(n * args.scale))

    def blob(n):
        return rng.randbytes(size(n))

    def tree(version, pack, files):
        root = os.path.join(args.out, version)
        pack.write(root, "login.dat")
        for rel, data in files.items():
            write(os.path.join(root, rel), data)
        write(os.path.join(root, "readme.txt"), f"Demo game {version}\n".encode())

    pack100 = Pack([blob(rng.randint(2_000, 200_000)) for _ in range(40)])
    common = {f"data/ui/panel{i}.png": blob(300_000) for i in range(8)}
    common["data/sound/theme.ogg"] = blob(24_000_000)
    common["bin/codec.dll"] = blob(80_000)
    tree("1.0.0", pack100, {**common, "bin/oldcodec.dll": blob(50_000)})

    pack101 = pack100.copy()
    pack101.replace(3, rng.randbytes(pack101.entry_size(3)))
    pack101.replace(7, rng.randbytes(pack101.entry_size(7) + size(30_000)))
    pack101.add(blob(120_000))
    pack101.add(blob(60_000))
    common["data/ui/panel2.png"] = blob(310_000)
    maps = {f"data/maps/field{i}.map": blob(2_000_000) for i in range(6)}
    tree("1.0.1", pack101, {**common, **maps})

    pack102 = pack101.copy()
    pack102.replace(5, rng.randbytes(pack102.entry_size(5) // 2))
    pack102.add(blob(90_000))
    maps["data/maps/field0.map"] = blob(2_100_000)
    tree("1.0.2", pack102, {**common, **maps})


if __name__ == "__main__":
    main()
