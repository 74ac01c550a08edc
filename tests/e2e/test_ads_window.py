"""The publisher's module as a player meets it in a real window under Xvfb, with the simulated
host's advertising on: the reward chest shows at the start, the player's clicks fill it, its
simulated video plays and pays, and the reward button it unlocks disappears and stays hidden
after the program restarts; the board-clearing tool halves the orbs, as the API's update events
show. Clicks go through the X server (xdotool), pictures come from it (ImageMagick's import).
"""
import asyncio
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import websockets

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
PORT = 3141
UPDATE = 4
MOVE, DROP = 1, 2
TOOLS = ("Xvfb", "xdotool", "import")


# Points of the 1920 x 1080 canvas, as offsets from its centre with y up.
OPEN_CHEST = (0, -290)
CHEST_OK = (0, -120)
SHUFFLE_LOCK = (-770 + 135, -230)  # the lock's face, right of its label
CLEAN_HALF = (-770, -340)


def until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs " + ", ".join(TOOLS))
class AdsInAWindow(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.data = self.folder.name
        with open(os.path.join(self.data, "config.json"), "w") as f:
            json.dump({"SocketEnabled": True, "TutorialEnabled": False}, f)
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as r:
            self.display = ":" + r.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        self.game = None

    def tearDown(self):
        self.stop()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)
        self.folder.cleanup()

    def start(self):
        self.log = open(os.path.join(self.data, "game.log"), "w+")
        self.game = subprocess.Popen([BIN, "--scene", "Main", "--data-dir", self.data, "--host-enable-ad",
                                      "--host-ad-seconds", "1", "--seed", "5", "--log"],
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.window = until(self.find_window, 60, "the game's window")
        r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], env=self.env, capture_output=True,
                           text=True, check=True)
        geometry = dict(line.split("=") for line in r.stdout.split())
        self.size = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # Without a window manager nothing gives the window the focus a player's click would.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env, check=True)

    def text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def counted(self, after):
        """The orb counts the half-board clearing logged, after the first `after` of them."""
        counts = re.findall(r"对象一共有(\d+)个", self.text())
        return [int(c) for c in counts[after:]]

    def at(self, point):
        """A canvas point in the window's pixels: the canvas keeps its whole area in view."""
        w, h = self.size
        scale = min(w / 1920, h / 1080)
        return int(w / 2 + point[0] * scale), int(h / 2 - point[1] * scale)

    def stop(self):
        if self.game and self.game.poll() is None:
            self.game.terminate()
            self.game.wait(timeout=30)
        if self.game:
            self.log.close()
        self.game = None

    def find_window(self):
        r = subprocess.run(["xdotool", "search", "--name", "^orbmerge$"], env=self.env, capture_output=True, text=True)
        ids = r.stdout.split()
        return ids[0] if ids else None

    def click(self, point, times=1, gap=0.12):
        point = self.at(point)
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1])], env=self.env,
                       check=True)
        for _ in range(times):
            # Press and release in frames of their own, as a hand does.
            for action in ("mousedown", "mouseup"):
                subprocess.run(["xdotool", action, "1"], env=self.env, check=True)
                time.sleep(gap / 2)

    def pixel(self, point):
        """The colour the X server shows at a canvas point, as (r, g, b) in 0..255."""
        point = self.at(point)
        r = subprocess.run(["import", "-window", self.window, "-crop", f"1x1+{point[0]}+{point[1]}", "-depth", "8",
                            "txt:-"], env=self.env, capture_output=True, text=True, check=True)
        line = r.stdout.splitlines()[-1]
        values = line.split("(")[1].split(")")[0].split(",")
        return tuple(int(float(v)) for v in values[:3])

    @staticmethod
    def bluish(rgb):
        r, g, b = rgb
        return b > r + 40

    def prefs(self):
        try:
            with open(os.path.join(self.data, "prefs.json")) as f:
                return json.load(f)
        except (OSError, ValueError):
            return {}

    async def updates(self, ws, seconds):
        """The orbs' identifiers in the next update event."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            event = json.loads(await asyncio.wait_for(ws.recv(), deadline - time.monotonic()))
            if event["OpCode"] == UPDATE:
                return [o["Id"] for o in event["Orbs"]]
        raise AssertionError("no update event")

    async def clear_half_watching_updates(self):
        async with websockets.connect(f"ws://127.0.0.1:{PORT}") as ws:
            before = await self.updates(ws, 30)
            self.click(CLEAN_HALF)
            # The video stops game time; the first update after it pays shows the older half only.
            after = await self.updates(ws, 30)
            return before, after

    def test_chest_video_unlock_survives_a_restart_and_the_clearing_halves_the_orbs(self):
        self.start()
        time.sleep(2)  # the chest shows half a second into the game
        self.assertTrue(self.bluish(self.pixel(SHUFFLE_LOCK)), "the shuffle tool starts locked")
        self.click(OPEN_CHEST, times=16)
        until(lambda: self.prefs().get("ShuffleTool") == 1, 30, "the chest's video to pay its unlock")
        self.assertIn("ADShowReward:宝箱激励", self.text())
        self.assertEqual(self.prefs().get("HasBeenShowChestPanel"), 1)
        time.sleep(1)  # the tip panel comes half a second after the opening
        self.click(CHEST_OK)
        until(lambda: not self.bluish(self.pixel(SHUFFLE_LOCK)), 10, "the unlocked reward button to disappear")

        # Orbs dropped by clicks in the jar, each left to settle.
        for x in (-250, 250, -120, 120, 0, -200):
            self.click((x, 300))
            time.sleep(1.0)
        ours = "WebSocket server is listening for incoming connections." in self.text()
        if ours:
            before, after = asyncio.run(self.clear_half_watching_updates())
            self.assertGreaterEqual(len(before), 3)
            self.assertLessEqual(len(after), len(before) // 2, (before, after))
            self.assertFalse(set(before[len(before) // 2:]) & set(after), "the newest half is gone")
        else:
            print("port 3141 is held by another program: the update events are not watched", file=sys.stderr)
            self.click(CLEAN_HALF)
        first = until(lambda: self.counted(0), 30, "the clearing after its video")[0]
        self.assertGreaterEqual(first, 3)
        time.sleep(0.5)
        self.click(CLEAN_HALF)
        second = until(lambda: self.counted(1), 30, "the second clearing")[0]
        self.assertGreater(second, 0)
        self.assertLessEqual(second, first // 2, "the first clearing left the older half")

        self.stop()
        self.start()
        time.sleep(2)
        self.assertFalse(self.bluish(self.pixel(SHUFFLE_LOCK)), "the reward button stays hidden after a restart")
        self.assertNotIn("ADShowReward:宝箱激励", self.text(), "the chest showed once")


if __name__ == "__main__":
    unittest.main()
