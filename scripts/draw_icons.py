#!/usr/bin/env python3
"""Draws the plugin's icon files into res/icons: the command icons (64 x 64) and the application icon in a
dark ("sombre") and a light ("clair") variant at 16, 24, 32, 48 and 64 pixels; and the projector's attribute
icons (64 x 64) into modules/icons. Shapes are rasterised with
8 x 8 supersampling; the files are plain RGBA PNGs. Run it after changing a picture and commit the files."""

import math
import os
import struct
import sys
import zlib

SS = 8  # samples per pixel edge

LIGHT = (169, 174, 214)
MID = (127, 134, 200)
DARK = (84, 90, 153)
DEEP = (30, 28, 46)
WARM = (240, 208, 140)
WHITE = (236, 238, 250)
RED = (214, 92, 84)
GREEN = (96, 178, 120)
BLUE = (84, 132, 214)


class Canvas:
    """Drawing on a 0..1 square; coverage accumulates per pixel from SS x SS samples."""

    def __init__(self, size):
        self.size = size
        self.n = size * SS
        self.rgba = [[0.0, 0.0, 0.0, 0.0] for _ in range(size * size)]

    def _paint(self, inside, colour, alpha=1.0):
        n, size = self.n, self.size
        cover = [0] * (size * size)
        for sy in range(n):
            y = (sy + 0.5) / n
            row = (sy // SS) * size
            for sx in range(n):
                if inside((sx + 0.5) / n, y):
                    cover[row + sx // SS] += 1
        full = SS * SS
        r, g, b = (c / 255.0 for c in colour)
        for i, c in enumerate(cover):
            if not c:
                continue
            a = alpha * c / full
            px = self.rgba[i]
            out_a = a + px[3] * (1 - a)
            if out_a <= 0:
                continue
            for k, v in enumerate((r, g, b)):
                px[k] = (v * a + px[k] * px[3] * (1 - a)) / out_a
            px[3] = out_a

    def rect(self, x1, y1, x2, y2, colour, alpha=1.0, radius=0.0):
        def inside(x, y):
            if not (x1 <= x <= x2 and y1 <= y <= y2):
                return False
            if radius <= 0:
                return True
            cx = min(max(x, x1 + radius), x2 - radius)
            cy = min(max(y, y1 + radius), y2 - radius)
            return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
        self._paint(inside, colour, alpha)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=1.0):
        self._paint(lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0, colour, alpha)

    def ring(self, cx, cy, r_out, r_in, colour, alpha=1.0):
        def inside(x, y):
            d = (x - cx) ** 2 + (y - cy) ** 2
            return r_in * r_in <= d <= r_out * r_out
        self._paint(inside, colour, alpha)

    def polygon(self, points, colour, alpha=1.0):
        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self._paint(inside, colour, alpha)

    def line(self, x1, y1, x2, y2, width, colour, alpha=1.0):
        dx, dy = x2 - x1, y2 - y1
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny)], colour, alpha)

    def png(self):
        raw = bytearray()
        for y in range(self.size):
            raw.append(0)
            for x in range(self.size):
                r, g, b, a = self.rgba[y * self.size + x]
                raw += bytes((round(r * 255), round(g * 255), round(b * 255), round(a * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                chunk(b"IEND", b""))


def beam(c, x, y, reach, spread, alpha=0.55):
    c.polygon([(x, y), (reach, y - spread), (reach, y + spread)], WARM, alpha)


def projector(c, x, y, w, h):
    c.rect(x, y, x + w, y + h, MID, radius=0.04)
    c.rect(x + 0.06, y - 0.07, x + 0.26, y + 0.01, DARK, radius=0.02)
    lens_x = x + w * 0.78
    c.ellipse(lens_x, y + h / 2, h * 0.36, h * 0.36, LIGHT)
    c.ellipse(lens_x, y + h / 2, h * 0.2, h * 0.2, DEEP)


def ic_catalog(c):
    for row, top in enumerate((0.19, 0.53)):
        for col, left in enumerate((0.09, 0.39, 0.69)):
            c.rect(left, top, left + 0.24, top + 0.28, LIGHT if (row, col) == (0, 0) else MID, radius=0.03)
    c.ellipse(0.21, 0.31, 0.06, 0.06, DEEP)
    c.rect(0.13, 0.38, 0.29, 0.41, DEEP)


def ic_search(c):
    c.line(0.6, 0.6, 0.86, 0.86, 0.14, DARK)
    c.ring(0.4, 0.4, 0.3, 0.2, MID)
    c.ellipse(0.4, 0.4, 0.2, 0.2, LIGHT, 0.25)


def ic_db_update(c):
    c.ellipse(0.5, 0.82, 0.33, 0.1, DARK)
    c.rect(0.17, 0.6, 0.83, 0.82, DARK)
    c.ellipse(0.5, 0.6, 0.33, 0.1, MID)
    c.rect(0.17, 0.68, 0.83, 0.7, MID)
    c.rect(0.44, 0.06, 0.56, 0.3, LIGHT)
    c.polygon([(0.3, 0.28), (0.7, 0.28), (0.5, 0.5)], LIGHT)


def ic_configure(c):
    for y, knob in ((0.25, 0.65), (0.5, 0.34), (0.75, 0.72)):
        c.rect(0.12, y - 0.035, 0.88, y + 0.035, DARK, radius=0.03)
        c.ellipse(knob, y, 0.12, 0.12, LIGHT)
        c.ellipse(knob, y, 0.05, 0.05, MID)


def ic_manager(c):
    for y in (0.24, 0.5, 0.76):
        c.rect(0.09, y - 0.1, 0.29, y + 0.1, DARK, radius=0.03)
        c.rect(0.36, y - 0.035, 0.7, y + 0.035, MID, radius=0.02)
    c.line(0.76, 0.26, 0.82, 0.32, 0.07, WARM)
    c.line(0.8, 0.33, 0.94, 0.16, 0.07, WARM)
    c.ellipse(0.86, 0.5, 0.06, 0.06, LIGHT)
    c.ellipse(0.86, 0.76, 0.06, 0.06, LIGHT)


def ic_viewport_setup(c):
    c.rect(0.08, 0.14, 0.92, 0.8, DARK, radius=0.05)
    c.rect(0.13, 0.19, 0.87, 0.75, DEEP, radius=0.03)
    c.line(0.5, 0.19, 0.5, 0.75, 0.02, MID)
    c.line(0.13, 0.47, 0.87, 0.47, 0.02, MID)
    beam(c, 0.2, 0.33, 0.45, 0.1)
    c.polygon([(0.6, 0.56), (0.6, 0.7), (0.73, 0.63)], WARM)
    c.rect(0.3, 0.84, 0.7, 0.9, MID, radius=0.02)


def ic_report(c):
    c.polygon([(0.2, 0.06), (0.64, 0.06), (0.82, 0.24), (0.82, 0.94), (0.2, 0.94)], LIGHT)
    c.polygon([(0.64, 0.06), (0.64, 0.24), (0.82, 0.24)], MID)
    for y in (0.32, 0.42, 0.52):
        c.rect(0.3, y, 0.7, y + 0.04, DARK)
    for i, h in enumerate((0.12, 0.2, 0.16)):
        c.rect(0.32 + i * 0.13, 0.84 - h, 0.41 + i * 0.13, 0.84, MID if i != 1 else WARM)


def ic_generator(c):
    beam(c, 0.56, 0.56, 0.98, 0.3)
    projector(c, 0.08, 0.38, 0.46, 0.36)


def ic_stack(c):
    beam(c, 0.58, 0.5, 0.98, 0.34, 0.45)
    projector(c, 0.08, 0.56, 0.46, 0.3)
    projector(c, 0.08, 0.18, 0.46, 0.3)


def rays(c, top):
    c.line(0.24, top + 0.02, 0.38, top + 0.16, 0.06, WARM, 0.8)
    c.line(0.76, top + 0.02, 0.62, top + 0.16, 0.06, WARM, 0.8)
    c.line(0.5, top - 0.03, 0.5, top + 0.14, 0.06, WARM, 0.8)


def ic_sonde(c):
    rays(c, 0.08)
    c.ellipse(0.5, 0.84, 0.22, 0.07, DARK)
    c.rect(0.45, 0.42, 0.55, 0.84, MID)
    c.ellipse(0.5, 0.37, 0.15, 0.15, LIGHT)
    c.ellipse(0.5, 0.37, 0.06, 0.06, DARK)


def ic_lux_meter(c):
    rays(c, 0.06)
    c.ellipse(0.5, 0.35, 0.13, 0.09, LIGHT)
    c.rect(0.24, 0.38, 0.76, 0.88, MID, radius=0.05)
    c.rect(0.31, 0.47, 0.69, 0.7, DEEP, radius=0.02)
    c.rect(0.36, 0.55, 0.47, 0.6, LIGHT)
    c.rect(0.53, 0.55, 0.64, 0.6, LIGHT)


def ic_test_pattern(c):
    c.rect(0.06, 0.16, 0.94, 0.84, DEEP, radius=0.04)
    for i, colour in enumerate((WHITE, WARM, GREEN, BLUE, RED, DARK)):
        c.rect(0.1 + i * 0.133, 0.2, 0.1 + (i + 1) * 0.133, 0.58, colour)
    c.ring(0.5, 0.5, 0.22, 0.17, LIGHT)
    c.line(0.5, 0.28, 0.5, 0.72, 0.025, LIGHT)
    c.line(0.28, 0.5, 0.72, 0.5, 0.025, LIGHT)
    for i in range(8):
        c.rect(0.1 + i * 0.1, 0.64, 0.15 + i * 0.1, 0.8, WHITE if i % 2 == 0 else MID)


def ic_db_texture(c):
    for j in range(4):
        for i in range(4):
            c.rect(0.08 + i * 0.16, 0.08 + j * 0.16, 0.24 + i * 0.16, 0.24 + j * 0.16, LIGHT if (i + j) % 2 else MID)
    c.ellipse(0.72, 0.86, 0.2, 0.07, DARK)
    c.rect(0.52, 0.62, 0.92, 0.86, DARK)
    c.ellipse(0.72, 0.62, 0.2, 0.07, WARM)


def app_icon(c, dark):
    # A lens throwing a beam onto a screen.
    ink, body = (LIGHT, MID) if dark else (DARK, DEEP)
    c.rect(0.62, 0.14, 0.7, 0.86, ink, radius=0.02)
    c.polygon([(0.3, 0.5), (0.62, 0.2), (0.62, 0.8)], WARM, 0.75)
    c.ellipse(0.28, 0.5, 0.2, 0.2, body)
    c.ellipse(0.28, 0.5, 0.11, 0.11, WARM)
    c.rect(0.78, 0.3, 0.86, 0.7, ink, 0.6, radius=0.02)


def arrow_head(c, x, y, dx, dy, size, colour):
    # A triangle pointing along (dx, dy) with its tip at (x, y).
    nx, ny = -dy, dx
    c.polygon([(x, y), (x - dx * size + nx * size * 0.7, y - dy * size + ny * size * 0.7),
               (x - dx * size - nx * size * 0.7, y - dy * size - ny * size * 0.7)], colour)


def screen_width(c):
    c.rect(0.12, 0.3, 0.88, 0.74, MID, radius=0.03)
    c.line(0.2, 0.14, 0.8, 0.14, 0.05, WARM)
    arrow_head(c, 0.08, 0.14, -1, 0, 0.12, WARM)
    arrow_head(c, 0.92, 0.14, 1, 0, 0.12, WARM)


def lens_shift(c):
    c.rect(0.3, 0.3, 0.7, 0.7, MID, radius=0.03)
    c.ellipse(0.5, 0.5, 0.1, 0.1, DEEP)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line(0.5 + dx * 0.24, 0.5 + dy * 0.24, 0.5 + dx * 0.36, 0.5 + dy * 0.36, 0.06, WARM)
        arrow_head(c, 0.5 + dx * 0.47, 0.5 + dy * 0.47, dx, dy, 0.12, WARM)


def banking(c):
    c.ring(0.5, 0.5, 0.4, 0.32, MID)
    c.line(0.18, 0.5, 0.82, 0.5, 0.06, LIGHT)
    arrow_head(c, 0.14, 0.62, 0, 1, 0.14, WARM)
    c.ellipse(0.5, 0.5, 0.08, 0.08, WARM)


def projector_icon(c):
    beam(c, 0.62, 0.5, 0.98, 0.3)
    projector(c, 0.06, 0.34, 0.6, 0.34)


def axis_centre(c):
    c.ring(0.5, 0.5, 0.3, 0.23, LIGHT)
    c.line(0.5, 0.06, 0.5, 0.94, 0.05, WARM)
    c.line(0.06, 0.5, 0.94, 0.5, 0.05, WARM)
    c.ellipse(0.5, 0.5, 0.08, 0.08, DEEP)


ATTRIBUTE_ICONS = [("screen-width", screen_width), ("lens-shift", lens_shift), ("banking", banking),
                   ("projector", projector_icon), ("axis-centre", axis_centre)]

COMMAND_ICONS = [ic_catalog, ic_search, ic_db_update, ic_configure, ic_manager, ic_viewport_setup, ic_report,
                 ic_generator, ic_stack, ic_sonde, ic_lux_meter, ic_test_pattern, ic_db_texture]


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "icons")
    if len(sys.argv) > 1:
        out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for draw in COMMAND_ICONS:
        c = Canvas(64)
        draw(c)
        with open(os.path.join(out, draw.__name__ + ".png"), "wb") as f:
            f.write(c.png())
    for dark, word in ((True, "sombre"), (False, "clair")):
        for size in (16, 24, 32, 48, 64):
            c = Canvas(size)
            app_icon(c, dark)
            with open(os.path.join(out, "halyx-icone-%s-%d.png" % (word, size)), "wb") as f:
                f.write(c.png())
    handles = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "modules", "icons")
    if len(sys.argv) > 2:
        handles = sys.argv[2]
    os.makedirs(handles, exist_ok=True)
    for name, draw in ATTRIBUTE_ICONS:
        c = Canvas(64)
        draw(c)
        with open(os.path.join(handles, name + ".png"), "wb") as f:
            f.write(c.png())


if __name__ == "__main__":
    main()
