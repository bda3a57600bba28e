"""The main window's backdrop: a moonlit mountain range with a castle on a
crag, clouds, fog, drifting embers, a vignette and a gold frame.

Everything is laid out in fractions of the image size, so one scene serves
every window size; `s` scales details drawn in pixels (the design width is
1000).
"""
import math
import random

from noise import ValueNoise, field
from raster import Canvas, clamp, gradient, hexc, mix, smoothstep

SKY = [
    (0.00, hexc("06070e")),
    (0.18, hexc("0c0f22")),
    (0.40, hexc("1b1a36")),
    (0.55, hexc("2e2240")),
    (0.66, hexc("4a2c38")),
    (0.78, hexc("6a3a2c")),
]


def _ridged(nz, x):
    return 1.0 - abs(2.0 * nz.fbm1(x) - 1.0)


class Scene:
    def __init__(self, w, h, band_top, seed=11):
        self.w, self.h = w, h
        self.s = w / 1000.0
        self.band_top = band_top
        self.nz = ValueNoise(seed)
        self.rng = random.Random(seed)
        self.cv = Canvas(w, h, (0.0, 0.0, 0.0, 1.0))
        self.moon = (0.865 * w, 0.165 * h)
        self.moon_r = 24.0 * self.s
        self.castle_x = 0.9 * w
        self._ridges()

    # Ridge lines: y of the top edge of each layer per column.
    def _ridges(self):
        w, h, s, nz = self.w, self.h, self.s, self.nz
        self.far = [h * 0.59 - h * 0.21 * _ridged(nz, x / (330.0 * s) + 3.1) ** 1.4 for x in range(w)]
        self.mid = [h * 0.69 - h * 0.15 * _ridged(nz, x / (170.0 * s) + 41.7) ** 1.2 for x in range(w)]
        near = []
        for x in range(w):
            u = x / w
            hills = h * 0.84 - h * 0.06 * nz.fbm1(x / (140.0 * s) + 90.0)
            d = max(0.0, abs(u - 0.895) / 0.13 - 0.45) / 0.55
            crag = h * 0.655 + (d ** 1.5) * h * 0.24 + h * 0.015 * nz.fbm1(x / (25.0 * s) + 7.0)
            near.append(min(hills, crag))
        self.crag_top = max(near[int(0.855 * w):int(0.945 * w)])
        self.near_ground = near
        trees = list(near)
        x = 0.0
        while x < w * 0.74:
            u = x / w
            if u < 0.58 or u > 0.66:
                height = (10.0 + self.rng.random() * 22.0) * s
                half = (4.0 + self.rng.random() * 4.0) * s
                base = near[min(w - 1, int(x))] + 2.0 * s
                for px in range(max(0, int(x - half)), min(w, int(x + half) + 1)):
                    top = base - height * (1.0 - abs(px + 0.5 - x) / half)
                    trees[px] = min(trees[px], top)
            x += (5.0 + self.rng.random() * 9.0) * s
        self.near = trees

    def sky(self):
        cv, w, h = self.cv, self.w, self.h
        for y in range(h):
            c = gradient(SKY, y / h)
            base = y * w
            for x in range(w):
                cv.r[base + x], cv.g[base + x], cv.b[base + x] = c[0], c[1], c[2]
        mx, my = self.moon
        cv.glow(mx, my, 0.24 * w, hexc("5a4068"), 0.45)
        cv.glow(0.88 * w, 0.66 * h, 0.2 * w, hexc("b0602c"), 0.35)
        cv.glow(mx, my, 55.0 * self.s, hexc("e8c890"), 0.3)

    def clouds(self):
        w, h, s, nz, cv = self.w, self.h, self.s, self.nz, self.cv
        mx, my = self.moon
        dens = field(w, int(h * 0.52), 4, lambda x, y: nz.fbm2(x / (260.0 * s) + 5.0, y / (55.0 * s)))
        dark = hexc("16162c")
        lit = hexc("c8a890")
        self.cloud = dens
        for y in range(int(h * 0.52)):
            v = y / h
            band = smoothstep(0.03, 0.12, v) * (1.0 - smoothstep(0.36, 0.5, v))
            base = y * w
            for x in range(w):
                d = smoothstep(0.5, 0.78, dens[base + x]) * band
                if d <= 0.01:
                    continue
                dist = math.hypot(x - mx, (y - my) * 1.6)
                light = math.exp(-dist / (170.0 * s)) * 0.75 + 0.08
                cv.over(base + x, mix(dark, lit, light), d * 0.8)

    def stars(self):
        w, h, cv = self.w, self.h, self.cv
        mx, my = self.moon
        for _ in range(int(160 * self.s)):
            x = self.rng.randrange(w)
            y = self.rng.randrange(int(h * 0.45))
            if math.hypot(x - mx, y - my) < 90 * self.s:
                continue
            veil = smoothstep(0.5, 0.7, self.cloud[y * w + x])
            k = (0.25 + self.rng.random() * 0.55) * (1.0 - veil)
            cv.add(y * w + x, hexc("dfe4ff"), k)
            if k > 0.6:
                cv.glow(x + 0.5, y + 0.5, 1.2, hexc("dfe4ff"), 0.25)

    def moon_disc(self):
        mx, my = self.moon
        r = self.moon_r
        face = hexc("f4e8c8")
        shade = hexc("c9b48a")
        nz = self.nz

        def shader(x, y):
            d = math.hypot(x + 0.5 - mx, y + 0.5 - my)
            cov = clamp(r - d + 0.5)
            if cov <= 0.0:
                return None
            limb = (d / r) ** 2
            mottled = nz.fbm2(x / (9.0 * self.s), y / (9.0 * self.s), 3)
            c = mix(face, shade, clamp(limb * 0.5 + (mottled - 0.45) * 0.7))
            return c, cov
        self.cv.paint(shader, (mx - r - 2, my - r - 2, mx + r + 2, my + r + 2))

    def mountains(self):
        w, h, s, cv = self.w, self.h, self.s, self.cv
        mx = self.moon[0]
        layers = [
            (self.far, self.far, hexc("2c2944"), hexc("1d1b31"), hexc("8a7696"), 0.5),
            (self.mid, self.mid, hexc("181829"), hexc("0f0f1c"), hexc("6a5478"), 0.35),
            (self.near, None, hexc("08080f"), hexc("050509"), hexc("4a3a52"), 0.25),
        ]
        for ridge, fog_line, top_c, bottom_c, rim_c, rim_k in layers:
            for x in range(w):
                ry = ridge[x]
                toward_moon = math.exp(-abs(x - mx) / (300.0 * s))
                y0 = int(ry)
                for y in range(y0, h):
                    cov = clamp(y + 1.0 - ry)
                    depth = clamp((y - ry) / (h * 0.25))
                    c = mix(top_c, bottom_c, depth)
                    rim = clamp(1.0 - (y - ry) / (2.5 * s)) * rim_k * (0.3 + toward_moon)
                    if rim > 0.0:
                        c = mix(c, rim_c, clamp(rim))
                    cv.over(y * w + x, c, cov)
            if fog_line:
                self._fog(fog_line)

    def _fog(self, ridge):
        """A veil of mist settling at the foot of a mountain layer."""
        w, h, s, nz, cv = self.w, self.h, self.s, self.nz, self.cv
        mist = hexc("46405e")
        low = int(min(ridge))
        seed = ridge[0]
        for y in range(low, h):
            base = y * w
            for x in range(0, w, 1):
                depth = y - ridge[x]
                if depth < 8.0 * s:
                    continue
                k = smoothstep(8.0 * s, 70.0 * s, depth) * (1.0 - smoothstep(70.0 * s, 160.0 * s, depth))
                if k <= 0.02:
                    continue
                n = nz.noise2(x / (90.0 * s) + seed, y / (22.0 * s))
                cv.over(base + x, mist, k * (0.12 + 0.22 * n))

    def castle(self):
        s, cv = self.s, self.cv
        cx = self.castle_x
        base = self.crag_top + 6.0 * s
        rects = [
            (-14, 150, 14, -1),   # keep
            (-52, 105, -34, -1),  # left tower
            (32, 95, 48, -1),     # right tower
            (-78, 70, -66, -1),   # turret
            (-62, 52, 58, -1),    # curtain wall
            (-1.0, 215, 1.0, 180),  # flag pole (bottom >= 0: ends in the air)
        ]
        for i in range(12):
            left = -60 + i * 10
            rects.append((left, 58, left + 5, 50))  # merlons
        roofs = [(0, 198, 19, 148), (-43, 138, 12, 103), (40, 124, 11, 93), (-72, 88, 8, 68)]
        flag = [(1.0, 214), (16.0, 209), (1.0, 204)]

        def inside(px, py):
            ground = self.near_ground[min(self.w - 1, int(px))] + 2.0
            for l, t, r, b in rects:
                bottom = ground if b < 0 else base - b * s
                if cx + l * s <= px <= cx + r * s and base - t * s <= py <= bottom:
                    return True
            for ax, top, half, bottom in roofs:
                yt = base - top * s
                yb = base - bottom * s
                if yt <= py <= yb:
                    spread = (py - yt) / (yb - yt) * half * s
                    if abs(px - (cx + ax * s)) <= spread:
                        return True
            (x1, y1), (x2, y2), (x3, y3) = [(cx + fx * s, base - fy * s) for fx, fy in flag]
            if x1 <= px <= x2:
                t = (px - x1) / (x2 - x1)
                if y1 + (y2 - y1) * t <= py <= y3 + (y2 - y3) * t:
                    return True
            return False

        colour = hexc("07070d")
        offsets = [(i + 0.5) / 3.0 for i in range(3)]

        def shader(x, y):
            hits = sum(1 for oy in offsets for ox in offsets if inside(x + ox, y + oy))
            return (colour, hits / 9.0) if hits else None
        cv.paint(shader, (cx - 82 * s, base - 220 * s, cx + 62 * s, self.h))
        warm = hexc("ffb24a")
        windows = [(-3, 122, 5, 8), (-4, 84, 6, 9), (-45, 86, 4, 7), (38, 72, 4, 6), (-27, 36, 4, 6), (14, 38, 4, 6)]
        for fx, fy, ww, wh in windows:
            x0 = cx + fx * s
            y0 = base - fy * s
            cv.round_rect(x0, y0, x0 + ww * s, y0 + wh * s, 1.0 * s, lambda x, y: warm)
            cv.glow(x0 + ww * s / 2, y0 + wh * s / 2, 6.0 * s, hexc("ff9a3a"), 0.35)

    def embers(self):
        w, h, s, cv, rng = self.w, self.h, self.s, self.cv, self.rng
        tones = [hexc("ffb454"), hexc("ff8a3a"), hexc("ffd890")]
        for _ in range(int(90 * s)):
            x = rng.random() * w
            y = h * (0.42 + 0.58 * (rng.random() ** 0.6))
            size = (0.7 + rng.random() * 1.3) * s
            tone = rng.choice(tones)
            cv.glow(x, y, size, tone, 0.9)
            cv.glow(x, y, size * 4.0, tone, 0.12)
        for _ in range(int(14 * s)):
            x = rng.random() * w
            y = h * (0.55 + 0.45 * rng.random())
            cv.glow(x, y, (6.0 + rng.random() * 8.0) * s, tones[0], 0.05)

    def finish(self):
        w, h, s, cv = self.w, self.h, self.s, self.cv
        for y in range(h):
            v = y / h
            base = y * w
            band = 0.0
            if self.band_top is not None and y >= self.band_top:
                band = 0.35 + 0.3 * smoothstep(self.band_top, h, y)
            for x in range(w):
                u = x / w
                d = math.hypot((u - 0.5) / 0.55, (v - 0.42) / 0.62)
                k = 1.0 - 0.6 * smoothstep(0.45, 1.2, d)
                i = base + x
                cv.r[i] *= k
                cv.g[i] *= k
                cv.b[i] *= k
                if band:
                    cv.over(i, hexc("04050a"), band)
        if self.band_top is not None:
            gold = hexc("c9a25a")
            line = self.band_top
            for x in range(w):
                fade = math.sin(math.pi * x / w) ** 0.7
                cv.over(line * w + x, gold, 0.55 * fade)
                cv.over((line + 1) * w + x, hexc("000000"), 0.5 * fade)
        radius = 6.0
        frame = hexc("b08a44")
        cv.round_rect(0, 0, w, h, radius, lambda x, y: frame, width=1.0)
        cv.round_rect(1, 1, w - 1, h - 1, radius - 1, lambda x, y: hexc("000000", 0.6), width=1.0)
        cv.round_rect(4, 4, w - 4, h - 4, radius - 2, lambda x, y: hexc("c9a25a", 0.16), width=1.0)


def render(w, h, band_top=None, seed=11):
    """band_top: y where the darker bottom band starts, or None for none."""
    scene = Scene(w, h, band_top, seed)
    scene.sky()
    scene.clouds()
    scene.stars()
    scene.moon_disc()
    scene.mountains()
    scene.castle()
    scene.embers()
    scene.finish()
    return scene.cv
