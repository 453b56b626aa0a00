#!/usr/bin/env python3
# Draws the program's pictures as 24-bit Windows BMP files: the button faces
# of the editors and the tool bar (three faces stacked: up, down, disabled),
# the Quick Start pictures, and the splash and icon of the program file.
#   drawBitmaps.py          writes them beside the resource sources (the
#                           program file's into app/art)
#   drawBitmaps.py RES APP  writes them into the folders RES and APP (the
#                           tests compare)
import os
import struct
import sys

from glyphs import GLYPHS, PALETTE

HERE = os.path.dirname(os.path.abspath(__file__))
LAYOUTS = os.path.dirname(HERE)
APP_ART = os.path.join(os.path.dirname(os.path.dirname(LAYOUTS)), 'app', 'art')
if len(sys.argv) > 2:
    LAYOUTS, APP_ART = sys.argv[1], sys.argv[2]

FACE = (236, 236, 236)
LIGHT = (255, 255, 255)
SHADOW = (160, 160, 160)
DARK = (96, 96, 96)

FONT = {  # 5 x 7 letters
    'A': "01110100011000111111100011000110001", 'B': "11110100011000111110100011000111110",
    'C': "01110100011000010000100001000101110", 'D': "11110100011000110001100011000111110",
    'E': "11111100001000011110100001000011111", 'F': "11111100001000011110100001000010000",
    'G': "01110100011000010111100011000101111", 'H': "10001100011000111111100011000110001",
    'I': "01110001000010000100001000010001110", 'K': "10001100101010011000101001001010001",
    'L': "10000100001000010000100001000011111", 'M': "10001110111010110101100011000110001",
    'N': "10001110011010110011100011000110001", 'O': "01110100011000110001100011000101110",
    'P': "11110100011000111110100001000010000", 'Q': "01110100011000110001101011001001101",
    'R': "11110100011000111110101001001010001", 'S': "01111100001000001110000010000111110",
    'T': "11111001000010000100001000010000100", 'U': "10001100011000110001100011000101110",
    'V': "10001100011000110001100010101000100", 'W': "10001100011000110101101011010101010",
    'Y': "10001100010101000100001000010000100", 'Z': "11111000010001000100010001000011111",
    'a': "00000000000111000001011111000101111", 'b': "10000100001011011001100011000111110",
    'c': "00000000000111010000100001000101110", 'd': "00001000010110110011100011000101111",
    'e': "00000000000111010001111111000001110", 'f': "00110010010100011100010000100001000",
    'g': "00000011111000110001011110000101110", 'h': "10000100001011011001100011000110001",
    'i': "00100000000110000100001000010001110", 'k': "10000100001001010100110001010010010",
    'l': "01100001000010000100001000010001110", 'm': "00000000001101010101101011000110001",
    'n': "00000000001011011001100011000110001", 'o': "00000000000111010001100011000101110",
    'p': "00000111101000111110100001000010000", 'q': "00000011011001101111000010000100001",
    'r': "00000000001011011001100001000010000", 's': "00000000000111010000011100000111110",
    't': "01000010001110001000010000100100110", 'u': "00000000001000110001100011001101101",
    'v': "00000000001000110001100010101000100", 'w': "00000000001000110001101011010101010",
    'y': "00000100011000101111000010000101110", 'z': "00000000001111100010001000100011111",
    '0': "01110100011001110101110011000101110", '1': "00100011000010000100001000010001110",
    '2': "01110100010000100010001000100011111", '3': "11111000100010000010000011000101110",
    '4': "00010001100101010010111110001000010", '5': "11111100001111000001000011000101110",
    '6': "00110010001000011110100011000101110", '7': "11111000010001000100010000100001000",
    '8': "01110100011000101110100011000101110", '9': "01110100011000101111000010001001100",
    '.': "00000000000000000000000000110001100", ' ': "0" * 35, '-': "00000000000000011111000000000000000",
    ',': "00000000000000000000001100010001000", "'": "01100001000100000000000000000000000",
}


class Canvas:
    def __init__(self, w, h, colour=FACE):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.set(xx, yy, c)

    def frame(self, x, y, w, h, c):
        for xx in range(x, x + w):
            self.set(xx, y, c)
            self.set(xx, y + h - 1, c)
        for yy in range(y, y + h):
            self.set(x, yy, c)
            self.set(x + w - 1, yy, c)

    def glyph(self, name, x, y, colour=None, scale=1, only=None):
        rows = [r for r in GLYPHS[name].strip('\n').split('\n')]
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch != '.' and (only is None or ch in only):
                    self.rect(x + i * scale, y + j * scale, scale, scale, colour or PALETTE[ch])

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for s in range(steps + 1):
            x = x0 + (x1 - x0) * s // steps
            y = y0 + (y1 - y0) * s // steps
            self.rect(x - width // 2, y - width // 2, width, width, c)

    def text(self, s, x, y, c, scale=1, shadow=None):
        for ch in s:
            bits = FONT.get(ch, FONT[' '])
            for j in range(7):
                for i in range(5):
                    if bits[j * 5 + i] == '1':
                        if shadow:
                            self.rect(x + i * scale + max(1, scale // 2), y + j * scale + max(1, scale // 2), scale, scale, shadow)
                        self.rect(x + i * scale, y + j * scale, scale, scale, c)
            x += 6 * scale

    def paste(self, other, x, y):
        for j in range(other.h):
            for i in range(other.w):
                self.set(x + i, y + j, other.px[j][i])

    def save(self, path):
        row = (self.w * 3 + 3) & ~3
        data = bytearray()
        for y in range(self.h - 1, -1, -1):
            line = bytearray()
            for r, g, b in self.px[y]:
                line += bytes((b, g, r))
            line += b'\0' * (row - self.w * 3)
            data += line
        header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 54)
        info = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
        with open(path, 'wb') as f:
            f.write(header + info + data)


def bevel(c, x, y, w, h, sunken):
    c.rect(x, y, w, h, FACE)
    tl, br = (DARK, LIGHT) if sunken else (LIGHT, DARK)
    inner_tl, inner_br = (SHADOW, FACE) if sunken else (FACE, SHADOW)
    for i in range(w):
        c.set(x + i, y, tl)
        c.set(x + i, y + h - 1, br)
        c.set(x + i, y + 1, inner_tl)
        c.set(x + i, y + h - 2, inner_br)
    for j in range(h):
        c.set(x, y + j, tl)
        c.set(x + w - 1, y + j, br)
        c.set(x + 1, y + j, inner_tl)
        c.set(x + w - 2, y + j, inner_br)
    c.set(x + w - 1, y, br)
    c.set(x, y + h - 1, br if not sunken else tl)


def button_faces(name, size=24):
    c = Canvas(size, size * 3)
    off = (size - 16) // 2
    bevel(c, 0, 0, size, size, False)
    c.glyph(name, off, off)
    bevel(c, 0, size, size, size, True)
    c.glyph(name, off + 1, size + off + 1)
    bevel(c, 0, 2 * size, size, size, False)
    # Disabled: the outlines only, engraved.
    c.glyph(name, off + 1, 2 * size + off + 1, LIGHT, only='kdbgrpGo')
    c.glyph(name, off, 2 * size + off, SHADOW, only='kdbgrpGo')
    return c


def check_mark():
    c = Canvas(26, 35, FACE)
    pts = [(4, 18), (9, 24), (22, 8)]
    c.line(pts[0][0], pts[0][1] + 1, pts[1][0], pts[1][1] + 1, (0, 90, 20), 4)
    c.line(pts[1][0], pts[1][1] + 1, pts[2][0], pts[2][1] + 1, (0, 90, 20), 4)
    c.line(pts[0][0], pts[0][1], pts[1][0], pts[1][1], (40, 170, 60), 3)
    c.line(pts[1][0], pts[1][1], pts[2][0], pts[2][1], (40, 170, 60), 3)
    return c


def test_sheet(c, x, y, w, h, marks=True):
    c.rect(x + 3, y + 3, w, h, (110, 110, 120))
    c.rect(x, y, w, h, LIGHT)
    c.frame(x, y, w, h, DARK)
    c.rect(x + 6, y + 6, w - 12, 4, (0, 40, 160))
    top = y + 16
    while top + 6 < y + h - 4:
        if marks:
            c.line(x + 7, top + 2, x + 9, top + 4, (30, 150, 50), 2)
            c.line(x + 9, top + 4, x + 13, top, (30, 150, 50), 2)
        c.rect(x + 17, top + 1, w - 24, 2, (150, 150, 160))
        top += 10


def pencil(c, x, y, length):
    for i in range(length):
        yy = y - i
        xx = x + i
        c.rect(xx, yy - 2, 3, 3, (250, 200, 40) if i > 4 else (230, 190, 140))
        if i < 2:
            c.rect(xx, yy - 2, 3, 3, (40, 40, 40))
    c.rect(x + length, y - length - 2, 3, 3, (230, 120, 120))


def logo():
    c = Canvas(140, 80, FACE)
    test_sheet(c, 6, 4, 52, 66)
    pencil(c, 42, 66, 28)
    c.text('Quiz', 64, 14, (0, 40, 160), 2, (150, 170, 210))
    c.text('wright', 64, 36, (0, 40, 160), 2, (150, 170, 210))
    c.text('6.3', 100, 60, (120, 40, 140), 1)
    return c


def splash():
    w, h = 500, 260
    c = Canvas(w, h)
    for y in range(h):
        t = y / (h - 1)
        col = (int(20 + 40 * t), int(50 + 70 * t), int(120 + 90 * t))
        c.rect(0, y, w, 1, col)
    c.frame(0, 0, w, h, (10, 20, 60))
    test_sheet(c, 30, 40, 110, 160)
    pencil(c, 110, 196, 60)
    c.text('Quizwright', 170, 60, (255, 255, 255), 5, (10, 30, 80))
    c.text('Version 6.3', 172, 118, (255, 230, 140), 2)
    c.text('Tests and question banks', 172, 150, (230, 240, 255), 2)
    c.text('for teachers', 172, 172, (230, 240, 255), 2)
    c.text('Loading...', 172, 222, (200, 215, 240), 1)
    return c


def app_icon(size=32):
    c = Canvas(size, size, (0, 120, 120))
    c.rect(0, 0, size, size, (236, 236, 236))
    test_sheet(c, 4, 2, 22, 27)
    c.line(16, 26, 28, 12, (30, 150, 50), 3)
    c.line(12, 20, 16, 26, (30, 150, 50), 3)
    return c


def doc_icon(size=32):
    c = Canvas(size, size, (236, 236, 236))
    test_sheet(c, 6, 2, 20, 27, marks=False)
    return c


def main():
    out = LAYOUTS
    for name in GLYPHS:
        button_faces(name).save(os.path.join(out, name + '.bmp'))
    check_mark().save(os.path.join(out, 'CheckBM.bmp'))
    logo().save(os.path.join(out, 'QWlogoBM.bmp'))
    os.makedirs(APP_ART, exist_ok=True)
    splash().save(os.path.join(APP_ART, 'splash.bmp'))
    app_icon().save(os.path.join(APP_ART, 'QWappIcon.bmp'))
    doc_icon().save(os.path.join(APP_ART, 'QWdocIcon.bmp'))


if __name__ == '__main__':
    sys.exit(main())
