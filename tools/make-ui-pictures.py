#!/usr/bin/env python3
"""Draws the interface's pictures into data/ui/ (buttons, cards, map slots, icons).

Every picture is a stack of shapes given by signed distances, smoothed over one pixel, so that
anyone can change a colour or a size here and run tools/make-ui-pictures.py again. Needs only
Python 3. The files are committed.
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "ui")


def rgba(hex_colour, alpha=1.0):
    h = hex_colour.lstrip("#")
    return (int(h[0:2], 16) / 255, int(h[2:4], 16) / 255, int(h[4:6], 16) / 255, alpha)


# Signed distances: negative inside, in pixels.
def rrect(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r

    return d


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def polygon(*points):
    """A closed polygon of (x, y) corners."""
    edges = list(zip(points, points[1:] + points[:1]))

    def d(x, y):
        nearest, inside = float("inf"), False
        for (ax, ay), (bx, by) in edges:
            ex, ey = bx - ax, by - ay
            t = min(max(((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey), 0), 1)
            nearest = min(nearest, math.hypot(x - ax - t * ex, y - ay - t * ey))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -nearest if inside else nearest

    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def grown(shape, by):
    return lambda x, y: shape(x, y) - by


def cut(shape, away):
    return lambda x, y: max(shape(x, y), -away(x, y))


def vertical(top, bottom, y0, y1):
    """A colour running from top at y0 to bottom at y1."""
    return lambda x, y: tuple(a + (b - a) * min(max((y - y0) / (y1 - y0), 0), 1) for a, b in zip(top, bottom))


def draw(name, width, height, layers, turn=0.0):
    """Paints (shape, colour) layers in order; a colour may be a function of the pixel."""
    cos, sin = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    rows = []
    for py in range(height):
        row = bytearray([0])
        for px in range(width):
            x, y = px + 0.5, py + 0.5
            if turn:
                dx, dy = x - width / 2, y - height / 2
                x, y = width / 2 + dx * cos - dy * sin, height / 2 + dx * sin + dy * cos
            r = g = b = a = 0.0
            for shape, colour in layers:
                cover = min(max(0.5 - shape(x, y), 0.0), 1.0)
                if cover <= 0:
                    continue
                c = colour(x, y) if callable(colour) else colour
                k = c[3] * cover
                # Straight alpha "over".
                out_a = k + a * (1 - k)
                if out_a > 0:
                    r = (c[0] * k + r * a * (1 - k)) / out_a
                    g = (c[1] * k + g * a * (1 - k)) / out_a
                    b = (c[2] * k + b * a * (1 - k)) / out_a
                a = out_a
            row += bytes(int(round(v * 255)) for v in (r, g, b, a))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", raw) + chunk(b"IEND", b"")
    with open(os.path.join(OUT, name + ".png"), "wb") as f:
        f.write(png)
    print("make-ui-pictures:", name)


def button(name, width, height, face, lip, radius=40, lip_height=18):
    """A raised button: a darker lip below a lit face with a soft shine on top."""
    face_top = tuple(min(c * 1.18, 1) for c in rgba(face)[:3]) + (1,)
    draw(name, width, height, [
        (rrect(0, lip_height / 2, width, height, radius), rgba(lip)),
        (rrect(0, 0, width, height - lip_height, radius), vertical(face_top, rgba(face), 0, height - lip_height)),
        (rrect(radius * 0.5, 6, width - radius * 0.5, (height - lip_height) * 0.42, radius * 0.6), rgba("#FFFFFF", 0.16)),
    ])


def main():
    os.makedirs(OUT, exist_ok=True)
    button("button_green", 560, 190, "#37B455", "#1F7A36")
    button("button_blue", 340, 130, "#3F7FD9", "#274F8F", radius=34, lip_height=14)
    button("button_orange", 560, 190, "#F08A24", "#A85A14")
    button("button_boom", 180, 180, "#F08A24", "#A85A14", radius=36, lip_height=16)
    # The headshot banner: a ribbon, its band in front of two notched tails folded behind it,
    # with gold edges; nothing about it looks pressable.
    tails = union(polygon((0, 46), (150, 46), (150, 160), (0, 160), (40, 103)),
                  polygon((760, 46), (610, 46), (610, 160), (760, 160), (720, 103)))
    folds = union(polygon((90, 130), (150, 130), (150, 160)), polygon((670, 130), (610, 130), (610, 160)))
    band = rrect(90, 8, 670, 130, 6)
    draw("banner", 760, 170, [
        (grown(tails, 2), rgba("#3A0A08", 0.6)),
        (tails, vertical(rgba("#A8231C"), rgba("#7A1511"), 46, 160)),
        (folds, rgba("#4E0D0A")),
        (grown(band, 2), rgba("#3A0A08", 0.6)),
        (band, vertical(rgba("#EE4A3E"), rgba("#C0261E"), 8, 130)),
        (cut(rrect(100, 16, 660, 122, 4), rrect(104, 20, 656, 118, 2)), rgba("#FFD36A")),
    ])

    draw("card", 512, 512, [
        (rrect(0, 0, 512, 512, 56), rgba("#3A5078")),
        (rrect(6, 6, 506, 506, 50), vertical(rgba("#22324F"), rgba("#17223A"), 0, 512)),
    ])

    # Map slots: an open one is a raised green tile, a locked one a grey tile with a padlock.
    button("slot_open", 150, 150, "#3FBF5F", "#217A3A", radius=34, lip_height=14)
    draw("slot_locked", 150, 150, [
        (rrect(0, 7, 150, 150, 34), rgba("#3B4350")),
        (rrect(0, 0, 150, 136, 34), vertical(rgba("#6C7787"), rgba("#545E6D"), 0, 136)),
        (union(cut(ring(75, 58, 19, 10), rrect(0, 58, 150, 150, 0)), rrect(47, 56, 103, 100, 9)), rgba("#C9D1DC")),
        (circle(75, 76, 6), rgba("#545E6D")),
        (rrect(72, 76, 78, 90, 2), rgba("#545E6D")),
    ])

    draw("stone", 96, 96, [
        (circle(48, 50, 40), rgba("#55585E")),
        (circle(48, 48, 37), vertical(rgba("#A9ADB4"), rgba("#767A81"), 10, 86)),
        (circle(36, 34, 10), rgba("#FFFFFF", 0.35)),
    ])
    draw("coin", 128, 128, [
        (circle(64, 66, 58), rgba("#B9801A")),
        (circle(64, 62, 56), rgba("#E4A62A")),
        (circle(64, 62, 44), vertical(rgba("#FFE27A"), rgba("#F2B93A"), 18, 106)),
        (ring(64, 62, 34, 5), rgba("#E4A62A")),
        (circle(46, 42, 9), rgba("#FFFFFF", 0.45)),
    ])
    draw("ring", 180, 180, [(cut(rrect(4, 4, 176, 176, 42), rrect(16, 16, 164, 164, 32)), rgba("#FFFFFF"))])
    # The sling's crosshair: a broken ring round a dot, white so that the hold windows tint it,
    # with a dark rim that keeps it readable over the sky.
    gaps = union(rrect(57, 0, 71, 128, 0), rrect(0, 57, 128, 71, 0))
    sight = union(cut(ring(64, 64, 40, 9), gaps), circle(64, 64, 7))
    draw("crosshair", 128, 128, [(grown(sight, 3), rgba("#101820", 0.55)), (sight, rgba("#FFFFFF"))])
    # A pip of the station's rats (and the aim's dots): white, to be tinted, with a dark rim.
    draw("pip", 64, 64, [(circle(32, 32, 30), rgba("#101820", 0.6)), (circle(32, 32, 25), rgba("#FFFFFF"))])
    # A segment of the level's stations bar.
    draw("segment", 128, 32, [(rrect(0, 0, 128, 32, 14), rgba("#101820", 0.6)), (rrect(4, 4, 124, 28, 10), rgba("#FFFFFF"))])
    draw("knob", 64, 64, [(circle(32, 34, 28), rgba("#1E2A40", 0.6)), (circle(32, 31, 26), rgba("#F4F7FB"))])

    # A hand pointing down with its index finger, turned to point at the control below-left.
    finger = rrect(62, 60, 88, 142, 13)
    palm = rrect(54, 20, 118, 84, 20)
    folded = union(rrect(86, 66, 106, 92, 10), rrect(100, 62, 118, 86, 9))
    thumb = rrect(38, 28, 60, 66, 11)
    hand = union(finger, palm, folded, thumb)
    draw("finger", 150, 150, [
        (grown(hand, 5), rgba("#1C2433")),
        (hand, vertical(rgba("#FFFFFF"), rgba("#E7ECF3"), 20, 142)),
        (rrect(84, 64, 88, 88, 2), rgba("#B8C2D0")),
    ], turn=-35)


if __name__ == "__main__":
    main()
