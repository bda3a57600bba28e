"""Deterministic value noise and fractal sums, 1-D and 2-D."""
import math
import random


class ValueNoise:
    def __init__(self, seed):
        rng = random.Random(seed)
        self.values = [rng.random() for _ in range(256)]
        self.perm = list(range(256))
        rng.shuffle(self.perm)

    def _v(self, ix, iy=0):
        p = self.perm
        return self.values[p[(p[ix & 255] + iy) & 255]]

    def noise1(self, x):
        ix = math.floor(x)
        t = x - ix
        t = t * t * (3.0 - 2.0 * t)
        a = self._v(ix)
        return a + (self._v(ix + 1) - a) * t

    def noise2(self, x, y):
        ix = math.floor(x)
        iy = math.floor(y)
        tx = x - ix
        ty = y - iy
        tx = tx * tx * (3.0 - 2.0 * tx)
        ty = ty * ty * (3.0 - 2.0 * ty)
        a = self._v(ix, iy)
        b = self._v(ix + 1, iy)
        c = self._v(ix, iy + 1)
        d = self._v(ix + 1, iy + 1)
        top = a + (b - a) * tx
        return top + (c + (d - c) * tx - top) * ty

    def fbm1(self, x, octaves=5, gain=0.5):
        total, amp, norm = 0.0, 1.0, 0.0
        for o in range(octaves):
            total += self.noise1(x * (2 ** o) + o * 17.3) * amp
            norm += amp
            amp *= gain
        return total / norm

    def fbm2(self, x, y, octaves=4, gain=0.5):
        total, amp, norm = 0.0, 1.0, 0.0
        for o in range(octaves):
            f = 2 ** o
            total += self.noise2(x * f + o * 31.7, y * f + o * 11.1) * amp
            norm += amp
            amp *= gain
        return total / norm


def field(width, height, step, sample):
    """sample(x, y) evaluated on a coarse grid every `step` pixels and
    bilinearly interpolated to full size; returns a flat list."""
    gw = width // step + 2
    gh = height // step + 2
    grid = [[sample(gx * step, gy * step) for gx in range(gw)] for gy in range(gh)]
    out = [0.0] * (width * height)
    inv = 1.0 / step
    for y in range(height):
        gy = y * inv
        iy = int(gy)
        ty = gy - iy
        row0 = grid[iy]
        row1 = grid[iy + 1]
        base = y * width
        for x in range(width):
            gx = x * inv
            ix = int(gx)
            tx = gx - ix
            a = row0[ix] + (row0[ix + 1] - row0[ix]) * tx
            b = row1[ix] + (row1[ix + 1] - row1[ix]) * tx
            out[base + x] = a + (b - a) * ty
    return out
