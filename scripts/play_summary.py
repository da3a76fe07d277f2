#!/usr/bin/env python3
"""Prints what a headless run of scripts/play-headless.sh showed: the rooms visited (from
the console log), the lines spoken (from the transcript), whether the ending was reached
(the boolean `gamefinished` in the state dump) and where the screenshots are.

    python3 play_summary.py INPUT_FILE STEPS OUT_DIR"""

import json
import os
import re
import sys

ROOM_LOADED = re.compile(r'Room loaded "(.*)"\.$')


def rooms_visited(log_path):
    rooms = []
    with open(log_path, encoding="utf-8", errors="replace") as log:
        for line in log:
            match = ROOM_LOADED.search(line.rstrip("\n"))
            if match and (not rooms or rooms[-1] != match.group(1)):
                rooms.append(match.group(1))
    return rooms


def main(input_file, steps, out):
    with open(os.path.join(out, "state.json"), encoding="utf-8") as f:
        state = json.load(f)
    with open(os.path.join(out, "transcript.txt"), encoding="utf-8", errors="replace") as f:
        lines = [line.rstrip("\n") for line in f if line.strip()]
    rooms = rooms_visited(os.path.join(out, "log.txt"))
    booleans = state.get("booleans", {})
    finished = booleans.get("gamefinished")

    print(f"Played {input_file} headless: {steps} steps ({int(steps) / 50:.0f} s of game time).")
    print(f"Rooms visited ({len(rooms)}): {' -> '.join(rooms) if rooms else 'none'}")
    print(f"Lines spoken ({len(lines)}):")
    for line in lines:
        step, _, said = line.partition(" ")
        print(f"  step {step:>6}  {said}")
    if finished is None:
        print("Ending reached: no (this game has no boolean 'gamefinished')")
    else:
        print(f"Ending reached: {'yes' if finished else 'no'}")
    print(f"Now in room: {state.get('currentRoom', '')}")
    print(f"Screenshots: {os.path.join(out, 'screenshots')}")
    print(f"Console log, transcript and game state: {out}/log.txt, transcript.txt, state.json")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
