#!/usr/bin/python3
"""Writes walkthrough.input: the demo played from the start to its ending, as input
events for `tessaly --input` (one event a line, "STEP ..."). The actions are chosen by
cycling the cursors with the right button, as a player does.

Run: /usr/bin/python3 games/demo/make_walkthrough.py (the output is committed)."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
CURSORS = ["walk", "look", "use", "take", "talk", "give"]


class Walkthrough:
    def __init__(self, intro_steps):
        self.step = intro_steps
        self.cursor = 0
        self.lines = ["# The demo adventure from the start to its ending (written by make_walkthrough.py)."]

    def note(self, text):
        self.lines.append("# " + text)

    def mark(self, kind, name=""):
        """Marker comments the tests read: "# screenshot STEP NAME" (a frame compared
        with its reference), "# pause STEP" (the game is idle: a save and a load may be
        put in here) and "# ending STEP" (the ending has been reached)."""
        self.lines.append(f"# {kind} {self.step - 1} {name}".rstrip())

    def event(self, text, after=1):
        self.lines.append(f"{self.step} {text}")
        self.step += after

    def wait(self, steps):
        self.step += steps

    def choose(self, action):
        """Right clicks until the cursor shows the action."""
        target = CURSORS.index(action)
        while self.cursor != target:
            self.event("move 320 200", 2)
            self.event("down right 320 200", 1)
            self.event("up right 320 200", 2)
            self.cursor = (self.cursor + 1) % len(CURSORS)

    def click(self, x, y, after):
        """Points at (x, y), waits for the hover text, clicks, then waits."""
        self.event(f"move {x} {y}", 4)
        self.event(f"down left {x} {y}", 1)
        self.event(f"up left {x} {y}", after)

    def act(self, action, x, y, after=200):
        self.choose(action)
        self.click(x, y, after)

    def flag(self, language):
        """Clicks a language flag on the pop-up taskbar."""
        self.choose("walk")
        self.event("move 300 476", 20)
        self.click({"en": 551, "de": 605}[language], 450, 30)
        self.event("move 300 300", 20)

    def inventory(self, action, slot, after=60):
        """Acts on the inventory item in the given slot of the pop-up taskbar; an
        action of None keeps the action chosen (an item held for using or giving)."""
        if action:
            self.choose(action)
        self.event("move 300 476", 20)  # the taskbar slides out
        self.click(33 + (slot - 1) * 60, 450, after)
        self.event("move 300 300", 20)

    def choice(self, index, count, after=550):
        """Picks the index-th of the count dialogue choices listed at the bottom."""
        self.click(40, 480 - 21 * (count - index) - 11, after)

    def walk(self, x, y, after=150):
        self.choose("walk")
        self.click(x, y, after)

    def key(self, name, after=10):
        self.event(f"key {name}", after)

    def write(self, name):
        with open(os.path.join(HERE, name), "w", encoding="utf-8") as f:
            f.write("\n".join(self.lines) + "\n")


def walkthrough():
    w = Walkthrough(intro_steps=1250)
    w.mark("screenshot", "beach")
    w.note("Beach: the rope and the hook.")
    w.act("take", 440, 435)
    w.mark("pause")
    w.act("take", 610, 402, 250)
    w.note("Tie the hook to the rope and fish in the glittering water.")
    w.inventory("use", 2)
    w.inventory(None, 1, 150)
    w.inventory("use", 1)
    w.click(540, 232, 400)
    w.note("The ferryman: ask about the hut, twice, and what the crossing costs.")
    w.act("talk", 550, 290, 300)
    w.mark("screenshot", "dialogue")
    w.choice(1, 3)  # Who are you? (then the hut can be asked about)
    w.choice(2, 3)  # Tell me about the hut.
    w.choice(1, 2)  # Who lives in the hut? (then where the key went)
    w.choice(1, 2)  # Where did you lose the key?
    w.choice(1, 1)  # Let's talk about something else.
    w.choice(1, 3)  # Can you take me to the lighthouse?
    w.choice(2, 2, 350)  # Goodbye.
    w.mark("pause")
    w.note("Back along the beach to the hut; the key opens its door.")
    w.walk(100, 440, 200)
    w.walk(60, 440, 200)
    w.walk(40, 440, 200)
    w.inventory("use", 1)
    w.click(200, 250, 250)
    w.act("use", 200, 250, 300)
    w.note("The hut: open the chest, take the coin, close it and go back out.")
    w.act("use", 380, 320, 250)
    w.mark("screenshot", "chest")
    w.act("take", 320, 240, 200)
    w.choose("walk")
    w.click(562, 92, 100)
    w.act("use", 70, 220, 300)
    w.note("The coin pays the ferryman for the crossing to the lighthouse.")
    w.walk(620, 440, 200)
    w.walk(620, 440, 200)
    w.inventory("give", 1)
    w.click(550, 290, 1300)
    w.note("The cove, in German from here on: up the path to the lighthouse door.")
    w.mark("pause")
    w.flag("de")
    w.walk(560, 370, 250)
    w.act("use", 550, 270, 900)
    w.mark("ending")
    w.mark("screenshot", "ending")
    return w


if __name__ == "__main__":
    walkthrough().write("walkthrough.input")
