#!/usr/bin/env python3
"""Draws the shipped pictures: animat1.gif ... animat5.gif (105 x 105 animations of rotating
machines for the desktop) and help.jpg (the banner of the help window, 511 x 105).

Run with /usr/bin/python3 (python3-pil): python3 make_images.py [output folder]
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

SIZE = 105
FRAMES = 12
BG = (240, 240, 240)


def blade_polygon(cx, cy, angle, r_in, r_out, width_deg):
    pts = []
    a0 = math.radians(angle - width_deg / 2)
    a1 = math.radians(angle + width_deg / 2)
    pts.append((cx + r_in * math.cos(a0), cy + r_in * math.sin(a0)))
    steps = 6
    for i in range(steps + 1):
        a = a0 + (a1 - a0) * i / steps + math.radians(8) * math.sin(math.pi * i / steps)
        pts.append((cx + r_out * math.cos(a), cy + r_out * math.sin(a)))
    pts.append((cx + r_in * math.cos(a1), cy + r_in * math.sin(a1)))
    return pts


def fan(blades, colour, frame):
    img = Image.new('RGB', (SIZE, SIZE), BG)
    d = ImageDraw.Draw(img)
    c = SIZE / 2
    d.ellipse((4, 4, SIZE - 5, SIZE - 5), outline=(90, 90, 90), width=3)
    step = 360 / blades
    base = frame * step / FRAMES
    for b in range(blades):
        d.polygon(blade_polygon(c, c, base + b * step, 10, 44, step * 0.55), fill=colour, outline=(40, 40, 40))
    d.ellipse((c - 10, c - 10, c + 10, c + 10), fill=(70, 70, 70))
    return img


def motor(frame):
    """An electric motor seen from the side, with a turning shaft key and cooling fins."""
    img = Image.new('RGB', (SIZE, SIZE), BG)
    d = ImageDraw.Draw(img)
    d.rectangle((18, 30, 80, 78), fill=(40, 90, 160), outline=(20, 40, 80), width=2)
    for x in range(24, 80, 8):
        d.line((x, 30, x, 78), fill=(30, 70, 130), width=2)
    d.rectangle((10, 36, 18, 72), fill=(60, 60, 60))
    d.rectangle((30, 78, 70, 88), fill=(80, 80, 80))
    d.rectangle((80, 48, 98, 60), fill=(170, 170, 170), outline=(90, 90, 90))
    # The key on the shaft moves up and down as the shaft turns.
    a = 2 * math.pi * frame / FRAMES
    y = 54 + 5 * math.sin(a)
    d.rectangle((86, y - 2, 94, y + 2), fill=(200, 40, 40))
    d.rectangle((40, 18, 58, 30), fill=(90, 90, 90))
    return img


def pump(frame):
    """A centrifugal pump impeller in its volute."""
    img = Image.new('RGB', (SIZE, SIZE), BG)
    d = ImageDraw.Draw(img)
    c = SIZE / 2
    d.ellipse((8, 8, SIZE - 9, SIZE - 9), fill=(60, 130, 200), outline=(30, 60, 110), width=3)
    d.rectangle((c + 20, 6, SIZE - 6, 26), fill=(60, 130, 200), outline=(30, 60, 110), width=2)
    base = frame * 60 / FRAMES
    for b in range(6):
        a = math.radians(base + b * 60)
        pts = []
        for t in range(8):
            r = 8 + 34 * t / 7
            pts.append((c + r * math.cos(a + 0.6 * t / 7), c + r * math.sin(a + 0.6 * t / 7)))
        d.line(pts, fill=(240, 240, 255), width=4)
    d.ellipse((c - 8, c - 8, c + 8, c + 8), fill=(40, 40, 40))
    return img


def save_gif(frames, path):
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=60, loop=0, optimize=True)


def help_banner(path):
    w, h = 511, 105
    img = Image.new('RGB', (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / h
        d.line((0, y, w, y), fill=(int(20 + 30 * t), int(60 + 60 * t), int(120 + 80 * t)))
    # A drive symbol: box with a sine wave going in and a motor circle coming out.
    d.rectangle((30, 25, 110, 80), outline=(255, 255, 255), width=3)
    pts = [(38 + i, 52 - 15 * math.sin(i / 64 * 2 * math.pi)) for i in range(65)]
    d.line(pts, fill=(255, 220, 80), width=2)
    d.line((110, 52, 150, 52), fill=(255, 255, 255), width=3)
    d.ellipse((150, 30, 194, 74), outline=(255, 255, 255), width=3)
    d.text((166, 44), 'M', fill=(255, 255, 255))
    font = None
    title = 'DriveDesk 变频器调试助手'
    room = w - 220 - 16  # the title keeps a margin to the right edge
    for f in ('/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc',
              '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc'):
        if os.path.exists(f):
            size = 24
            font = ImageFont.truetype(f, size)
            while size > 12 and d.textlength(title, font=font) > room:
                size -= 1
                font = ImageFont.truetype(f, size)
            small = ImageFont.truetype(f, 16)
            break
    if font:
        d.text((220, 22), title, fill=(255, 255, 255), font=font)
        d.text((222, 62), 'Modbus RTU · 监控 · 参数 · 示波器', fill=(220, 230, 255), font=small)
    else:
        d.text((220, 40), 'DriveDesk - Modbus RTU drive commissioning', fill=(255, 255, 255))
    img.save(path, quality=90)


def main(out):
    os.makedirs(out, exist_ok=True)
    makers = [
        lambda f: fan(3, (70, 140, 220), f),
        lambda f: fan(5, (240, 150, 40), f),
        motor,
        pump,
        lambda f: fan(7, (90, 180, 90), f),
    ]
    for n, make in enumerate(makers, start=1):
        save_gif([make(f) for f in range(FRAMES)], os.path.join(out, 'animat%d.gif' % n))
    help_banner(os.path.join(out, 'help.jpg'))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__)))
