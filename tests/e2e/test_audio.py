"""What a player hears: the built program in a window (under Xvfb when it is there) with SDL's
disk audio driver, which writes the mixed sound to a file in real time. The title screen's
music fades in and is heard; a master volume of 0 is silence from start to end; in a game with
the music off, a merge driven over the bot API is heard at the moment it happens, after a
moment of quiet; and at the default volumes the drops and the merges stand well above the music.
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


def peak(a, start_s, end_s):
    lo, hi = int(start_s * RATE) * 2, int(end_s * RATE) * 2
    part = a[max(0, lo):max(0, min(len(a), hi))]
    return max((abs(x) for x in part), default=0)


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

        def tail(seconds):
            """The position of the end of the sound written so far, and the loudness of its last
            `seconds`, read together."""
            with open(self.out, "rb") as f:
                size = f.seek(0, os.SEEK_END) // FRAME_BYTES * FRAME_BYTES
                f.seek(max(0, size - int(seconds * RATE) * FRAME_BYTES))
                part = array.array("h", f.read(size - f.tell()))
            return size / FRAME_BYTES / RATE, math.sqrt(sum(x * x for x in part) / len(part)) if part else 0.0

        async def written(at, seconds):
            """Whether the sound up to position `at` is in the file within `seconds`."""
            end = time.monotonic() + seconds
            while position() < at:
                if time.monotonic() >= end:
                    return False
                await asyncio.sleep(0.05)
            return True

        async def quiet(since, seconds):
            """The position at which the last half second written, all of it after `since`, is
            silent: the summon's sparkle has died away. None if that never comes."""
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                at, loudness = tail(0.5)
                if at >= since + 0.5 and loudness < 5:
                    return at
                await asyncio.sleep(0.05)
            return None

        try:
            if await until({3}, 10) is None:  # an orb in the hand
                return None
            quiet_at = await quiet(position(), 15)
            if quiet_at is None:
                return None
            await ws.send(json.dumps({"OpCode": 2}))
            for _ in range(12):
                msg = await until({1, 3}, 4)
                if msg is None:
                    return None
                if msg["OpCode"] == 1:
                    merge_at = position()
                    # The program ends right after this: first the merge sound is written out.
                    if not await written(merge_at + 0.4, 10):
                        return None
                    return quiet_at, merge_at
                await ws.send(json.dumps({"OpCode": 2}))  # the next orb is in the hand
        finally:
            await ws.close()
        return None

    def test_drops_and_merges_are_heard_over_the_music(self):
        # The default volumes: the master enters the music and the effects alike, and the game
        # plays a drop at 0.4 and a merge at 0.3 of the effects' volume while the music plays
        # at the whole of its own. The music alone reaches about 4.5 times its running level
        # (RMS) at its loudest moments; an effect that is plainly heard goes well past that.
        write_config(self.dir, SocketEnabled=True, TutorialEnabled=False)
        proc = windowed(self.dir, self.out, "--scene", "Main", "--seed", "1", "--seconds", "40", "--log", xvfb=False)
        try:
            heard = asyncio.run(self.drop_over_the_music(drops=8))
        except websockets.exceptions.ConnectionClosed:
            heard = None
        finally:
            proc.terminate()
            _, err = proc.communicate(timeout=30)
        if b"Address already in use" in err:
            self.skipTest("another program holds the port; the drops went elsewhere")
        self.assertIsNotNone(heard, "the game did not take the drops")
        (quiet_from, quiet_to), drops, merges = heard
        a = samples(self.out)
        music = rms(a, quiet_from, quiet_to)
        self.assertGreater(music, 150, "the music plays before the first drop")
        drop_peaks = sorted(peak(a, t, t + 0.4) / music for t in drops)
        self.assertGreater(drop_peaks[len(drop_peaks) // 2], 5.0,
                           f"a drop stands above the music (peaks over its RMS: {drop_peaks})")
        self.assertTrue(merges, "no merge within the drops")
        merge_peaks = sorted(peak(a, t - 0.2, t + 0.4) / music for t in merges)
        self.assertGreater(merge_peaks[len(merge_peaks) // 2], 4.0,
                           f"a merge stands above the music (peaks over its RMS: {merge_peaks})")

    async def drop_over_the_music(self, drops):
        """Waits until the music has played a while at its level with nothing else sounding,
        then drops `drops` orbs where the dropper stands, 1.6 s apart. Returns the audio
        positions (in seconds) of the quiet stretch of music, of the drops and of the merges."""
        ws = await self.connect()
        if ws is None:
            return None
        merges = []

        async def listen():
            async for message in ws:
                if json.loads(message).get("OpCode") == 1:
                    merges.append(self.position())

        listener = asyncio.create_task(listen())
        try:
            # The music is made on a thread of its own and fades in over a second once it
            # starts; the stretch measured lies after that and after the first orb's sparkle.
            deadline = time.monotonic() + 30
            begun = None
            while begun is None and time.monotonic() < deadline:
                await asyncio.sleep(0.5)
                if os.path.exists(self.out):
                    begun = next((i for i, x in enumerate(samples(self.out)) if abs(x) > 30), None)
            if begun is None:
                return None
            quiet_from = max(begun / 2 / RATE + 1.5, self.position())
            while self.position() < quiet_from + 2.0:
                await asyncio.sleep(0.1)
            quiet = (quiet_from, self.position())
            times = []
            for _ in range(drops):
                times.append(self.position())
                await ws.send(json.dumps({"OpCode": 2}))
                await asyncio.sleep(1.6)
            await asyncio.sleep(1.0)  # the last merge's event
            # The program ends right after this: first every sound measured is written out.
            end = time.monotonic() + 10
            while self.position() < max(times + merges) + 0.4 and time.monotonic() < end:
                await asyncio.sleep(0.05)
            return quiet, times, merges
        finally:
            listener.cancel()
            await ws.close()

    def position(self):
        return os.path.getsize(self.out) / FRAME_BYTES / RATE if os.path.exists(self.out) else 0

    async def connect(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                return await websockets.connect(f"ws://127.0.0.1:{PORT}", open_timeout=2)
            except (OSError, asyncio.TimeoutError, websockets.exceptions.InvalidHandshake):
                await asyncio.sleep(0.2)
        return None

if __name__ == "__main__":
    unittest.main()
