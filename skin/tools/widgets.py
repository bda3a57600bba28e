"""Button faces, progress parts, option marks, dividers and panel faces.

Each function returns a Canvas at the exact size the skin places it, so
the library's stretching never blurs a border.
"""
import math

from backdrop import render as render_scene
from noise import ValueNoise
from raster import Canvas, clamp, gradient, hexc, mix, sd_round_rect, coverage, smoothstep

GOLD_RING = [(0.0, hexc("fff0b8")), (0.35, hexc("e0b458")), (0.65, hexc("a8742a")), (1.0, hexc("6a4414"))]
GREY_RING = [(0.0, hexc("9a968f")), (0.5, hexc("615d58")), (1.0, hexc("3a3632"))]

ENTER_STATES = {
    # body top, body bottom, ring stops, ring lift, glow, gloss
    "normal": ("a23418", "4a0e06", GOLD_RING, 0.0, 0.38, 0.2),
    "hot": ("c84a20", "641808", GOLD_RING, 0.35, 0.65, 0.24),
    "pushed": ("3e0a04", "7a2410", GOLD_RING, -0.25, 0.2, 0.0),
    "disabled": ("3a3532", "1c1917", GREY_RING, 0.0, 0.0, 0.06),
}


def _diamond(cv, cx, cy, half, colour, alpha=1.0):
    def shader(x, y):
        d = (abs(x + 0.5 - cx) + abs(y + 0.5 - cy) - half) / 1.4142
        cov = coverage(d)
        return (colour, cov * alpha) if cov > 0.0 else None
    cv.paint(shader, (cx - half - 1, cy - half - 1, cx + half + 1, cy + half + 1))


def _inside(cv, left, top, right, bottom, radius, shader):
    """Paint shader(x, y) -> (colour, alpha) clipped to a rounded rectangle."""
    def clipped(x, y):
        cov = coverage(sd_round_rect(x, y, left, top, right, bottom, radius))
        if cov <= 0.0:
            return None
        res = shader(x, y)
        return (res[0], res[1] * cov) if res else None
    cv.paint(clipped, (left, top, right, bottom))


def enter_button(w, h, state):
    body_top, body_bottom, ring, lift, glow, gloss = ENTER_STATES[state]
    cv = Canvas(w, h)
    r = 10.0

    def ring_colour(x, y):
        c = gradient(ring, y / h)
        if lift > 0:
            return mix(c, hexc("fff6d8"), lift)
        return mix(c, hexc("000000"), -lift)
    cv.round_rect(0, 0, w, h, r, ring_colour)
    cv.round_rect(2, 2, w - 2, h - 2, r - 2, lambda x, y: hexc("2a0c04"))
    top_c, bottom_c = hexc(body_top), hexc(body_bottom)
    cv.round_rect(3, 3, w - 3, h - 3, r - 3, lambda x, y: mix(top_c, bottom_c, y / h))
    if glow > 0:
        warm = hexc("ffb44c")

        def glow_shader(x, y):
            d = math.hypot((x + 0.5 - w / 2) / (w * 0.42), (y + 0.5 - h * 0.62) / (h * 0.5))
            k = math.exp(-d * d * 1.6) * glow
            return (warm, k) if k > 0.01 else None
        _inside(cv, 3, 3, w - 3, h - 3, r - 3, glow_shader)
    if gloss > 0:
        white = hexc("ffffff")
        _inside(cv, 4, 4, w - 4, h * 0.5, r - 4,
                lambda x, y: (white, gloss * (1.0 - smoothstep(4, h * 0.5, y))))
    if state == "pushed":
        shadow = hexc("000000")
        _inside(cv, 3, 3, w - 3, h - 3, r - 3, lambda x, y: (shadow, 0.45 * (1.0 - smoothstep(3, h * 0.35, y))))
    accent = hexc("f4d488") if state != "disabled" else hexc("8a8680")
    for cx in (13.0, w - 13.0):
        _diamond(cv, cx, h / 2.0, 4.0, accent, 0.9)
    return cv


SIDE_STATES = {
    # body top, body bottom, body alpha, border, highlight, accent, warm light
    "normal": ("262a3e", "13151f", 0.9, "8a6a3a", 0.08, "c9a25a", 0.0),
    "hot": ("363c5c", "1c2034", 0.95, "e8c474", 0.14, "ffe09a", 0.16),
    "pushed": ("0e101a", "1e2132", 0.95, "b08a48", 0.0, "a07a30", 0.05),
}


def side_button(w, h, state, ornament=True):
    top, bottom, alpha, border, highlight, accent, warmth = SIDE_STATES[state]
    cv = Canvas(w, h)
    r = 5.0
    cv.round_rect(0, 0, w, h, r, lambda x, y: hexc(border))
    top_c, bottom_c = hexc(top, alpha), hexc(bottom, alpha)
    # The body replaces the border colour inside, so clear first, then fill.
    inner = Canvas(w, h)
    inner.round_rect(1, 1, w - 1, h - 1, r - 1, lambda x, y: mix(top_c, bottom_c, y / h))
    for i in range(w * h):
        if inner.a[i] > 0.0:
            k = clamp(inner.a[i] / alpha) if alpha else 0.0
            cv.r[i] = cv.r[i] + (inner.r[i] - cv.r[i]) * k
            cv.g[i] = cv.g[i] + (inner.g[i] - cv.g[i]) * k
            cv.b[i] = cv.b[i] + (inner.b[i] - cv.b[i]) * k
            cv.a[i] = cv.a[i] + (inner.a[i] - cv.a[i]) * k
    if highlight:
        white = hexc("ffffff")
        _inside(cv, 1, 1, w - 1, 3, 1, lambda x, y: (white, highlight))
    if warmth:
        warm = hexc("ff9a40")
        _inside(cv, 1, 1, w - 1, h - 1, r - 1,
                lambda x, y: (warm, warmth * math.exp(-((x - 14.0) / (w * 0.35)) ** 2)))
    if ornament:
        _diamond(cv, 15.0, h / 2.0, 3.5, hexc(accent))
        if state == "hot":
            cv.glow(15.0, h / 2.0, 5.0, hexc("ffb454"), 0.25)
    return cv


SERVER_STATES = {
    # body top, body bottom, border, chevron points up (popup closed)
    "normal": ("161826", "0d0f18", "b08a48", True),
    "hot": ("242840", "141622", "e8c474", True),
    "selected": ("3e2c18", "22160a", "e8c474", False),
    "selectedhot": ("4a3520", "2a1c0e", "f4d488", False),
}


def server_button(w, h, state):
    """The server choice: a framed field with a chevron at the right that
    points to where the server list opens (up) or, while it is open, down."""
    top, bottom, border, up = SERVER_STATES[state]
    cv = Canvas(w, h)
    cv.round_rect(0, 0, w, h, 4.0, lambda x, y: hexc(border))
    top_c, bottom_c = hexc(top), hexc(bottom)
    cv.round_rect(1, 1, w - 1, h - 1, 3.0, lambda x, y: mix(top_c, bottom_c, y / h))
    gold = hexc("f0c868")
    cx, cy, half = w - 16.0, h / 2.0, 5.0

    def chevron(x, y):
        px, py = x + 0.5 - cx, y + 0.5 - cy
        if not up:
            py = -py
        # A filled triangle: apex 3 px above the centre, base 3 px below.
        d = max(-3.0 - py, py - 3.0, abs(px) - (py + 3.0) / 6.0 * half)
        cov = coverage(d)
        return (gold, cov) if cov > 0.0 else None
    cv.paint(chevron, (cx - half - 2, cy - half - 2, cx + half + 2, cy + half + 2))
    return cv


CAPTION_STATES = {
    # background (None: transparent), background alpha, glyph colour
    "normal": (None, 0.0, "d8c8a0"),
    "hot": ("ffffff", 0.2, "fff2d0"),
    "pushed": ("000000", 0.35, "c8b890"),
}
CLOSE_STATES = {
    "normal": (None, 0.0, "d8c8a0"),
    "hot": ("b02a1c", 0.9, "fff2d0"),
    "pushed": ("7a1a10", 1.0, "e8d8b0"),
}


def caption_button(w, h, kind, state):
    """Minimise (a bar) or close (a cross) for the top-right corner."""
    bg, bg_alpha, glyph = (CLOSE_STATES if kind == "close" else CAPTION_STATES)[state]
    cv = Canvas(w, h)
    if bg:
        cv.round_rect(0, 0, w, h, 4.0, lambda x, y: hexc(bg, bg_alpha))
    cx, cy, half = w / 2.0, h / 2.0, 5.0
    if kind == "close":
        segments = [((cx - half, cy - half), (cx + half, cy + half)), ((cx - half, cy + half), (cx + half, cy - half))]
    else:
        segments = [((cx - half, cy + 0.5), (cx + half, cy + 0.5))]
    colour = hexc(glyph)

    def shader(x, y):
        px, py = x + 0.5, y + 0.5
        best = 9.0
        for (ax, ay), (bx, by) in segments:
            vx, vy = bx - ax, by - ay
            t = clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy))
            best = min(best, math.hypot(px - ax - vx * t, py - ay - vy * t))
        cov = coverage(best - 0.8)
        return (colour, cov) if cov > 0.0 else None
    cv.paint(shader, (cx - half - 2, cy - half - 2, cx + half + 2, cy + half + 2))
    return cv


def progress_fill(w, h):
    cv = Canvas(w, h)
    stops = [(0.0, hexc("fff2b8")), (0.45, hexc("e8b650")), (1.0, hexc("a0681a"))]
    cv.paint(lambda x, y: (gradient(stops, (y + 0.5) / h), 1.0))
    return cv


def progress_marker(size):
    cv = Canvas(size, size)
    c = size / 2.0
    core = hexc("fff8e0")
    halo = hexc("ffb848")

    def shader(x, y):
        dx = x + 0.5 - c
        dy = y + 0.5 - c
        d = math.hypot(dx, dy) / c
        rays = max(0.0, 1.0 - abs(dx) / 1.2) * (1.0 - abs(dy) / c) + max(0.0, 1.0 - abs(dy) / 1.2) * (1.0 - abs(dx) / c)
        a = clamp(math.exp(-d * d * 6.0) + rays * 0.6)
        if a <= 0.003:
            return None
        return mix(halo, core, clamp(1.2 - d * 1.5)), a
    cv.paint(shader)
    return cv


def option_mark(w, h, kind, state):
    """A radio dot or a check box at the left of an option; the rest stays
    transparent so the library's text shows beside it."""
    cv = Canvas(w, h)
    ring = hexc("e8c474") if state in ("hot", "selectedhot") else hexc("9a7a44")
    fill = hexc("10121c")
    cy = h / 2.0
    if kind == "radio":
        cx, rad = 11.0, 7.0
        cv.round_rect(cx - rad, cy - rad, cx + rad, cy + rad, rad, lambda x, y: ring)
        cv.round_rect(cx - rad + 1.5, cy - rad + 1.5, cx + rad - 1.5, cy + rad - 1.5, rad - 1.5, lambda x, y: fill)
        if state.startswith("selected"):
            cv.glow(cx, cy, 4.0, hexc("ffb454"), 0.25)
            cv.round_rect(cx - 3.5, cy - 3.5, cx + 3.5, cy + 3.5, 3.5, lambda x, y: hexc("f4cc6c"))
    else:
        left, top = 4.0, cy - 7.0
        cv.round_rect(left, top, left + 14, top + 14, 2.5, lambda x, y: ring)
        cv.round_rect(left + 1.5, top + 1.5, left + 12.5, top + 12.5, 1.5, lambda x, y: fill)
        if state.startswith("selected"):
            tick = hexc("f4cc6c")
            segments = [((left + 3.5, top + 7.5), (left + 6.0, top + 10.5)), ((left + 6.0, top + 10.5), (left + 11.0, top + 3.5))]

            def shader(x, y):
                px, py = x + 0.5, y + 0.5
                best = 9.0
                for (ax, ay), (bx, by) in segments:
                    vx, vy = bx - ax, by - ay
                    t = clamp(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy))
                    best = min(best, math.hypot(px - ax - vx * t, py - ay - vy * t))
                cov = coverage(best - 1.1)
                return (tick, cov) if cov > 0.0 else None
            cv.paint(shader, (left, top, left + 14, top + 14))
    return cv


def divider(w, h):
    cv = Canvas(w, h)
    gold = hexc("d4ae62")
    cy = h / 2.0

    def line(x, y):
        fade = smoothstep(0.0, 0.45, x / w) * smoothstep(0.0, 0.45, 1.0 - x / w)
        cov = clamp(1.0 - abs(y + 0.5 - cy))
        return (gold, cov * fade * 0.85) if cov > 0 else None
    cv.paint(line)
    _diamond(cv, w / 2.0, cy, min(5.0, h / 2.0 - 0.5), gold)
    for dx in (-12.0, 12.0):
        _diamond(cv, w / 2.0 + dx, cy, 2.0, gold, 0.8)
    return cv


def panel_face(w, h, title_band=0, seed=5):
    """Dark stone face with a faint texture, a gold frame and an optional
    title band."""
    cv = Canvas(w, h, (0.0, 0.0, 0.0, 1.0))
    nz = ValueNoise(seed)
    top, bottom = hexc("171a28"), hexc("08090f")
    for y in range(h):
        base = y * w
        for x in range(w):
            n = nz.fbm2(x / 60.0, y / 20.0, 3)
            c = mix(top, bottom, y / h)
            k = 0.9 + 0.2 * n
            cv.r[base + x], cv.g[base + x], cv.b[base + x] = c[0] * k, c[1] * k, c[2] * k
    if title_band:
        band = hexc("05060b")
        cv.paint(lambda x, y: (band, 0.55), (0, 0, w, title_band))
        gold = hexc("c9a25a")
        for x in range(w):
            fade = math.sin(math.pi * x / w) ** 0.6
            cv.over(title_band * w + x, gold, 0.6 * fade)
    cv.round_rect(0, 0, w, h, 4.0, lambda x, y: hexc("8a6a3a"), width=1.0)
    cv.round_rect(3, 3, w - 3, h - 3, 2.0, lambda x, y: hexc("c9a25a", 0.12), width=1.0)
    return cv


def dimmed_scene(w, h):
    """The main scene, darkened, as the face of the settings backdrop."""
    cv = render_scene(w, h)
    for i in range(w * h):
        cv.r[i] *= 0.55
        cv.g[i] *= 0.55
        cv.b[i] *= 0.55
    cv.round_rect(0, 0, w, h, 6.0, lambda x, y: hexc("b08a44"), width=1.0)
    return cv
