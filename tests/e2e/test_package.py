"""The Debian package as a player installs it: built by CPack from the build folder, unpacked
into a fresh folder, with the program, its launcher entry and its icons; the unpacked program
starts, finds its font and plays."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
BUILD = os.path.dirname(os.path.abspath(BIN))


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        out = os.path.join(cls.tmp.name, "out")
        # Written outside the build folder, so that a test run leaves no package behind.
        r = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=BUILD, capture_output=True, timeout=600)
        if r.returncode != 0:
            raise AssertionError("cpack failed: " + r.stdout.decode() + r.stderr.decode())
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp.name, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True, timeout=120)
        cls.game = os.path.join(cls.root, "usr", "bin", "orbmerge")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def field(self, name):
        r = subprocess.run(["dpkg-deb", "-f", self.deb, name], capture_output=True, check=True, timeout=60)
        return r.stdout.decode().strip()

    def test_control_names_the_game_and_what_it_needs(self):
        self.assertEqual(self.field("Package"), "orbmerge")
        self.assertRegex(self.field("Version"), r"^\d+\.\d+\.\d+$")
        depends = self.field("Depends")
        for needed in ("fonts-wqy-microhei", "libsdl2-2.0-0", "libbox2d2", "libcairo2"):
            self.assertIn(needed, depends)

    def test_launcher_entry_and_icons(self):
        desktop = os.path.join(self.root, "usr", "share", "applications", "orbmerge.desktop")
        with open(desktop, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Exec"], "orbmerge")
        self.assertEqual(entry["Icon"], "orbmerge")
        self.assertIn("Game", entry["Categories"].split(";"))
        for side in (48, 64, 128, 256):
            icon = os.path.join(self.root, "usr", "share", "icons", "hicolor", f"{side}x{side}", "apps",
                                "orbmerge.png")
            self.assertEqual(png_size(icon), (side, side))

    def test_text_resources_are_where_the_installed_game_looks(self):
        # <prefix>/bin/orbmerge reads <prefix>/share/orbmerge/resources.
        folder = os.path.join(self.root, "usr", "share", "orbmerge", "resources", "隐私政策清单文本")
        self.assertTrue(os.path.isdir(folder))
        self.assertTrue([f for f in os.listdir(folder) if f.endswith(".txt")])

    def test_unpacked_game_starts_and_plays(self):
        r = subprocess.run([self.game, "--version"], capture_output=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertTrue(r.stdout.startswith(b"orbmerge "))
        with tempfile.TemporaryDirectory() as d:
            # In a window (SDL's dummy driver): the font is found, the title screen and the
            # play field are drawn.
            env = {**os.environ, "SDL_VIDEODRIVER": "dummy", "SDL_AUDIODRIVER": "dummy"}
            r = subprocess.run([self.game, "--scene", "Main", "--seconds", "1.5", "--data-dir", d, "--log"],
                               capture_output=True, timeout=120, env=env, stdin=subprocess.DEVNULL)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertNotIn(b"[error]", r.stderr)
            self.assertIn(b"Initializing new Fruit", r.stderr)


if __name__ == "__main__":
    unittest.main()
