"""What a player hears: the built program in a window (under Xvfb when it is there) with SDL's
disk audio driver, which writes the mixed sound to a file in real time. The title screen's
music fades in and is heard; a master volume of 0 is silence from start to end; in a game with
the music off, a merge driven over the bot API is heard at the moment it happens, after a
moment of quiet.
"""
import array
import asyncio
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import websockets

from orbgame import sanitized

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
PORT = 3141
RATE = 44100
FRAME_BYTES = 4  # 16-bit stereo


def windowed(data_dir, out, *args, xvfb=True):
    env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=out)
    cmd = [BIN, "--data-dir", data_dir, *args]
    if xvfb and shutil.which("xvfb-run"):
        env.pop("SDL_VIDEODRIVER", None)
        cmd = ["xvfb-run", "-a", "-s", "-screen 0 1280x800x24"] + cmd
    else:
        env["SDL_VIDEODRIVER"] = "dummy"
    return subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)


def samples(path):
    a = array.array("h")
    with open(path, "rb") as f:
        data = f.read()
    a.frombytes(data[: len(data) // 2 * 2])
    return a


def rms(a, start_s, end_s):
    lo, hi = int(start_s * RATE) * 2, int(end_s * RATE) * 2
    part = a[max(0, lo):max(0, min(len(a), hi))]
    if not part:
        return 0.0
    return math.sqrt(sum(x * x for x in part) / len(part))


def write_config(folder, **values):
    with open(os.path.join(folder, "config.json"), "w") as f:
        json.dump(values, f)


class Audio(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.out = os.path.join(self.dir, "sound.raw")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def finish(self, proc):
        _, err = proc.communicate(timeout=60)
        self.assertEqual(proc.returncode, 0, err.decode(errors="replace"))
        self.assertTrue(os.path.exists(self.out), "the disk driver wrote nothing")
        return samples(self.out), err.decode(errors="replace")

    def test_the_title_music_fades_in_and_is_heard(self):
        # The music is made on a thread of its own and starts once it is ready, which takes a
        # slow (sanitized, loaded) machine a few seconds: the run is long enough for that, and
        # the fade is measured from the music's first sound.
        proc = windowed(self.dir, self.out, "--scene", "Menu", "--seconds", "20", "--log")
        a, err = self.finish(proc)
        self.assertIn("Playing sound through SDL's disk audio driver", err)
        self.assertIn("Zandri (Character)", err)
        seconds = len(a) / 2 / RATE
        begun = next((i for i, x in enumerate(a) if abs(x) > 30), None)
        self.assertIsNotNone(begun, "the music never started")
        start = begun / 2 / RATE
        self.assertGreater(seconds - start, 2.0, f"the music took {start:.1f} s to start")
        late = rms(a, start + 1.4, seconds)
        self.assertGreater(late, 300, "the music is heard once it has faded in")
        # The fade-in starts with the music's first sound, however late that comes. It rises by
        # frames, and a sanitized build's frames on a loaded machine can be a third of a second
        # apart, so there its first moments may already be half way up; a piece that started at
        # full level would be there at once.
        early = rms(a, start, start + 0.15)
        bound = late * (0.75 if sanitized(BIN) else 1 / 3)
        self.assertLess(early, bound, f"it fades in rather than starting at full level (started {start:.1f} s in)")

    def test_master_volume_zero_is_silence(self):
        write_config(self.dir, MasterVolume=0.0)
        proc = windowed(self.dir, self.out, "--scene", "Menu", "--seconds", "2")
        a, _ = self.finish(proc)
        self.assertGreater(len(a), RATE)
        self.assertEqual(max(abs(x) for x in a), 0)

    def test_a_merge_is_heard_when_it_happens(self):
        write_config(self.dir, MusicVolume=0.0, SocketEnabled=True, TutorialEnabled=False)
        # SDL's dummy video driver: a window on an X server without a window manager never gets
        # the focus, and the game pauses while its window has none.
        proc = windowed(self.dir, self.out, "--scene", "Main", "--seed", "1", "--seconds", "25", "--log", xvfb=False)
        try:
            merged_at = asyncio.run(self.drop_until_merge())
        except websockets.exceptions.ConnectionClosed:
            merged_at = None
        finally:
            proc.terminate()
            _, err = proc.communicate(timeout=30)
        if b"Address already in use" in err:
            self.skipTest("another program holds the port; the drops went elsewhere")
        a = samples(self.out)
        self.assertIsNotNone(merged_at, "no merge within the drops")
        quiet_at, merge_at = merged_at
        # Before the first drop the game stood still for a while: nothing sounds.
        self.assertLess(rms(a, quiet_at - 0.4, quiet_at - 0.05), 5)
        # The merge sound: well above silence around the moment the event arrived.
        self.assertGreater(rms(a, merge_at - 0.15, merge_at + 0.35), 80)

    async def drop_until_merge(self):
        """Drops each orb where the dropper stands as soon as it is in the hand, until two merge
        (the seed's third orb meets the first). Returns the audio positions (in seconds) of the
        quiet moment before the first drop and of the merge event."""
        deadline = time.monotonic() + 20
        ws = None
        while ws is None and time.monotonic() < deadline:
            try:
                ws = await websockets.connect(f"ws://127.0.0.1:{PORT}", open_timeout=2)
            except (OSError, asyncio.TimeoutError, websockets.exceptions.InvalidHandshake):
                await asyncio.sleep(0.2)
        if ws is None:
            return None

        def position():
            return os.path.getsize(self.out) / FRAME_BYTES / RATE if os.path.exists(self.out) else 0

        async def until(opcodes, seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                try:
                    msg = json.loads(await asyncio.wait_for(ws.recv(), timeout=end - time.monotonic()))
                except asyncio.TimeoutError:
                    return None
                if msg.get("OpCode") in opcodes:
                    return msg
            return None

        try:
            if await until({3}, 10) is None:  # an orb in the hand
                return None
            await asyncio.sleep(1.5)  # the summon's sparkle dies away
            quiet = position()
            await ws.send(json.dumps({"OpCode": 2}))
            for _ in range(12):
                msg = await until({1, 3}, 4)
                if msg is None:
                    return None
                if msg["OpCode"] == 1:
                    return quiet, position()
                await asyncio.sleep(0.3)
                await ws.send(json.dumps({"OpCode": 2}))
        finally:
            await ws.close()
        return None

if __name__ == "__main__":
    unittest.main()
