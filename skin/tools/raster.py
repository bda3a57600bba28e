"""A float RGBA canvas with straight-alpha compositing and a few shape helpers.

Colours are tuples of floats in 0..1. Shapes are drawn through signed
distance functions so edges come out anti-aliased without supersampling.
"""
import math

# 4x4 ordered-dither thresholds: hides banding in dark gradients while the
# repeating pattern still deflates well.
_BAYER = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5]


def hexc(text, alpha=1.0):
    text = text.lstrip("#")
    return (int(text[0:2], 16) / 255.0, int(text[2:4], 16) / 255.0, int(text[4:6], 16) / 255.0, alpha)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def smoothstep(e0, e1, x):
    t = clamp((x - e0) / (e1 - e0))
    return t * t * (3.0 - 2.0 * t)


def gradient(stops, t):
    """stops: [(position, colour), ...] in ascending position."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0))
    return stops[-1][1]


def sd_round_rect(x, y, left, top, right, bottom, radius):
    """Signed distance from a pixel centre to a rounded rectangle (negative inside)."""
    cx = (left + right) / 2.0
    cy = (top + bottom) / 2.0
    hx = (right - left) / 2.0 - radius
    hy = (bottom - top) / 2.0 - radius
    qx = abs(x + 0.5 - cx) - hx
    qy = abs(y + 0.5 - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def coverage(distance):
    return clamp(0.5 - distance)


class Canvas:
    def __init__(self, width, height, colour=(0.0, 0.0, 0.0, 0.0)):
        self.w = width
        self.h = height
        n = width * height
        self.r = [colour[0]] * n
        self.g = [colour[1]] * n
        self.b = [colour[2]] * n
        self.a = [colour[3]] * n

    def over(self, i, c, alpha):
        """Composite colour c (its own alpha times alpha) over pixel i."""
        sa = c[3] * alpha
        if sa <= 0.0:
            return
        da = self.a[i]
        oa = sa + da * (1.0 - sa)
        k = da * (1.0 - sa)
        self.r[i] = (c[0] * sa + self.r[i] * k) / oa
        self.g[i] = (c[1] * sa + self.g[i] * k) / oa
        self.b[i] = (c[2] * sa + self.b[i] * k) / oa
        self.a[i] = oa

    def add(self, i, c, amount):
        """Additive light, for glows."""
        self.r[i] = min(1.0, self.r[i] + c[0] * amount)
        self.g[i] = min(1.0, self.g[i] + c[1] * amount)
        self.b[i] = min(1.0, self.b[i] + c[2] * amount)

    def paint(self, shader, box=None):
        """shader(x, y) -> (colour, alpha) or None, composited over the canvas."""
        x0, y0, x1, y1 = box if box else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        for y in range(y0, y1):
            base = y * self.w
            for x in range(x0, x1):
                res = shader(x, y)
                if res is not None:
                    self.over(base + x, res[0], res[1])

    def round_rect(self, left, top, right, bottom, radius, colour_at, width=None):
        """Fill (or, with width, stroke inside the edge) a rounded rectangle.
        colour_at(x, y) gives the colour at a pixel."""
        def shader(x, y):
            d = sd_round_rect(x, y, left, top, right, bottom, radius)
            cov = coverage(d)
            if width is not None:
                cov = min(cov, coverage(-d - width))
            if cov <= 0.0:
                return None
            return colour_at(x, y), cov
        self.paint(shader, (left - 1, top - 1, right + 1, bottom + 1))

    def glow(self, cx, cy, radius, colour, strength):
        """Additive soft light falling off with a Gaussian."""
        reach = radius * 3.0
        inv = 1.0 / (radius * radius)
        for y in range(max(0, int(cy - reach)), min(self.h, int(cy + reach) + 1)):
            base = y * self.w
            dy = y + 0.5 - cy
            for x in range(max(0, int(cx - reach)), min(self.w, int(cx + reach) + 1)):
                dx = x + 0.5 - cx
                k = math.exp(-(dx * dx + dy * dy) * inv) * strength
                if k > 0.002:
                    self.add(base + x, colour, k)

    def rows(self, alpha):
        out = []
        for y in range(self.h):
            row = bytearray()
            base = y * self.w
            for x in range(self.w):
                i = base + x
                d = (_BAYER[(y & 3) * 4 + (x & 3)] + 0.5) / 16.0
                row.append(min(255, int(self.r[i] * 255.0 + d)))
                row.append(min(255, int(self.g[i] * 255.0 + d)))
                row.append(min(255, int(self.b[i] * 255.0 + d)))
                if alpha:
                    row.append(min(255, int(self.a[i] * 255.0 + 0.5)))
            out.append(bytes(row))
        return out
