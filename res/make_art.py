#!/usr/bin/env python3
"""Draws the installer's artwork: the main window's background, the two folder marks
and the program's icon.

Run from anywhere: python3 res/make_art.py. Pure standard library for the pictures
(a seeded random, so every run draws the same thing); ImageMagick's convert only adds
the title text and writes the JPEG and the Windows icon.

  background.jpg  506 x 310  dusk over the hills of the mod, a ruined tower at the left,
                             the title and "traduction française" in the upper left;
                             the right half stays calm for the window's controls
  status_yes.png  24 x 24    green disc with a check mark (valid game folder)
  status_no.png   24 x 24    red disc with a cross (invalid game folder)
  icon.png        256 x 256  a setting sun behind a tower; icon.ico for Windows

The background and the two marks are also drawn at twice their size, for screens
scaled to 150 % or 200 % (background@2x.jpg, status_yes@2x.png, status_no@2x.png): the
same picture, each pixel of the drawing taken at its own place rather than enlarged.
"""
import math
import os
import random
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write_png(path, width, height, rgba):
    """rgba: list of rows, each a list of (r, g, b, a) tuples of 0..255."""
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rgba)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ridge(width, seed, base, rough, scale):
    """A hill line: heights (pixels from the top) by midpoint displacement."""
    rnd = random.Random(seed)
    n = 1
    while n < width:
        n *= 2
    pts = [0.0] * (n + 1)
    pts[0], pts[n] = rnd.uniform(-1, 1), rnd.uniform(-1, 1)
    step, amp = n, 1.0
    while step > 1:
        half = step // 2
        for i in range(half, n, step):
            pts[i] = (pts[i - half] + pts[i + half]) / 2 + rnd.uniform(-amp, amp)
        step, amp = half, amp * rough
    return [base + pts[x] * scale for x in range(width)]


def at(line, fx):
    """The height of a hill line between its whole-pixel points."""
    i = min(int(fx), len(line) - 2)
    return line[i] + (line[i + 1] - line[i]) * (fx - i)


def background(path_ppm, scale=1):
    w, h = 506, 310
    horizon = 205
    sky_top, sky_mid, sky_low = (14, 12, 30), (58, 30, 62), (196, 92, 48)
    sun_x, sun_y = 300, horizon - 6
    far = ridge(w, 11, 188, 0.55, 26)
    mid = ridge(w, 23, 214, 0.58, 30)
    near = ridge(w, 37, 262, 0.6, 22)
    rnd = random.Random(5)
    stars = {(rnd.randrange(w), rnd.randrange(110)): rnd.uniform(0.3, 1.0) for _ in range(90)}
    rows = []
    for py in range(h * scale):
        row = []
        y = py / scale
        for px in range(w * scale):
            x = px / scale
            t = y / horizon
            c = mix(sky_top, sky_mid, t / 0.6) if t < 0.6 else mix(sky_mid, sky_low, (t - 0.6) / 0.4)
            d = math.hypot(x - sun_x, (y - sun_y) * 1.6)
            glow = math.exp(-d / 70.0) * 0.9
            c = mix(c, (255, 170, 90), glow)
            if d < 17:
                c = mix(c, (255, 214, 150), 1.0)
            star = (int(x), int(y))
            if star in stars:
                c = mix(c, (230, 230, 255), stars[star] * (1 - t))
            # Thin clouds catching the last light.
            band = math.sin(x / 37.0 + y / 9.0) * math.sin(x / 83.0 - y / 21.0)
            if 120 < y < 190 and band > 0.55:
                c = mix(c, (120, 60, 70), (band - 0.55) * 1.2)
            if y > at(far, x):
                c = mix((44, 26, 48), (30, 18, 36), (y - at(far, x)) / 60)
            if y > at(mid, x):
                c = mix((26, 16, 30), (16, 10, 20), (y - at(mid, x)) / 60)
            if y > at(near, x):
                c = (9, 7, 12)
            row.append(c)
        rows.append(row)
    tower(rows, 70, near, scale)
    vignette(rows, w, h, scale)
    with open(path_ppm, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (w * scale, h * scale))
        for row in rows:
            f.write(bytes(int(round(v)) for px in row for v in px))


def tower(rows, cx, near, scale=1):
    """A ruined watchtower on the near hill, with one lit window."""
    ground = int(near[cx]) + 4
    top = 92
    for py in range(top * scale, ground * scale):
        y = py / scale
        width = 15 + (int(y) - top) * 0.06
        for px in range(int(cx - width) * scale, int(cx + width) * scale):
            x = px // scale
            broken = y < top + 14 and (x - cx) % 9 < 4 and x > cx - 8
            if not broken:
                rows[py][px] = (8, 6, 11)
    for py in range((top + 30) * scale, (top + 40) * scale):
        for px in range((cx - 2) * scale, (cx + 3) * scale):
            rows[py][px] = (240, 170, 80)


def vignette(rows, w, h, scale=1):
    for py in range(h * scale):
        for px in range(w * scale):
            x, y = px / scale, py / scale
            dx, dy = (x - w / 2) / (w / 2), (y - h / 2) / (h / 2)
            k = 1 - 0.35 * max(0.0, dx * dx + dy * dy - 0.35)
            rows[py][px] = tuple(v * k for v in rows[py][px])


def disc_mark(path, fill, edge, stroke_fn, scale=1):
    """24 x 24 mark (times scale), drawn at 8x and averaged down for smooth edges."""
    size, ss = 24, 8
    pixels = size * scale
    big = pixels * ss
    out = []
    for y in range(pixels):
        row = []
        for x in range(pixels):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    px = (x * ss + sx + 0.5) / big * size
                    py = (y * ss + sy + 0.5) / big * size
                    r = math.hypot(px - 12, py - 12)
                    if r > 11.2:
                        continue
                    col = edge if r > 9.8 else fill
                    if stroke_fn(px, py):
                        col = (255, 255, 255)
                    acc[0] += col[0]
                    acc[1] += col[1]
                    acc[2] += col[2]
                    acc[3] += 1
            n = ss * ss
            a = acc[3] / n
            row.append(tuple(int(acc[i] / acc[3]) if acc[3] else 0 for i in range(3)) +
                       (int(round(a * 255)),))
        out.append(row)
    write_png(path, pixels, pixels, out)


def seg_dist(px, py, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(px - (ax + t * vx), py - (ay + t * vy))


def check(px, py):
    return min(seg_dist(px, py, 6.8, 12.4, 10.4, 16.0), seg_dist(px, py, 10.4, 16.0, 17.2, 8.0)) < 1.5


def cross(px, py):
    return min(seg_dist(px, py, 8, 8, 16, 16), seg_dist(px, py, 16, 8, 8, 16)) < 1.5


def icon(path):
    size = 256
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = x - 128, y - 128
            r = math.hypot(dx, dy)
            if r > 124:
                row.append((0, 0, 0, 0))
                continue
            c = mix((30, 18, 52), (214, 102, 50), y / 200)
            if math.hypot(x - 150, y - 150) < 46:
                c = (255, 206, 140)
            if y > 176 + 10 * math.sin(x / 30.0):
                c = (14, 10, 18)
            if 64 < x < 100 and y > 70 and not (y < 86 and (x - 64) % 12 < 5):
                c = (14, 10, 18)
            if 78 < x < 86 and 104 < y < 120:
                c = (240, 170, 80)
            edge = 1.0 if r < 118 else 0.55
            row.append(tuple(int(v * edge) for v in c) + (255,))
        rows.append(row)
    write_png(path, size, size, rows)


def titled_background(name, scale):
    ppm = os.path.join(HERE, "background.ppm")
    background(ppm, scale)

    def point(x, y):
        return "+%d+%d" % (x * scale, y * scale)

    font = "DejaVu-Serif-Bold"
    subprocess.run(["convert", ppm,
                    "-font", font, "-pointsize", str(30 * scale), "-fill", "#00000090",
                    "-annotate", point(22, 50), "DUSKREACH",
                    "-fill", "#f2c88a", "-annotate", point(20, 48), "DUSKREACH",
                    "-font", "DejaVu-Serif-Italic", "-pointsize", str(13 * scale),
                    "-fill", "#d9b9c9",
                    "-annotate", point(22, 68), "traduction française · v1.0",
                    "-quality", "92", os.path.join(HERE, name)], check=True)
    os.remove(ppm)


def main():
    for scale, suffix in ((1, ""), (2, "@2x")):
        titled_background("background%s.jpg" % suffix, scale)
        disc_mark(os.path.join(HERE, "status_yes%s.png" % suffix), (46, 160, 67), (24, 110, 40),
                  check, scale)
        disc_mark(os.path.join(HERE, "status_no%s.png" % suffix), (200, 48, 44), (140, 28, 28),
                  cross, scale)
    icon(os.path.join(HERE, "icon.png"))
    subprocess.run(["convert", os.path.join(HERE, "icon.png"), "-define",
                    "icon:auto-resize=256,48,32,16", os.path.join(HERE, "icon.ico")], check=True)


if __name__ == "__main__":
    main()
