"""The publisher's module as a player meets it in a real window under Xvfb, with the simulated
host's advertising on: the reward chest shows at the start, the player's clicks fill it, its
simulated video plays and pays, and the reward button it unlocks disappears and stays hidden
after the program restarts; the board-clearing tool halves the orbs, as the API's update events
show. Clicks go through the X server (xdotool), pictures come from it (ImageMagick's import).
"""
import asyncio
import json
import math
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
# How long anything the game should do may take on a slow, loaded machine.
PATIENCE = 90
# How long one query of an X tool may wait for its answer before it is asked again.
ANSWER = 10
UPDATE = 4
HELD = 2  # an orb's state while the dropper holds it
AT_REST = 0.05  # the speed, in world units a second, under which an orb counts as resting
MOVE, DROP = 1, 2
TOOLS = ("Xvfb", "xdotool", "import")


# Points of the 1920 x 1080 canvas, as offsets from its centre with y up.
OPEN_CHEST = (0, -290)
CHEST_TAP_FACE = (-150, -290)  # the chest's tap button, left of its label
CHEST_OK = (0, -120)
TIP_OK_FACE = (-100, -120)  # the tip panel's OK button, left of its label
# The tools stand beside the energy bar, in the column left of the jar, where the field's layout
# puts them on a 16:9 screen.
SHUFFLE_LOCK = (-609 + 135, -251)  # the lock's face, right of its label
CLEAN_HALF = (-609, -359)
PAUSE_BAR = (863, 455)  # a bar of the pause button in the top right corner


def until(condition, what):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class Updates:
    """The game's update events as a bot receives them, one every 30 physics steps."""

    def __init__(self, ws):
        self.ws = ws

    async def next(self):
        deadline = time.monotonic() + PATIENCE
        while True:
            try:
                event = json.loads(await asyncio.wait_for(self.ws.recv(), max(0, deadline - time.monotonic())))
            except asyncio.TimeoutError:
                raise AssertionError("no update event") from None
            if event["OpCode"] == UPDATE:
                return event

    async def until(self, condition, what):
        """The first update event for which condition holds."""
        deadline = time.monotonic() + PATIENCE
        while time.monotonic() < deadline:
            event = await self.next()
            if condition(event):
                return event
        raise AssertionError("timed out waiting for " + what)

    @staticmethod
    def ids(event):
        return [o["Id"] for o in event["Orbs"]]

    @staticmethod
    def held(event):
        """The orb in the dropper's hand, or None while the hand waits for the next one."""
        orb = event["Player"]["Orb"]
        return orb["Id"] if orb and orb["State"] == HELD else None

    async def settled(self):
        """An update in which the hand holds an orb and the orbs in the jar lie still: the same orbs as in the update
        before, none of them moving, so that no merge is under way."""
        deadline = time.monotonic() + PATIENCE
        previous = None
        while time.monotonic() < deadline:
            event = await self.next()
            still = self.held(event) and all(
                math.hypot(o["Velocity"]["X"], o["Velocity"]["Y"]) < AT_REST for o in event["Orbs"])
            if still and previous is not None and self.ids(previous) == self.ids(event):
                return event
            previous = event if still else None
        raise AssertionError("timed out waiting for the orbs to lie still and the hand to hold the next one")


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
        """Starts the game with its server on a free port, which other programs and runs never hold."""
        self.log = open(os.path.join(self.data, "game.log"), "w+")
        self.game = subprocess.Popen([BIN, "--scene", "Main", "--data-dir", self.data, "--host-enable-ad",
                                      "--host-ad-seconds", "1", "--seed", "5", "--port", "0", "--log"],
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=self.log)
        self.window = until(self.find_window, "the game's window")
        r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], env=self.env, capture_output=True,
                           text=True, check=True)
        geometry = dict(line.split("=") for line in r.stdout.split())
        self.size = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
        # Without a window manager nothing gives the window the focus a player's click would.
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window], env=self.env, check=True)
        listening = until(lambda: re.search(r"orbmerge listening on ws://127\.0\.0\.1:(\d+)", self.text()),
                          "the game's server to listen")
        self.url = "ws://127.0.0.1:" + listening[1]

    def text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def counted(self, after):
        """The orb counts the half-board clearing logged, after the first `after` of them."""
        counts = re.findall(r"对象一共有(\d+)个", self.text())
        return [int(c) for c in counts[after:]]

    def presses(self):
        """How many frames saw the pointer pressed: the game logs its place in each of them."""
        return self.text().count("打印UI坐标")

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

    def ask(self, *command):
        """The output of an X tool's query, or None without an answer in time: once, xdotool waited minutes for the X
        server's reply to a search while the restarted game opened its window, and a new connection was answered."""
        try:
            return subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=ANSWER).stdout
        except subprocess.TimeoutExpired:
            return None

    def find_window(self):
        ids = (self.ask("xdotool", "search", "--name", "^orbmerge$") or "").split()
        return ids[0] if ids else None

    def click(self, point):
        """Presses at a canvas point and lets go once a frame has seen the press, as a hand does: a press and a
        release within one frame are no click."""
        point = self.at(point)
        subprocess.run(["xdotool", "mousemove", "--window", self.window, str(point[0]), str(point[1])], env=self.env,
                       check=True)
        seen = self.presses()
        subprocess.run(["xdotool", "mousedown", "1"], env=self.env, check=True)
        until(lambda: self.presses() > seen, "the game to see the press")
        subprocess.run(["xdotool", "mouseup", "1"], env=self.env, check=True)

    def pixel(self, point):
        """The colour the X server shows at a canvas point, as (r, g, b) in 0..255."""
        point = self.at(point)
        picture = until(lambda: self.ask("import", "-window", self.window, "-crop", f"1x1+{point[0]}+{point[1]}",
                                         "-depth", "8", "txt:-"), "a picture from the X server")
        line = picture.splitlines()[-1]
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

    async def drop_and_clear_half(self, drops):
        """Drops an orb at each x, each once the one before lies still, then clears half the board; the update events
        before and after the clearing."""
        async with websockets.connect(self.url) as ws:
            updates = Updates(ws)
            for x in drops:
                orb = updates.held(await updates.settled())
                self.click((x, 300))
                await updates.until(lambda e: updates.held(e) != orb, "the dropper to let go of its orb")
            before = await updates.settled()
            self.click(CLEAN_HALF)
            # The video stops game time; the first update after it pays shows the older half only. Until the clearing
            # the orbs lie still, so any other update shows the same ones.
            after = await updates.until(lambda e: updates.ids(e) != updates.ids(before), "the orbs to change")
            return updates.ids(before), updates.ids(after)

    async def past_the_chest(self):
        """Returns once the moment the chest would show, half a second into the game, is on the screen: the second
        update broadcast (they are 0.6 s of game time apart) goes out in a later frame than the one that would have
        shown it. The state a client is sent when it connects comes first and is no broadcast."""
        async with websockets.connect(self.url) as ws:
            updates = Updates(ws)
            for _ in range(3):
                await updates.next()

    def test_chest_video_unlock_survives_a_restart_and_the_clearing_halves_the_orbs(self):
        self.start()
        until(lambda: self.bluish(self.pixel(CHEST_TAP_FACE)), "the reward chest to show")
        self.assertTrue(self.bluish(self.pixel(SHUFFLE_LOCK)), "the shuffle tool starts locked")
        # Tapped until its video starts: a tap whose release comes in the frame of the next press is lost, and
        # whether one was cannot be seen from outside, so the taps go on until the bar starts the video.
        deadline = time.monotonic() + PATIENCE
        while "ADShowReward:宝箱激励" not in self.text():
            self.assertLess(time.monotonic(), deadline, "the chest's taps start no video")
            self.click(OPEN_CHEST)
        until(lambda: self.prefs().get("ShuffleTool") == 1, "the chest's video to pay its unlock")
        self.assertIn("ADShowReward:宝箱激励", self.text())
        self.assertEqual(self.prefs().get("HasBeenShowChestPanel"), 1)
        until(lambda: self.bluish(self.pixel(TIP_OK_FACE)), "the tip panel after the opening")
        self.click(CHEST_OK)
        until(lambda: not self.bluish(self.pixel(SHUFFLE_LOCK)), "the unlocked reward button to disappear")

        before, after = asyncio.run(self.drop_and_clear_half((-250, 250, -120, 120, 0, -200)))
        self.assertGreaterEqual(len(before), 3)
        self.assertLessEqual(len(after), len(before) // 2, (before, after))
        self.assertFalse(set(before[len(before) // 2:]) & set(after), "the newest half is gone")
        first = until(lambda: self.counted(0), "the clearing after its video")[0]
        self.assertGreaterEqual(first, 3)
        # Game time ran again for that update: the first video is over and the tool takes a click.
        self.click(CLEAN_HALF)
        second = until(lambda: self.counted(1), "the second clearing")[0]
        self.assertGreater(second, 0)
        self.assertLessEqual(second, first // 2, "the first clearing left the older half")

        self.stop()
        self.start()
        asyncio.run(self.past_the_chest())
        until(lambda: self.bluish(self.pixel(PAUSE_BAR)), "the play field on the screen")
        self.assertFalse(self.bluish(self.pixel(SHUFFLE_LOCK)), "the reward button stays hidden after a restart")
        self.assertFalse(self.bluish(self.pixel(CHEST_TAP_FACE)), "the chest showed once")
        self.assertNotIn("ADShowReward:宝箱激励", self.text(), "the chest showed once")


if __name__ == "__main__":
    unittest.main()
