#!/usr/bin/python3
"""Draws every picture of the demo game with Pillow (Debian: python3-pil).

Run from anywhere with Debian's Python: /usr/bin/python3 games/demo/make_images.py. The output in images/ is
committed, so the build does not need this script. Backgrounds are JPEG; sprites are
PNG with only fully clear and fully opaque pixels (no antialiasing), which the packer
turns into colour-keyed TGA files. Parallax layers and backgrounds with a clear sky are
PNG as well."""

import math
import os
import random

from PIL import Image, ImageDraw, ImageFilter, ImageOps

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "images")
CLEAR = (0, 0, 0, 0)

SKIN = (238, 190, 140)
SKIN_DARK = (205, 150, 105)
HAIR = (110, 62, 30)
SHIRT = (200, 55, 45)
SHIRT_DARK = (150, 35, 30)
TROUSERS = (50, 70, 130)
TROUSERS_DARK = (35, 50, 95)
SHOES = (45, 30, 20)
EYE = (25, 25, 35)
COAT = (60, 90, 70)
COAT_DARK = (40, 62, 48)
BEARD = (225, 225, 230)
HAT = (40, 40, 48)


def save(img, name):
    path = os.path.join(OUT, name)
    if name.endswith(".jpg"):
        img.convert("RGB").save(path, quality=88, optimize=True)
    else:
        # Only clear and opaque pixels: the packer keys them into a TGA.
        if img.mode == "RGBA":
            alpha = img.getchannel("A").point(lambda a: 255 if a >= 128 else 0)
            img.putalpha(alpha)
        img.save(path, optimize=True)


def vertical_gradient(draw, box, top, bottom):
    x0, y0, x1, y1 = box
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        colour = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
        draw.line([(x0, y), (x1 - 1, y)], fill=colour)


# ---------------------------------------------------------------- people

def person(facing, frame, talking, look):
    """One frame of a person, 48 x 96, feet at the bottom centre. facing: down, up,
    right; frame 0 stands, 1..4 walk; look: colours and extras of the character."""
    img = Image.new("RGBA", (48, 96), CLEAR)
    d = ImageDraw.Draw(img)
    swing = [0, 6, 0, -6, 0][frame]
    bob = 0 if frame in (0, 2, 4) else -1
    cx = 24
    shirt, shirt_dark = look["shirt"], look["shirt_dark"]
    legs, legs_dark = look["legs"], look["legs_dark"]
    top = 8 + bob
    # Legs and shoes.
    if facing == "right":
        d.polygon([(cx - 4, 58 + bob), (cx + 4, 58 + bob), (cx + 3 + swing, 90), (cx - 4 + swing, 90)], fill=legs_dark)
        d.polygon([(cx - 4, 58 + bob), (cx + 4, 58 + bob), (cx + 3 - swing, 90), (cx - 4 - swing, 90)], fill=legs)
        d.rectangle([cx - 5 + swing, 89, cx + 6 + swing, 95], fill=SHOES)
        d.rectangle([cx - 5 - swing, 89, cx + 6 - swing, 95], fill=SHOES)
    else:
        left_lift = max(0, swing) // 2
        right_lift = max(0, -swing) // 2
        d.rectangle([cx - 9, 58 + bob, cx - 2, 90 - left_lift], fill=legs)
        d.rectangle([cx + 2, 58 + bob, cx + 9, 90 - right_lift], fill=legs)
        d.line([(cx, 60 + bob), (cx, 88)], fill=legs_dark)
        d.rectangle([cx - 10, 89 - left_lift, cx - 1, 95 - left_lift], fill=SHOES)
        d.rectangle([cx + 1, 89 - right_lift, cx + 10, 95 - right_lift], fill=SHOES)
    # Body.
    if look.get("coat"):
        d.polygon([(cx - 12, 30 + bob), (cx + 12, 30 + bob), (cx + 14, 66 + bob), (cx - 14, 66 + bob)], fill=shirt)
        d.line([(cx, 31 + bob), (cx, 65 + bob)], fill=shirt_dark, width=2)
    else:
        d.rounded_rectangle([cx - 11, 29 + bob, cx + 11, 60 + bob], radius=4, fill=shirt)
        d.rectangle([cx - 11, 55 + bob, cx + 11, 60 + bob], fill=(90, 60, 30))  # belt
        d.rectangle([cx - 2, 55 + bob, cx + 2, 60 + bob], fill=(220, 190, 60))
    # Arms.
    if facing == "right":
        d.polygon([(cx - 3, 32 + bob), (cx + 4, 32 + bob), (cx + 4 - swing, 56 + bob), (cx - 3 - swing, 56 + bob)],
                  fill=shirt_dark)
        d.ellipse([cx - 4 - swing, 53 + bob, cx + 4 - swing, 61 + bob], fill=SKIN)
    else:
        d.rectangle([cx - 16, 31 + bob - swing // 3, cx - 11, 54 + bob - swing // 3], fill=shirt_dark)
        d.rectangle([cx + 11, 31 + bob + swing // 3, cx + 16, 54 + bob + swing // 3], fill=shirt_dark)
        d.ellipse([cx - 17, 52 + bob - swing // 3, cx - 10, 59 + bob - swing // 3], fill=SKIN)
        d.ellipse([cx + 10, 52 + bob + swing // 3, cx + 17, 59 + bob + swing // 3], fill=SKIN)
    # Neck and head.
    d.rectangle([cx - 3, 24 + bob, cx + 3, 31 + bob], fill=SKIN_DARK)
    d.ellipse([cx - 10, top, cx + 10, top + 20], fill=SKIN)
    hair = look["hair"]
    if facing == "up":
        d.ellipse([cx - 11, top - 2, cx + 11, top + 19], fill=hair)
    elif facing == "right":
        d.chord([cx - 11, top - 3, cx + 11, top + 15], 180, 360, fill=hair)
        d.rectangle([cx - 11, top + 5, cx - 3, top + 14], fill=hair)
        d.polygon([(cx + 9, top + 9), (cx + 14, top + 12), (cx + 9, top + 14)], fill=SKIN)  # nose
        d.rectangle([cx + 4, top + 8, cx + 6, top + 10], fill=EYE)
        mouth = [cx + 5, top + 15, cx + 9, top + 16 + (2 if talking else 0)]
        d.rectangle(mouth, fill=(150, 40, 40) if talking else SKIN_DARK)
    else:
        d.chord([cx - 11, top - 3, cx + 11, top + 15], 180, 360, fill=hair)
        d.rectangle([cx - 5, top + 8, cx - 3, top + 10], fill=EYE)
        d.rectangle([cx + 3, top + 8, cx + 5, top + 10], fill=EYE)
        if talking:
            d.ellipse([cx - 3, top + 13, cx + 3, top + 18], fill=(150, 40, 40))
        else:
            d.line([(cx - 3, top + 15), (cx + 3, top + 15)], fill=SKIN_DARK, width=2)
    if look.get("beard") and facing != "up":
        if facing == "right":
            d.polygon([(cx - 2, top + 13), (cx + 10, top + 13), (cx + 6, top + 26), (cx, top + 22)], fill=BEARD)
            if talking:
                d.rectangle([cx + 5, top + 15, cx + 9, top + 17], fill=(150, 40, 40))
        else:
            d.polygon([(cx - 9, top + 12), (cx + 9, top + 12), (cx + 4, top + 27), (cx - 4, top + 27)], fill=BEARD)
            d.ellipse([cx - 3, top + 14, cx + 3, top + 18 + (2 if talking else 0)],
                      fill=(150, 40, 40) if talking else BEARD)
    if look.get("hat"):
        d.rectangle([cx - 14, top + 1, cx + 14, top + 4], fill=HAT)
        d.rectangle([cx - 9, top - 7, cx + 9, top + 2], fill=HAT)
    return img


HERO = {"shirt": SHIRT, "shirt_dark": SHIRT_DARK, "legs": TROUSERS, "legs_dark": TROUSERS_DARK, "hair": HAIR}
FERRYMAN = {"shirt": COAT, "shirt_dark": COAT_DARK, "legs": (70, 60, 50), "legs_dark": (50, 42, 35),
            "hair": (200, 200, 205), "beard": True, "hat": True, "coat": True}


def people():
    for facing in ("down", "up", "right"):
        for frame in range(5):
            save(person(facing, frame, False, HERO), f"hero_{facing}_{frame}.png")
        if facing != "up":
            save(person(facing, 0, True, HERO), f"hero_{facing}_talk.png")
    for facing in ("down", "right"):
        save(person(facing, 0, False, FERRYMAN), f"ferryman_{facing}.png")
        save(person(facing, 0, True, FERRYMAN), f"ferryman_{facing}_talk.png")


# ---------------------------------------------------------------- rooms

def palm(d, x, base, height, lean):
    for i in range(height // 6):
        y = base - i * 6
        off = int(lean * (i * 6 / height) ** 2)
        d.rectangle([x + off - 7, y - 6, x + off + 7, y], fill=(120, 80, 45) if i % 2 else (100, 65, 35))
    top = (x + lean, base - height)
    for angle in (200, 230, 260, 290, 320, 350, 170):
        a = math.radians(angle)
        end = (top[0] + 70 * math.cos(a), top[1] - 55 * math.sin(a) + 35)
        mid = (top[0] + 40 * math.cos(a), top[1] - 40 * math.sin(a))
        d.line([top, mid, end], fill=(40, 120, 50), width=9)
    d.ellipse([top[0] - 10, top[1] - 6, top[0] + 10, top[1] + 12], fill=(90, 60, 30))


def beach():
    w, h = 1280, 480
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    vertical_gradient(d, (0, 0, w, 160), (110, 170, 230), (200, 225, 245))
    for cx, cy in ((180, 50), (520, 80), (900, 40), (1150, 90)):
        for dx, r in ((-25, 18), (0, 26), (28, 20)):
            d.ellipse([cx + dx - r, cy - r // 2 - 6, cx + dx + r, cy + r // 2 + 6], fill=(245, 248, 252))
    vertical_gradient(d, (0, 160, w, 265), (40, 110, 170), (70, 160, 190))
    for i in range(40):
        x = (i * 97) % w
        y = 175 + (i * 37) % 80
        d.line([(x, y), (x + 24, y)], fill=(150, 210, 230), width=2)
    vertical_gradient(d, (0, 265, w, h), (235, 210, 150), (215, 180, 115))
    d.polygon([(0, 265), (w, 265), (w, 275), (0, 280)], fill=(250, 245, 230))  # surf line
    rnd = random.Random(4)
    for _ in range(500):
        x, y = rnd.randrange(w), rnd.randrange(285, h)
        d.point((x, y), fill=(190, 155, 95))
    # Hut with its door frame (the door itself is an object).
    d.polygon([(70, 140), (200, 70), (330, 140)], fill=(140, 60, 40))
    d.rectangle([85, 140, 315, 300], fill=(165, 115, 70))
    for y in range(150, 300, 16):
        d.line([(85, y), (315, y)], fill=(130, 85, 50), width=2)
    d.rectangle([160, 180, 240, 300], fill=(60, 40, 25))
    d.rectangle([255, 170, 300, 215], fill=(90, 140, 170))
    d.line([(277, 170), (277, 215)], fill=(110, 75, 45), width=3)
    d.line([(255, 192), (300, 192)], fill=(110, 75, 45), width=3)
    # Rocks that block the way (the walkmap knows them).
    for x0, y0, x1, y1, c in ((520, 320, 650, 410, (120, 115, 110)), (560, 300, 640, 380, (145, 140, 132)),
                              (500, 360, 590, 420, (105, 100, 96))):
        d.ellipse([x0, y0, x1, y1], fill=c)
    d.ellipse([605, 395, 700, 425], fill=(80, 130, 150))  # rock pool
    # Pier and sea posts.
    d.rectangle([1040, 262, 1280, 300], fill=(140, 100, 60))
    for x in range(1040, 1280, 24):
        d.line([(x, 262), (x, 300)], fill=(100, 70, 40), width=2)
    for x in range(1050, 1280, 60):
        d.rectangle([x, 300, x + 8, 340], fill=(90, 60, 35))
    # Loose boards across the sand where the boardwalk begins (they creak underfoot).
    for y in range(282, h, 14):
        d.rectangle([982, y, 998, y + 10], fill=(150, 110, 70), outline=(110, 75, 45))
    palm(d, 40, 330, 200, 25)
    return img


def beach_objects():
    # Hut door: closed and open.
    door = Image.new("RGBA", (80, 120), CLEAR)
    d = ImageDraw.Draw(door)
    d.rectangle([0, 0, 79, 119], fill=(120, 75, 40))
    for x in range(0, 80, 16):
        d.line([(x, 0), (x, 119)], fill=(95, 58, 30), width=2)
    d.rectangle([4, 20, 75, 26], fill=(85, 55, 30))
    d.rectangle([4, 92, 75, 98], fill=(85, 55, 30))
    d.ellipse([60, 56, 68, 64], fill=(220, 190, 60))
    d.rectangle([62, 66, 66, 74], fill=(30, 25, 20))  # keyhole
    save(door, "door_closed.png")
    opened = Image.new("RGBA", (80, 120), CLEAR)
    d = ImageDraw.Draw(opened)
    d.rectangle([0, 0, 79, 119], fill=(25, 18, 12))
    d.polygon([(0, 0), (18, 8), (18, 112), (0, 119)], fill=(120, 75, 40))
    save(opened, "door_open.png")
    # A coil of rope.
    rope = Image.new("RGBA", (44, 26), CLEAR)
    d = ImageDraw.Draw(rope)
    for i, r in enumerate((20, 15, 10)):
        d.ellipse([22 - r, 13 - r // 2, 22 + r, 13 + r // 2], outline=(200, 170, 100) if i % 2 else (170, 135, 70),
                  width=4)
    save(rope, "rope_floor.png")
    # A rusty hook.
    hook = Image.new("RGBA", (24, 30), CLEAR)
    d = ImageDraw.Draw(hook)
    d.line([(12, 2), (12, 18)], fill=(150, 150, 160), width=4)
    d.arc([2, 10, 22, 28], 0, 180, fill=(150, 150, 160), width=4)
    d.line([(3, 19), (6, 14)], fill=(150, 150, 160), width=3)
    d.ellipse([8, 0, 16, 6], outline=(120, 120, 130), width=2)
    save(hook, "hook_floor.png")
    # The crab: two claw frames standing, four scuttling frames.
    for name, claws, legs in (("crab_a", -4, 0), ("crab_b", 2, 0), ("crab_run1", 0, 3), ("crab_run2", 0, -3)):
        crab = Image.new("RGBA", (50, 30), CLEAR)
        d = ImageDraw.Draw(crab)
        red, dark = (215, 70, 45), (160, 40, 25)
        for i in range(3):
            y = 18 + i * 3
            d.line([(12, y), (3, y + 5 + legs)], fill=dark, width=2)
            d.line([(38, y), (47, y + 5 - legs)], fill=dark, width=2)
        d.ellipse([10, 10, 40, 28], fill=red)
        d.ellipse([4, 2 + claws, 14, 12 + claws], fill=red)
        d.ellipse([36, 2 - claws, 46, 12 - claws], fill=red)
        d.line([(20, 12), (18, 5)], fill=dark, width=2)
        d.line([(30, 12), (32, 5)], fill=dark, width=2)
        d.ellipse([16, 2, 21, 7], fill=(255, 255, 255))
        d.ellipse([29, 2, 34, 7], fill=(255, 255, 255))
        d.point([(18, 4), (31, 4)], fill=(0, 0, 0))
        save(crab, name + ".png")
    # A palm in front of everything.
    front = Image.new("RGBA", (220, 330), CLEAR)
    palm(ImageDraw.Draw(front), 110, 330, 250, -40)
    save(front, "palm_front.png")
    # Glittering water at the end of the pier, two frames.
    for i in range(2):
        water = Image.new("RGBA", (150, 36), CLEAR)
        d = ImageDraw.Draw(water)
        d.ellipse([0, 0, 149, 35], fill=(50, 130, 175))
        for k in range(6):
            x = 12 + k * 22 + (8 if i else 0)
            d.line([(x, 12 + (k % 2) * 8), (x + 12, 12 + (k % 2) * 8)], fill=(210, 240, 250), width=2)
        save(water, f"water_{i + 1}.png")
    # The ferry boat.
    boat = Image.new("RGBA", (170, 90), CLEAR)
    d = ImageDraw.Draw(boat)
    d.polygon([(0, 50), (169, 50), (145, 85), (22, 85)], fill=(120, 70, 35))
    d.line([(4, 56), (165, 56)], fill=(230, 220, 200), width=3)
    d.rectangle([80, 5, 85, 50], fill=(90, 60, 30))
    d.polygon([(86, 8), (140, 44), (86, 44)], fill=(240, 235, 220))
    save(boat, "boat.png")


def hut():
    w, h = 640, 480
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    vertical_gradient(d, (0, 0, w, 300), (120, 85, 55), (95, 65, 40))
    for x in range(0, w, 40):
        d.line([(x, 0), (x, 300)], fill=(80, 55, 35), width=3)
    vertical_gradient(d, (0, 300, w, h), (150, 110, 70), (115, 80, 50))
    for y in range(310, h, 28):
        d.line([(0, y), (w, y)], fill=(100, 70, 45), width=2)
    d.rectangle([380, 70, 500, 170], fill=(150, 200, 230))  # window
    d.polygon([(380, 130), (430, 100), (470, 125), (500, 110), (500, 170), (380, 170)], fill=(60, 130, 170))
    d.rectangle([376, 66, 504, 174], outline=(70, 45, 25), width=8)
    d.line([(440, 70), (440, 170)], fill=(70, 45, 25), width=5)
    d.rectangle([30, 140, 110, 300], fill=(25, 18, 12))  # doorway to the beach
    d.rectangle([26, 136, 114, 300], outline=(70, 45, 25), width=6)
    d.rectangle([170, 200, 300, 215], fill=(110, 70, 40))  # shelf
    for i, c in enumerate(((60, 120, 60), (150, 60, 50), (60, 60, 140))):
        d.rectangle([180 + i * 35, 170, 200 + i * 35, 200], fill=c)
    d.ellipse([540, 40, 600, 100], fill=(230, 230, 200))  # lamp
    d.ellipse([550, 50, 590, 90], fill=(255, 240, 170))
    d.line([(570, 0), (570, 40)], fill=(40, 30, 20), width=3)
    d.rectangle([520, 310, 620, 420], fill=(110, 70, 40))  # bed
    d.rectangle([520, 300, 620, 330], fill=(220, 220, 235))
    return img


def chest_images():
    for name, opened in (("chest_closed", False), ("chest_open", True)):
        chest = Image.new("RGBA", (100, 80), CLEAR)
        d = ImageDraw.Draw(chest)
        d.rectangle([0, 30, 99, 79], fill=(130, 80, 40))
        d.rectangle([0, 30, 99, 36], fill=(200, 170, 60))
        d.rectangle([0, 73, 99, 79], fill=(200, 170, 60))
        if opened:
            d.polygon([(0, 30), (99, 30), (90, 0), (9, 0)], fill=(90, 55, 25))
            d.rectangle([6, 30, 93, 40], fill=(40, 25, 12))
        else:
            d.chord([0, 8, 99, 52], 180, 360, fill=(150, 95, 50))
            d.rectangle([44, 24, 56, 40], fill=(220, 190, 60))
        save(chest, name + ".png")
    # The close-up of the open chest, a sub-room over the hut.
    view = Image.new("RGB", (640, 480), (20, 14, 8))
    d = ImageDraw.Draw(view)
    d.rectangle([80, 60, 560, 420], fill=(70, 42, 20))
    d.rectangle([110, 90, 530, 390], fill=(45, 28, 14))
    for y in range(100, 390, 30):
        d.line([(110, y), (530, y)], fill=(60, 38, 18), width=2)
    d.rectangle([80, 60, 560, 420], outline=(200, 170, 60), width=10)
    d.polygon([(140, 300), (260, 280), (300, 370), (160, 380)], fill=(150, 40, 50))  # old cloth
    save(view, "chestview.jpg")
    doorway = Image.new("RGBA", (80, 160), (25, 18, 12, 255))
    ImageDraw.Draw(doorway).rectangle([0, 0, 79, 159], outline=(70, 45, 25), width=4)
    save(doorway, "doorway.png")
    close = Image.new("RGBA", (44, 44), CLEAR)
    d = ImageDraw.Draw(close)
    d.ellipse([0, 0, 43, 43], fill=(200, 170, 60))
    d.line([(12, 12), (31, 31)], fill=(60, 30, 10), width=5)
    d.line([(31, 12), (12, 31)], fill=(60, 30, 10), width=5)
    save(close, "close_button.png")
    coin = Image.new("RGBA", (40, 40), CLEAR)
    d = ImageDraw.Draw(coin)
    d.ellipse([0, 0, 39, 39], fill=(230, 190, 50))
    d.ellipse([6, 6, 33, 33], outline=(180, 140, 30), width=3)
    d.text((14, 12), "1", fill=(150, 110, 20))
    save(coin, "coin_big.png")


def cove():
    # The far layer scrolls at half speed behind the cove.
    sky = Image.new("RGB", (800, 480))
    d = ImageDraw.Draw(sky)
    vertical_gradient(d, (0, 0, 800, 480), (40, 45, 75), (120, 110, 140))
    for x0, peak, c in ((0, 150, (70, 70, 100)), (260, 120, (60, 62, 92)), (520, 170, (75, 75, 105))):
        d.polygon([(x0 - 40, 300), (x0 + 140, peak), (x0 + 320, 300)], fill=c)
    for cx, cy in ((120, 60), (420, 40), (700, 80)):
        for dx, r in ((-30, 20), (0, 30), (32, 22)):
            d.ellipse([cx + dx - r, cy - r // 2 - 8, cx + dx + r, cy + r // 2 + 8], fill=(90, 92, 115))
    save(sky, "cove_far.png")
    w, h = 960, 480
    img = Image.new("RGBA", (w, h), CLEAR)
    d = ImageDraw.Draw(img)
    vertical_gradient(d, (0, 250, w, 330), (40, 70, 110), (55, 95, 130))
    d.polygon([(0, 260), (260, 240), (520, 250), (960, 230), (960, 480), (0, 480)], fill=(85, 110, 70))
    d.polygon([(0, 330), (0, 480), (960, 480), (960, 300), (600, 290)], fill=(95, 125, 75))
    # The path narrows towards the lighthouse: perspective.
    d.polygon([(40, 480), (360, 480), (820, 300), (760, 300)], fill=(170, 150, 110))
    d.polygon([(0, 430), (90, 400), (130, 480), (0, 480)], fill=(140, 105, 70))  # landing stage
    # Lighthouse.
    d.polygon([(740, 300), (860, 300), (840, 70), (760, 70)], fill=(235, 235, 235))
    for y in (110, 170, 230):
        d.polygon([(740 + (300 - y) * 20 // 230 - 1, y), (860 - (300 - y) * 20 // 230 + 1, y),
                   (860 - (300 - y - 30) * 20 // 230, y + 30), (740 + (300 - y - 30) * 20 // 230, y + 30)],
                  fill=(200, 50, 50))
    d.rectangle([750, 40, 850, 72], fill=(60, 60, 70))
    d.polygon([(745, 40), (855, 40), (800, 10)], fill=(170, 40, 40))
    d.rectangle([785, 240, 815, 300], fill=(80, 50, 30))  # lighthouse door
    # Bushes and a rock at the side of the path; the walkmap avoids them.
    d.ellipse([170, 330, 290, 390], fill=(50, 90, 50))
    d.ellipse([600, 320, 680, 360], fill=(55, 95, 55))
    save(img, "cove.png")
    door = Image.new("RGBA", (30, 60), (80, 50, 30, 255))
    d = ImageDraw.Draw(door)
    d.rectangle([0, 0, 29, 59], outline=(50, 30, 15), width=2)
    d.ellipse([21, 28, 25, 32], fill=(220, 190, 60))
    save(door, "lighthouse_door.png")
    lamp_dark = Image.new("RGBA", (60, 24), CLEAR)
    ImageDraw.Draw(lamp_dark).rectangle([0, 0, 59, 23], fill=(120, 130, 140))
    save(lamp_dark, "lamp_dark.png")
    for i, r in enumerate((34, 44)):
        lit = Image.new("RGBA", (100, 100), CLEAR)
        d = ImageDraw.Draw(lit)
        d.ellipse([50 - r, 50 - r, 50 + r, 50 + r], fill=(255, 230, 120))
        d.rectangle([20, 38, 79, 61], fill=(255, 250, 200))
        save(lit, f"lamp_lit_{i + 1}.png")
    drop = Image.new("RGBA", (3, 14), CLEAR)
    ImageDraw.Draw(drop).line([(1, 0), (1, 13)], fill=(190, 210, 240), width=2)
    save(drop, "raindrop.png")


def interface():
    bar = Image.new("RGB", (640, 60))
    d = ImageDraw.Draw(bar)
    vertical_gradient(d, (0, 0, 640, 60), (95, 65, 40), (60, 40, 25))
    d.rectangle([0, 0, 639, 3], fill=(200, 170, 60))
    for x in range(8, 420, 60):  # the inventory cells: 50 x 50 every 60 pixels
        d.rectangle([x, 5, x + 49, 54], fill=(50, 33, 20), outline=(130, 95, 55))
    save(bar, "taskbar.jpg")
    for name, stripes in (("flag_en", [(200, 40, 40), (240, 240, 240), (40, 60, 150)]),
                          ("flag_de", [(20, 20, 20), (200, 30, 30), (240, 200, 40)])):
        flag = Image.new("RGBA", (42, 28), CLEAR)
        d = ImageDraw.Draw(flag)
        for i, c in enumerate(stripes):
            d.rectangle([0, i * 9, 41, i * 9 + 9], fill=c)
        d.rectangle([0, 0, 41, 27], outline=(250, 250, 250))
        save(flag, name + ".png")
    # Item icons.
    icons = {}
    rope = Image.new("RGBA", (40, 40), CLEAR)
    d = ImageDraw.Draw(rope)
    for r, c in ((18, (170, 135, 70)), (12, (200, 170, 100)), (6, (170, 135, 70))):
        d.ellipse([20 - r, 20 - r, 20 + r, 20 + r], outline=c, width=4)
    icons["rope"] = rope
    hook = Image.new("RGBA", (40, 40), CLEAR)
    d = ImageDraw.Draw(hook)
    d.line([(20, 4), (20, 24)], fill=(170, 170, 180), width=5)
    d.arc([6, 14, 34, 38], 0, 180, fill=(170, 170, 180), width=5)
    d.line([(7, 26), (11, 18)], fill=(170, 170, 180), width=4)
    icons["hook"] = hook
    grapple = rope.copy()
    d = ImageDraw.Draw(grapple)
    d.line([(28, 8), (28, 26)], fill=(170, 170, 180), width=4)
    d.arc([18, 18, 38, 38], 0, 180, fill=(170, 170, 180), width=4)
    icons["grapple"] = grapple
    key = Image.new("RGBA", (40, 40), CLEAR)
    d = ImageDraw.Draw(key)
    d.ellipse([2, 12, 18, 28], outline=(220, 185, 60), width=4)
    d.rectangle([16, 18, 38, 22], fill=(220, 185, 60))
    d.rectangle([30, 22, 33, 30], fill=(220, 185, 60))
    d.rectangle([24, 22, 27, 28], fill=(220, 185, 60))
    icons["key"] = key
    coin = Image.new("RGBA", (40, 40), CLEAR)
    d = ImageDraw.Draw(coin)
    d.ellipse([4, 4, 35, 35], fill=(230, 190, 50))
    d.ellipse([9, 9, 30, 30], outline=(180, 140, 30), width=3)
    icons["coin"] = coin
    for name, icon in icons.items():  # drawn in the 50 x 50 inventory cell
        cell = Image.new("RGBA", (50, 50), CLEAR)
        cell.paste(icon, (5, 5))
        save(cell, f"icon_{name}.png")
    # Cursors: arrow (walk), eye (look), hand (use), grab (take), mouth (talk), hourglass.
    def cursor(draw_fn, name):
        c = Image.new("RGBA", (32, 32), CLEAR)
        draw_fn(ImageDraw.Draw(c))
        save(c, name + ".png")
    cursor(lambda d: (d.polygon([(0, 0), (0, 22), (6, 17), (11, 27), (15, 25), (10, 16), (18, 16)],
                                fill=(255, 255, 255), outline=(0, 0, 0))), "cursor_walk")
    cursor(lambda d: (d.ellipse([2, 8, 29, 23], fill=(255, 255, 255), outline=(0, 0, 0), width=2),
                      d.ellipse([10, 10, 21, 21], fill=(40, 90, 160)), d.ellipse([13, 13, 18, 18], fill=(0, 0, 0))),
           "cursor_look")
    cursor(lambda d: (d.rectangle([8, 12, 24, 30], fill=SKIN, outline=(0, 0, 0)),
                      d.rectangle([8, 2, 12, 14], fill=SKIN, outline=(0, 0, 0)),
                      d.line([(12, 14), (24, 14)], fill=(0, 0, 0))), "cursor_use")
    cursor(lambda d: (d.rectangle([6, 10, 26, 28], fill=SKIN, outline=(0, 0, 0)),
                      *[d.line([(6 + k * 5, 10), (6 + k * 5, 18)], fill=(0, 0, 0)) for k in range(5)]),
           "cursor_take")
    cursor(lambda d: (d.ellipse([2, 4, 30, 24], fill=(255, 255, 255), outline=(0, 0, 0), width=2),
                      d.polygon([(8, 22), (6, 31), (16, 23)], fill=(255, 255, 255), outline=(0, 0, 0)),
                      d.line([(9, 14), (23, 14)], fill=(0, 0, 0), width=2)), "cursor_talk")
    cursor(lambda d: (d.ellipse([4, 10, 22, 28], fill=(230, 190, 50), outline=(0, 0, 0)),
                      d.polygon([(18, 4), (30, 10), (18, 16)], fill=(255, 255, 255), outline=(0, 0, 0))),
           "cursor_give")
    cursor(lambda d: (d.polygon([(6, 2), (26, 2), (16, 16)], fill=(230, 200, 90), outline=(0, 0, 0)),
                      d.polygon([(16, 16), (6, 30), (26, 30)], fill=(230, 200, 90), outline=(0, 0, 0))),
           "cursor_wait")


def title():
    img = Image.new("RGB", (640, 480))
    d = ImageDraw.Draw(img)
    vertical_gradient(d, (0, 0, 640, 480), (10, 15, 40), (30, 60, 100))
    rnd = random.Random(7)
    for _ in range(120):
        x, y = rnd.randrange(640), rnd.randrange(300)
        d.point((x, y), fill=(255, 255, 230))
    d.polygon([(0, 380), (200, 330), (420, 360), (640, 320), (640, 480), (0, 480)], fill=(15, 30, 55))
    d.rectangle([480, 200, 520, 330], fill=(220, 220, 220))
    d.polygon([(470, 200), (530, 200), (500, 175)], fill=(160, 40, 40))
    d.polygon([(500, 190), (640, 150), (640, 230)], fill=(255, 240, 160))
    save(img, "title.jpg")


def main():
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        os.remove(os.path.join(OUT, old))
    people()
    save(beach(), "beach.jpg")
    beach_objects()
    save(hut(), "hut.jpg")
    chest_images()
    cove()
    interface()
    title()


if __name__ == "__main__":
    main()
