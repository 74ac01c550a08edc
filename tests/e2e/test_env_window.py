"""orbmerge_env's render_mode="human" as a person watching a trainer meets it: the game opens its
own window on the X server (Xvfb here), steps as the headless game does, and the window shows the
board, each orb in its colour at its place. The picture comes from the X server (ImageMagick's
import), the window from xdotool.
"""
import io
import os
import shutil
import subprocess
import sys
import unittest
from unittest import mock

import numpy as np

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge")
SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "python"))
import orbmerge_env  # noqa: E402

TOOLS = ("Xvfb", "xdotool", "import")
# The orbs' colours by level, as the game paints them.
PALETTE = np.array([[0xF2, 0x5F, 0x7A], [0xFF, 0x82, 0x43], [0x9B, 0x6B, 0xE6], [0xB7, 0xE3, 0x5A],
                    [0x4C, 0xC9, 0xF0]], dtype=float)


def read_ppm(data):
    """A binary PPM (P6, 8 bits) as an (height, width, 3) uint8 array."""
    stream = io.BytesIO(data)
    fields = []
    while len(fields) < 4:
        line = stream.readline()
        fields += line.split(b"#")[0].split()
    magic, width, height, depth = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
    assert magic == b"P6" and depth == 255, fields
    return np.frombuffer(stream.read(width * height * 3), dtype=np.uint8).reshape(height, width, 3)


@unittest.skipUnless(all(shutil.which(t) for t in TOOLS), "needs " + ", ".join(TOOLS))
class HumanWindow(unittest.TestCase):
    def setUp(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as r:
            self.display = ":" + r.readline().strip()
        self.x = dict(os.environ, DISPLAY=self.display)

    def tearDown(self):
        self.xvfb.terminate()
        self.xvfb.wait(timeout=30)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.x, capture_output=True, text=True, timeout=60,
                              check=True).stdout.split()

    def test_the_game_opens_its_window_steps_and_shows_the_board(self):
        with mock.patch.dict(os.environ, {"DISPLAY": self.display, "SDL_VIDEODRIVER": "x11"}), \
                orbmerge_env.OrbmergeEnv(BIN, render_mode="human") as env:
            env.reset(seed=61)
            # --sync waits for the window to be mapped.
            windows = self.xdotool("search", "--sync", "--onlyvisible", "--pid", str(env._process.pid))
            self.assertEqual(len(windows), 1, windows)
            for a in (2, 12, 22, 7, 17):
                observation, reward, terminated, truncated, info = env.step(a)
                self.assertTrue(env.observation_space.contains(observation))
            self.assertFalse(terminated or truncated)
            self.assertIsNone(env.render())  # the window shows it already

            geometry = dict(line.split("=") for line in self.xdotool("getwindowgeometry", "--shell", windows[0]))
            width, height = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
            self.assertEqual(width * 9, height * 16, "a 16:9 window shows the view 10 units high")
            picture = read_ppm(subprocess.run(["import", "-window", windows[0], "-depth", "8", "ppm:-"], env=self.x,
                                              capture_output=True, timeout=60, check=True).stdout)
            self.assertEqual(picture.shape, (height, width, 3))
            scale = height / 10.0  # pixels per world unit, the view centred on 0
            hits = tried = 0
            for level, x, y, _, _, radius in observation["orbs"][:observation["count"]]:
                if level > len(PALETTE):
                    continue
                col, row = int(width / 2 + (x - 0.55 * radius) * scale), int(height / 2 - y * scale)  # clear of the face
                nearest = int(np.argmin(((PALETTE - picture[row, col].astype(float)) ** 2).sum(axis=1))) + 1
                tried += 1
                hits += nearest == int(level)
            self.assertGreater(tried, 3)
            self.assertGreaterEqual(hits / tried, 0.8, (hits, tried))


if __name__ == "__main__":
    unittest.main()
