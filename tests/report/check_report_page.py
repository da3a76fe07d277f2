#!/usr/bin/env python3
"""Plays a game headless with --report, validates the page's HTML with tidy and opens it
in headless Chromium, where it checks what the page shows and that the keys move between
the pictures of the timeline. Leaves the report and a screenshot of the page in OUT_DIR.

usage: check_report_page.py TESSALY GAME_DIR INPUT_FILE STEPS OUT_DIR
STEPS "ending" takes the step of the input file's "# ending N" line.
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import websocket  # Debian: python3-websocket


def fail(message):
    print("FAILED: " + message)
    sys.exit(1)


def ending_step(input_file):
    for line in open(input_file, encoding="utf-8"):
        words = line.split()
        if words[:2] == ["#", "ending"] and len(words) == 3:
            return words[2]
    fail(input_file + " has no '# ending STEP' line")


def make_report(program, game, input_file, steps, out):
    if steps == "ending":
        steps = ending_step(input_file)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    args = [program, "--headless", "--steps", steps, "--report", out, "--dump-state", os.path.join(out, "state.json")]
    if input_file != "-":
        args += ["--input", input_file]
    run = subprocess.run(args + [game], capture_output=True, text=True, timeout=600)
    if run.returncode != 0:
        fail("the run ended with %d: %s" % (run.returncode, run.stderr))
    return os.path.join(out, "index.html")


def validate(page):
    run = subprocess.run(["tidy", "-q", "-e", "--show-warnings", "yes", page], capture_output=True, text=True)
    if run.returncode != 0:
        fail("tidy finds fault with the page:\n" + run.stderr)


class Browser:
    """Headless Chromium driven through its DevTools protocol."""

    def __init__(self, url):
        self.profile = tempfile.mkdtemp(prefix="tessaly-chromium-")
        flags = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + self.profile, "--remote-debugging-port=0", "--window-size=1200,900"]
        self.process = subprocess.Popen(["chromium"] + flags + [url], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().count("\n") >= 1:
                break
            time.sleep(0.1)
        else:
            self.close()
            fail("Chromium did not start")
        port = open(port_file).read().split("\n")[0]
        targets = []
        for _ in range(100):
            import urllib.request
            targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json" % port))
            targets = [t for t in targets if t.get("type") == "page"]
            if targets:
                break
            time.sleep(0.1)
        self.socket = websocket.create_connection(targets[0]["webSocketDebuggerUrl"], timeout=30)
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail("%s: %s" % (method, message["error"]))
                return message.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        return result["result"].get("value")

    def press(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=key, code=code, windowsVirtualKeyCode=key_code)

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        shutil.rmtree(self.profile, ignore_errors=True)


def check_page(page, out):
    browser = Browser("file://" + os.path.abspath(page))
    try:
        # The first page may still be about:blank: wait for the report itself.
        loaded = "location.protocol === 'file:' && document.readyState === 'complete'"
        for _ in range(300):
            if browser.evaluate(loaded):
                break
            time.sleep(0.1)
        else:
            fail("the page did not load")
        entries = browser.evaluate("document.querySelectorAll('.timeline .entry').length")
        pictures = browser.evaluate(
            "Promise.all(Array.from(document.images).map(i => i.decode().then(() => i.naturalWidth, () => 0)))")
        summary = browser.evaluate("document.getElementById('summary').textContent")
        kinds = browser.evaluate("Array.from(document.querySelectorAll('.timeline .kind')).map(e => e.textContent)")
        print("page: %d timeline entries, %d pictures; %s" % (entries, len(pictures), summary))
        if entries < 2:
            fail("the timeline has %d entries" % entries)
        if not pictures or min(pictures) == 0:
            fail("a picture of the timeline does not load: widths %s" % pictures)
        if "room" not in kinds:
            fail("no room change on the timeline: %s" % kinds)
        rooms = browser.evaluate("document.querySelectorAll('#rooms tbody tr').length")
        if rooms < 1:
            fail("the rooms table is empty")
        if not browser.evaluate("document.querySelector('#final pre').textContent.includes('\"currentRoom\"')"):
            fail("the final state is missing")

        current = "(document.querySelector('.entry.current') || {}).id"
        browser.press("j", "KeyJ", 74)
        browser.press("j", "KeyJ", 74)
        if browser.evaluate(current) != "entry-2":
            fail("j twice does not show the second picture: " + str(browser.evaluate(current)))
        browser.press("ArrowLeft", "ArrowLeft", 37)
        if browser.evaluate(current) != "entry-1":
            fail("the left arrow does not go back")
        browser.press("End", "End", 35)
        if browser.evaluate(current) != "entry-%d" % entries:
            fail("End does not show the last picture")
        if browser.evaluate("document.activeElement.id") != "entry-%d" % entries:
            fail("the shown picture does not take the focus")
        shot = browser.call("Page.captureScreenshot", format="png")
        with open(os.path.join(out, "page.png"), "wb") as f:
            f.write(base64.b64decode(shot["data"]))
        return kinds
    finally:
        browser.close()


def main():
    if len(sys.argv) != 6:
        print(__doc__)
        sys.exit(2)
    program, game, input_file, steps, out = sys.argv[1:]
    page = make_report(program, game, input_file, steps, out)
    validate(page)
    kinds = check_page(page, out)
    print("report checked: %s (%d entries)" % (page, len(kinds)))


if __name__ == "__main__":
    main()
