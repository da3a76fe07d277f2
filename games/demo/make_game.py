#!/usr/bin/python3
"""Writes the demo adventure's description for the packer: game.json, the scripts
under scripts/ and voices.json (the spoken lines that make_sounds.py speaks).

Every text the player reads is written here in English and German. The game refers to
it by "|#" and its line number in the language lists, so a language switch changes
every line; the generated scripts carry the English text beside each reference as a
comment. Run: /usr/bin/python3 games/demo/make_game.py (the output is committed)."""

import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
CELL = 20  # 640-pixel game: walk cells of 20 pixels

# The nine language lists: speech, speech voices, off-screen speech, off-screen voices,
# showinfo, textout, setstring, text scene rows, interface texts.
SPEECH, VOICE, OFFSPEECH, OFFVOICE, INFO, TEXTOUT, SETSTRING, ROW, INTERFACE = range(9)
LISTS = {"en": [[] for _ in range(9)], "de": [[] for _ in range(9)]}
VOICES = []
SPEAKERS = {  # espeak-ng voice, pitch and speed per speaker and language
    "ferryman": {"en": ("en+m3", 25, 135), "de": ("de+m3", 25, 135)},
    "narrator": {"en": ("en+m1", 45, 145), "de": ("de+m1", 45, 145)},
}


def ref(kind, en, de):
    """The language reference of a text, added to both languages at the same line."""
    number = len(LISTS["en"][kind])
    LISTS["en"][kind].append(en)
    LISTS["de"][kind].append(de)
    return f"|#{number:05d}"


def comment(text):
    return " (* " + text.replace("*)", "* )") + " *)"


def voice(kind, speaker, en, de):
    names = {}
    for lang, text in (("en", en), ("de", de)):
        number = len(VOICES) + 1
        name = f"voice{number:02d}"
        espeak, pitch, speed = SPEAKERS[speaker][lang]
        VOICES.append({"file": name + ".ogg", "voice": espeak, "pitch": pitch, "speed": speed, "text": text})
        names[lang] = name
    return ref(kind, names["en"], names["de"])


def say(who, en, de):
    """A spoken line; the ferryman's lines are voiced."""
    if who in SPEAKERS:
        return f"speech ({who}; {ref(SPEECH, en, de)}; {voice(VOICE, who, en, de)})" + comment(en)
    return f"speech ({who}; {ref(SPEECH, en, de)})" + comment(en)


def narrate(x, y, en, de):
    return f"offspeech ({x}; {y}; {ref(OFFSPEECH, en, de)}; {voice(OFFVOICE, 'narrator', en, de)})" + comment(en)


def info(en, de):
    return f"showinfo ({ref(INFO, en, de)}; true)" + comment(en)


def block(header, *lines):
    body = []
    for line in lines:
        body += line if isinstance(line, list) else [line]
    return [header, "{"] + ["  " + l for l in body] + ["}"]


def when(condition, *lines):
    return block(condition, *lines)


def on(event, *lines):
    return block(f"on ({event})", *lines)


def script(*blocks):
    out = []
    for b in blocks:
        out += b
    return out


def walkmap(cols, rows, free):
    """Rows of '.' and '#' from a predicate free(col, row) on 1-based cells."""
    return ["".join("." if free(c, r) else "#" for c in range(1, cols + 1)) for r in range(1, rows + 1)]


def image_frames(*names, x=0, y=0):
    return [{"image": n, "imageX": x, "imageY": y} for n in names]


# ---------------------------------------------------------------- characters

def person_states(prefix, walk, talk_facings):
    """The 12 states of a person: standing, walking and talking in the facings down, up
    and right (left is drawn mirrored)."""
    def state(frames, delay=6):
        return {"frames": frames, "mirrorAxisX": 48, "mirrorAxisY": 96, "anchorX": 24, "anchorY": 94,
                "delay": delay}
    facings = ("down", "up", "right")
    states = []
    for f in facings:  # 1..3 standing
        states.append(state(image_frames(f"{prefix}_{f}_0" if walk else f"{prefix}_{f if f != 'up' else 'down'}")))
    for f in facings:  # 4..6 walking
        states.append(state(image_frames(*[f"{prefix}_{f}_{k}" for k in (1, 2, 3, 4)]) if walk else [], 5))
    for f in facings:  # 7..9 talking
        if f in talk_facings:
            still = f"{prefix}_{f}_0" if walk else f"{prefix}_{f}"
            states.append(state(image_frames(f"{prefix}_{f}_talk", still), 7))
        else:
            states.append(state([]))
    return states


HERO_LINES = {}


def hero_script():
    return script(
        on("mouse", info("Me", "Ich")),
        on("look", say("hero", "That's me. Soaked, but alive.", "Das bin ich. Nass, aber am Leben.")),
        on("cantlook", say("hero", "Nothing special.", "Nichts Besonderes.")),
        on("cantuse", say("hero", "That does not work.", "Das funktioniert nicht.")),
        on("canttake", say("hero", "I can't take that.", "Das kann ich nicht nehmen.")),
        on("canttalk", say("hero", "It does not answer.", "Es antwortet nicht.")),
        on("cantlink", say("hero", "Those don't fit together.", "Das passt nicht zusammen.")),
        on("cantgivelink", say("hero", "Nobody wants that.", "Das will niemand.")),
        on("cantall", say("hero", "Hmm. No.", "Hmm. Nein.")),
    )


def ferryman_script():
    return script(
        on("mouse", info("Ferryman", "Fährmann")),
        on("click", "walkto (hero; 54; 17; 3)"),
        on("look", say("hero", "An old sailor with a boat.", "Ein alter Seemann mit einem Boot.")),
        on("talk", "lookto (ferryman; hero)", "textscene (ferrytalk)"),
        on("givelink",
           when("if_givelink (coin)",
                "cutscene (crossing)"),
           when("ifnot_givelink (coin)",
                say("ferryman", "I don't need that.", "Das brauche ich nicht."))),
    )


# ---------------------------------------------------------------- items

def item(name, icon, en_name, de_name, look_en, look_de, extra=()):
    lines = script(
        on("mouse", info(en_name, de_name)),
        on("look", say("hero", look_en, look_de)),
        on("use", f"link ({name})"),
        *extra)
    return {"name": name, "states": [{"frames": [{"image": icon}]}], "script": lines}


def combine(other, result):
    return on("link",
              when(f"if_link ({other})",
                   "delitem (hero; rope)", "delitem (hero; hook)", f"additem (hero; {result})",
                   "playsound (pickup)",
                   say("hero", "I tie the hook to the rope.", "Ich binde den Haken an das Seil.")))


def items():
    return [
        item("rope", "icon_rope", "Rope", "Seil", "A long, strong rope.", "Ein langes, festes Seil.",
             [combine("hook", "grapple")]),
        item("hook", "icon_hook", "Hook", "Haken", "A rusty fishing hook.", "Ein rostiger Angelhaken.",
             [combine("rope", "grapple")]),
        item("grapple", "icon_grapple", "Hook on a rope", "Haken am Seil", "Good for fishing things out of water.",
             "Gut, um Dinge aus dem Wasser zu fischen."),
        item("key", "icon_key", "Key", "Schlüssel", "A wet brass key.", "Ein nasser Messingschlüssel."),
        item("coin", "icon_coin", "Gold coin", "Goldmünze", "An old gold coin.", "Eine alte Goldmünze.",
             [on("give", "givelink ()")]),
    ]


# ---------------------------------------------------------------- objects

def obj(name, states, width, height):
    return {"name": name, "width": width, "height": height, "states": states}


def still(image, x=0, y=0):
    return {"frames": image_frames(image, x=x, y=y)}


def objects():
    return [
        obj("door", [still("door_closed"), still("door_open")], 80, 120),
        obj("ropefloor", [still("rope_floor")], 44, 26),
        obj("hookfloor", [still("hook_floor")], 24, 30),
        obj("crab", [{"frames": image_frames("crab_a", "crab_b"), "delay": 20},
                     {"frames": image_frames("crab_run1", "crab_run2"), "delay": 4}], 50, 30),
        obj("palm", [still("palm_front")], 220, 330),
        obj("water", [{"frames": image_frames("water_1", "water_2"), "delay": 25}], 150, 36),
        obj("boat", [still("boat")], 170, 90),
        obj("doorway", [still("doorway")], 80, 160),
        obj("chest", [still("chest_closed"), still("chest_open")], 100, 80),
        obj("bigcoin", [still("coin_big")], 40, 40),
        obj("closebutton", [still("close_button")], 44, 44),
        obj("lighthousedoor", [still("lighthouse_door")], 30, 60),
        obj("lamp", [still("lamp_dark"),
                     {"frames": image_frames("lamp_lit_1", "lamp_lit_2", x=-20, y=-38), "delay": 10}], 60, 24),
        obj("flagen", [still("flag_en")], 42, 28),
        obj("flagde", [still("flag_de")], 42, 28),
        obj("raindrop", [still("raindrop")], 3, 14),
    ]


def placed(name, definition, x, y, lines, depth=1, layer=None, state=1):
    layer = layer if layer is not None else max(1, round((y + 20) / CELL))
    return {"name": name, "object": definition, "x": x, "y": y, "state": state, "depthClass": depth,
            "layer": layer, "script": lines}


# ---------------------------------------------------------------- rooms

def beach_room():
    rocks = lambda c, r: 26 <= c <= 33 and 16 <= r <= 21
    free = lambda c, r: (16 <= r <= 23 or (r == 15 and c >= 17)) and not rocks(c, r)
    rows = walkmap(64, 24, free)
    boardwalk = 50
    cells = [{"x": boardwalk, "y": r, "script": ["playsound (creak; 70)", "setbool (boardwalk; true)"]}
             for r in range(15, 24)]
    for cell in cells:
        line = rows[cell["y"] - 1]
        rows[cell["y"] - 1] = line[:boardwalk - 1] + "s" + line[boardwalk:]
    room_script = script(
        on("enter",
           "playmusic (beach)",
           "loopsound (waves; 60)",
           "function (gulls; inf)",
           when("if_bool (hutunlocked; true)", "setobj (door; 2)")),
        on("loop1",
           "wait (4)", "setobj (crab; 2)", "moveobj (crab; 880; 405; 6)", "wait (2)", "setobj (crab; 1)",
           "wait (4)", "setobj (crab; 2)", "moveobj (crab; 760; 405; 6)", "wait (2)", "setobj (crab; 1)"),
        on("exit", "loopstop (waves)", "stopfunction (gulls)"),
    )
    door = script(
        on("mouse", info("Hut door", "Hüttentür")),
        on("click", "walkto (hero; 10; 16; 2)"),
        on("look", say("hero", "A sturdy door with a keyhole.", "Eine stabile Tür mit einem Schlüsselloch.")),
        on("use",
           when("if_bool (hutunlocked; false)", say("hero", "It's locked.", "Sie ist abgeschlossen.")),
           when("if_bool (hutunlocked; true)",
                "playsound (door)", "beamto (hero; hut; 4; 17; 1)", "loadroom (hut; circle)")),
        on("link",
           when("if_link (key)",
                "playsound (unlock)", "setbool (hutunlocked; true)", "delitem (hero; key)", "setobj (door; 2)",
                say("hero", "Click! The door is open.", "Klick! Die Tür ist offen.")),
           when("ifnot_link (key)", say("hero", "That won't open it.", "Damit geht sie nicht auf."))),
    )
    rope = script(
        on("mouse", info("Rope", "Seil")),
        on("click", "walkto (hero; 20; 22; 3)"),
        on("look", say("hero", "A rope, washed up with me.", "Ein Seil, mit mir angespült.")),
        on("take", "setobj (rope; 0)", "additem (hero; rope)", "playsound (pickup)",
           say("hero", "That may come in handy.", "Das kann ich brauchen.")),
    )
    hook = script(
        on("mouse", info("Hook", "Haken")),
        on("click", "walkto (hero; 35; 21; 4)"),
        on("look", say("hero", "Something hooked between the rocks.", "Da hängt etwas zwischen den Felsen.")),
        on("take", "setobj (hook; 0)", "additem (hero; hook)", "playsound (pickup)",
           say("hero", "A fishing hook. Rusty, but sharp.", "Ein Angelhaken. Rostig, aber spitz.")),
    )
    crab = script(
        on("mouse", info("Crab", "Krabbe")),
        on("look", say("hero", "A crab. It keeps an eye on me.", "Eine Krabbe. Sie beobachtet mich.")),
        on("take", say("hero", "It would pinch me.", "Sie würde mich zwicken.")),
    )
    water = script(
        on("mouse", info("Glittering water", "Glitzerndes Wasser")),
        on("click", "walkto (hero; 46; 15; 2)"),
        on("look", when("if_bool (keyfished; false)",
                        say("hero", "Something shines down there.", "Da unten glänzt etwas.")),
           when("if_bool (keyfished; true)", say("hero", "Just water now.", "Jetzt nur noch Wasser."))),
        on("link",
           when("if_link (grapple)",
                when("if_bool (keyfished; false)",
                     "minicut (donthide)", "playsound (splash)", "wait (1)",
                     "setbool (keyfished; true)", "additem (hero; key)", "playsound (pickup)",
                     say("hero", "I fished up a key!", "Ich habe einen Schlüssel geangelt!"))),
           when("ifnot_link (grapple)", say("hero", "It would only get wet.", "Das würde nur nass."))),
    )
    boat = script(
        on("mouse", info("Boat", "Boot")),
        on("look", say("hero", "The ferry to the lighthouse.", "Die Fähre zum Leuchtturm.")),
        on("use", say("ferryman", "Hands off my boat!", "Finger weg von meinem Boot!")),
    )
    return {
        "name": "beach", "width": 1280, "height": 480, "background": "beach", "walkmap": rows,
        "script": room_script, "cellScripts": [{"x": c["x"], "y": c["y"], "script": c["script"]} for c in cells],
        "objects": [
            placed("water", "water", 850, 215, water, depth=0),
            placed("boat", "boat", 1080, 185, boat, depth=0),
            placed("door", "door", 160, 180, door, depth=0),
            placed("rope", "ropefloor", 420, 425, rope),
            placed("hook", "hookfloor", 668, 388, hook),
            placed("crab", "crab", 760, 405, crab),
            placed("palm", "palm", 300, 150, [], depth=2),
        ],
    }


def hut_room():
    blocked = lambda c, r: (27 <= c <= 31 and 16 <= r <= 21) or (17 <= c <= 21 and 15 <= r <= 18)
    rows = walkmap(32, 24, lambda c, r: 16 <= r <= 23 and not blocked(c, r))
    room_script = script(
        on("enter", "playmusic (hut)",
           "timer (2)", say("hero", "Dusty in here.", "Staubig hier drin.")),
    )
    doorway = script(
        on("mouse", info("Out to the beach", "Hinaus zum Strand")),
        on("click", "walkto (hero; 4; 16; 2)"),
        on("look", say("hero", "The way back to the beach.", "Der Weg zurück zum Strand.")),
        on("use", "beamto (hero; beach; 10; 17; 1)", "loadroom (beach; blend)"),
    )
    chest = script(
        on("mouse", info("Chest", "Truhe")),
        on("click", "walkto (hero; 19; 20; 2)"),
        on("look", say("hero", "An old sea chest.", "Eine alte Seemannstruhe.")),
        on("use", "playsound (chest)", "setobj (chest; 2)", "subroom (chestview; 400)"),
    )
    return {
        "name": "hut", "background": "hut", "walkmap": rows, "script": room_script,
        "objects": [
            placed("doorway", "doorway", 30, 140, doorway, depth=0),
            placed("chest", "chest", 330, 290, chest),
        ],
    }


def chestview_room():
    coin = script(
        on("mouse", info("Gold coin", "Goldmünze")),
        on("look", say("hero", "A gold coin!", "Eine Goldmünze!")),
        on("take", "setobj (coin; 0)", "additem (hero; coin)", "playsound (coin)",
           say("hero", "The ferryman will like this.", "Das wird dem Fährmann gefallen.")),
    )
    close = script(
        on("mouse", info("Close the chest", "Truhe schließen")),
        on("click", "setobj (chest; 1)", "return ()"),
    )
    return {
        "name": "chestview", "background": "chestview", "walkmap": [],
        "objects": [
            placed("coin", "bigcoin", 300, 220, coin),
            placed("close", "closebutton", 540, 70, close),
        ],
    }


def cove_room():
    def free(c, r):
        x, y = c * CELL - CELL // 2, r * CELL - CELL // 2
        if r > 23:
            return False
        if r >= 21 and c <= 8:
            return True  # landing stage
        if not 16 <= r <= 23:
            return False
        t = (480 - y) / 180
        left, right = 40 + 720 * t, 360 + 460 * t
        return left - CELL <= x <= right + CELL
    rows = walkmap(48, 24, free)
    room_script = script(
        on("enter",
           "stopmusic ()", "loopsound (rain; 70)",
           "setparticles (raindrop; 8; 148; 200; 0; 20)", "startparticles (fast)",
           # Entering again (a loaded game enters its room too) brings no second storm.
           when("if_bool (thundered; false)", "timer (3)", "cutscene (thunder)")),
        on("exit", "loopstop (rain)", "stopparticles (fast)"),
    )
    door = script(
        on("mouse", info("Lighthouse", "Leuchtturm")),
        on("click", "walkto (hero; 40; 16; 2)"),
        on("look", say("hero", "The lamp is dark. Ships are in danger.", "Die Lampe ist dunkel. Schiffe sind in Gefahr.")),
        on("use", "cutscene (ending)"),
    )
    lamp = script(
        on("mouse", info("Lamp", "Lampe")),
        on("look", say("hero", "Somebody has to light it.", "Jemand muss sie anzünden.")),
    )
    return {
        "name": "cove", "width": 960, "height": 480, "background": "cove", "parallax": "cove_far",
        "zoomTopRow": 15, "zoomBottomRow": 23, "zoomStep": 6, "walkmap": rows, "script": room_script,
        "objects": [
            placed("lighthousedoor", "lighthousedoor", 785, 240, door, depth=0),
            placed("lamp", "lamp", 770, 44, lamp, depth=0),
        ],
    }


def taskbar_room():
    def flag(language, command):
        return script(on("mouse", info(language, language)), on("click", command))
    return {
        "name": "taskbar", "width": 640, "height": 60, "background": "taskbar", "walkmap": [],
        "inventoryShown": True, "inventoryX": -22, "inventoryY": 0, "inventoryColumns": 7, "inventoryRows": 1,
        "objects": [
            placed("flagen", "flagen", 530, 16, flag("English", "setlanguage (origin)")),
            placed("flagde", "flagde", 584, 16, flag("Deutsch", "setlanguage (deutsch)")),
        ],
    }


# ---------------------------------------------------------------- named scripts

def start_script():
    return [
        "setfocus (hero)",
        "fadespeed (1500ms)",
        "scrollspeed (106)",
        "function (clock; inf)",
        "loadroom (beach; fadeblack)",
        "setpos (beach; 0; 0; true)",
        "wait (1)",
        narrate(16, 6, "A storm threw you onto the beach of Gull Island.",
                "Ein Sturm warf dich an den Strand der Möweninsel."),
        "setpos (beach; 32; 0)",
        "wait (3)",
        say("ferryman", "Another one washed up by the storm. Ha!", "Wieder einer, den der Sturm angespült hat. Ha!"),
        "setpos (beach; 0; 0)",
        "wait (2)",
        "walkto (hero; 12; 20; 1)",
        say("hero", "Ouch. Where am I?", "Autsch. Wo bin ich?"),
        "scrollspeed (6)",
        "setbool (introseen; true)",
    ]


def thunder_script():
    return [
        "setbool (thundered; true)", "playsound (thunder)", "starteffect (whiteflash; 100; 500)", "jiggle (0.6; 6)",
        # The flash holds white until it is stopped; then it fades out over half a second.
        "wait (0.1)", "stopeffect (whiteflash)", "wait (0.9)",
        say("hero", "I must light the lamp before the ships come.",
            "Ich muss die Lampe anzünden, bevor die Schiffe kommen."),
    ]


def crossing_script():
    return [
        "delitem (hero; coin)", "playsound (coin)",
        say("ferryman", "A gold coin! Hop in, I'll take you over.", "Eine Goldmünze! Steig ein, ich bringe dich hinüber."),
        "beamto (hero; cove; 3; 22; 3)",
        "loadroom (cove; shutters)",
        "wait (1)",
        narrate(16, 6, "The old man rows you across to the lighthouse.",
                "Der Alte rudert dich hinüber zum Leuchtturm."),
    ]


def ending_script():
    closing_en = "Gull Island is safe. Thank you for playing! ([playtime] s)"
    closing_de = "Die Möweninsel ist sicher. Danke fürs Spielen! ([playtime] s)"
    return [
        say("hero", "Up the stairs and light the lamp!", "Die Treppe hinauf und die Lampe anzünden!"),
        "stopfunction (clock)", "wait (1)",
        "setobj (lamp; 2)", "playsound (chest)", "starteffect (bloom; 25; fade)",
        "stopparticles ()", "wait (2)",
        narrate(16, 4, "The light shines over the sea again.", "Das Licht scheint wieder über das Meer."),
        f"textout (1; {ref(TEXTOUT, closing_en, closing_de)}; 60; 200; 1; 255; 240; 170)" + comment(closing_en),
        "setbool (gamefinished; true)",
    ]


def ferry_talk():
    def row(level, number, en, de, shown, *lines):
        return block(f"row ({number}; {ref(ROW, en, de)}; {'true' if shown else 'false'})", *lines)
    level1 = block(
        "level (1)",
        row(1, 1, "Who are you?", "Wer bist du?", True,
            say("hero", "Who are you?", "Wer bist du?"),
            say("ferryman", "Old Finn, ferryman of Gull Island.", "Der alte Finn, Fährmann der Möweninsel."),
            "deactivate (self; 1; 1)", "activate (self; 1; 3)"),
        row(1, 2, "Can you take me to the lighthouse?", "Bringst du mich zum Leuchtturm?", True,
            say("hero", "Can you take me to the lighthouse?", "Bringst du mich zum Leuchtturm?"),
            say("ferryman", "For one gold coin, I will.", "Für eine Goldmünze, gerne."),
            "setbool (knowsprice; true)", "deactivate (self; 1; 2)"),
        row(1, 3, "Tell me about the hut.", "Erzähl mir von der Hütte.", False,
            say("hero", "Tell me about the hut.", "Erzähl mir von der Hütte."),
            "gotolevel (2)"),
        row(1, 4, "Goodbye.", "Auf Wiedersehen.", True,
            say("ferryman", "Fair winds.", "Guten Wind."),
            "endscene ()"),
    )
    level2 = block(
        "level (2)",
        row(2, 1, "Who lives in the hut?", "Wer wohnt in der Hütte?", True,
            say("ferryman", "Nobody now. I lost its key in the sea.", "Niemand mehr. Ich habe den Schlüssel im Meer verloren."),
            "deactivate (self; 2; 1)", "activate (self; 2; 2)"),
        row(2, 2, "Where did you lose the key?", "Wo hast du den Schlüssel verloren?", False,
            say("ferryman", "Where the water glitters. Try a hook on a line.",
                "Wo das Wasser glitzert. Versuch es mit einem Haken am Seil."),
            "deactivate (self; 2; 2)"),
        row(2, 3, "Let's talk about something else.", "Reden wir über etwas anderes.", True,
            "gotolevel (1)"),
    )
    return level1 + level2


def gulls():
    return ["wait (6)", "playsound (gull; 40)"]


def clock():
    return ["wait (1)", "setnum (playtime; +1)"]


def main_script():
    # F5 saves into slot 9 and F9 loads it: the game's own quick save keys.
    return ["if_keydown (F5)", "savegame (9)", "if_keydown (F9)", "loadgame (9)"]


# ---------------------------------------------------------------- the game

ACTIONS = [("look", "look at", "schau an"), ("use", "use", "benutze"), ("take", "take", "nimm"),
           ("talk", "talk to", "rede mit"), ("give", "give", "gib")]


EFFECTS = ["step.wav", "creak.wav", "unlock.wav", "door.wav", "splash.wav", "chest.wav", "coin.wav", "pickup.wav",
           "gull.wav", "thunder.wav", "waves.ogg", "rain.ogg"]
MUSIC = ["beach.mod", "hut.ogg"]


def media():
    """The pools: every picture of images/, the sounds make_sounds.py writes."""
    images = sorted(os.listdir(os.path.join(HERE, "images")))
    sounds = EFFECTS + [v["file"] for v in VOICES]
    music = MUSIC
    entry = lambda folder, f: {"name": os.path.splitext(f)[0], "file": f"{folder}/{f}"}
    return {"images": [entry("images", f) for f in images], "sounds": [entry("sounds", f) for f in sounds],
            "music": [entry("music", f) for f in music]}


def languages():
    for _key, en, de in ACTIONS:
        ref(INTERFACE, en, de)
    for en, de in (("with", "mit"), ("to", "an"), ("walk to", "gehe zu")):
        ref(INTERFACE, en, de)
    return [{"name": "english", "lists": LISTS["en"]}, {"name": "deutsch", "lists": LISTS["de"]}]


def cursor(image, value, hotspot=(0, 0)):
    return {"images": [image], "value": value, "hotspotX": hotspot[0], "hotspotY": hotspot[1]}


def check_statements(lines, owner):
    """A statement runs up to its closing parenthesis, so a command written without
    one would swallow the lines after it."""
    for line in lines:
        code = line.split("(*")[0].strip()
        if code not in ("", "{", "}") and not code.endswith(")"):
            raise SystemExit(f"{owner}: statement without parentheses: {line!r}")


def write_scripts(game):
    """Moves the longer scripts into files under scripts/, where they read as scripts."""
    folder = os.path.join(HERE, "scripts")
    os.makedirs(folder, exist_ok=True)
    for old in os.listdir(folder):
        os.remove(os.path.join(folder, old))

    def to_file(owner, name):
        lines = owner.get("script")
        check_statements(lines or [], name)
        if not lines or len(lines) < 8:
            return
        path = f"scripts/{name}.txt"
        with open(os.path.join(HERE, path), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        owner["script"] = {"file": path}

    for room in game["rooms"]:
        to_file(room, room["name"])
        for o in room.get("objects", []):
            to_file(o, f"{room['name']}_{o['name']}")
    for c in game["characters"]:
        to_file(c, c["name"])
    for i in game["items"]:
        to_file(i, "item_" + i["name"])
    for c in game["cutscenes"]:
        to_file(c, c["name"])


def main():
    hero_states = person_states("hero", True, ("down", "right"))
    ferry_states = person_states("ferryman", False, ("down", "right"))
    rooms = [beach_room(), hut_room(), chestview_room(), cove_room(), taskbar_room()]
    cutscenes = [
        {"name": "start", "script": start_script()},
        {"name": "main", "script": main_script()},
        {"name": "ferrytalk", "script": ferry_talk()},
        {"name": "crossing", "script": crossing_script()},
        {"name": "thunder", "script": thunder_script()},
        {"name": "ending", "script": ending_script()},
        {"name": "gulls", "script": gulls()},
        {"name": "clock", "script": clock()},
    ]
    characters = [
        {"name": "hero", "definition": "hero", "room": "beach", "x": 6, "y": 316, "direction": 3,
         "script": hero_script()},
        {"name": "ferryman", "definition": "ferryman", "room": "beach", "x": 1116, "y": 236, "direction": 4,
         "script": ferryman_script()},
    ]
    item_list = items()
    langs = languages()
    game = {
        "name": "demo",
        "header": {
            "version": "3.2",
            "resolution": "640",
            "fonts": [
                {"name": "Serif", "fadeMs": 200, "file": "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                 "size": 17},
                {"name": "Sans", "fadeMs": 0, "file": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "size": 14},
            ],
            "startScript": "start",
            "mainScript": "main",
            "fadeKind": 1,
            # Text switch in the menu, action line, pop-up taskbar.
            "flags": [True, False, True, True, False, False, False],
            "taskbarHeight": 60,
            "taskbarRoom": "taskbar",
            "taskbarMode": "2",
            "wheelEnabled": True,
            "menuRoomFadeMs": 200,
            "textSceneFadeMs": 300,
            "sceneAreaStyle": 1,
            "sceneRowColor": 3355443,
            "sceneSelectedColor": 6710886,
            "sceneTextColor": 15794175,
            "musicDucking": True,
            "booleans": [{"name": n} for n in ("introseen", "hutunlocked", "keyfished", "knowsprice", "boardwalk",
                                                "thundered", "gamefinished")],
            "actions": [{"key": k, "label": en} for k, en, _de in ACTIONS],
        },
        "builtinFont": {"file": "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "size": 12},
        "cursors": [cursor("cursor_walk", 1), cursor("cursor_look", 3, (16, 16)), cursor("cursor_use", 4, (10, 2)),
                    cursor("cursor_take", 5, (16, 16)), cursor("cursor_talk", 6, (16, 16)),
                    cursor("cursor_give", 7, (16, 16)), {}, {}, {}, cursor("cursor_wait", 2, (16, 16))],
        "items": item_list,
        "objects": objects(),
        "characterDefs": [
            {"name": "hero", "walkSpeed": 4, "textColor": 16777215, "font": 1, "walkSound": "step",
             "states": hero_states},
            {"name": "ferryman", "walkSpeed": 5, "textColor": 11599871, "font": 1, "states": ferry_states},
        ],
        "characters": characters,
        "rooms": rooms,
        "cutscenes": cutscenes,
        "languages": langs,
    }
    game["media"] = media()
    write_scripts(game)
    with open(os.path.join(HERE, "game.json"), "w", encoding="utf-8") as f:
        json.dump(game, f, indent=1, ensure_ascii=False)
        f.write("\n")
    with open(os.path.join(HERE, "voices.json"), "w", encoding="utf-8") as f:
        json.dump(VOICES, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
