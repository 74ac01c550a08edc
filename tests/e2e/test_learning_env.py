"""The learning environment's additions to the bot API, against the built program: a restart with a
seed that plays the same game as a fresh launch with that seed; the Settle instruction that ends a
lock-step batch only once the board is at rest; frames on request from a headless game; and the
jar's numbers the game reports on request, checked against where the game really puts things.

Every game here picks a free port (--port 0), so this script runs beside the others.
"""
import asyncio
import json
import math
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

import websockets

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge")
ANNOUNCE = re.compile(rb"^orbmerge listening on ws://127\.0\.0\.1:(\d+)\n$")
# Anything that normally takes well under a second may take this long on a slow, busy machine
# under a sanitizer; nothing waits for it in a passing run.
PATIENCE = 90
COMBINATION, PREVIEW, AVAILABLE, UPDATE, LOOSE = 1, 2, 3, 4, 5


class Game:
    """One headless lock-step run of the program on a free port, in a folder of its own."""

    def __init__(self, seed, *args):
        self.folder = tempfile.TemporaryDirectory(prefix="orb-learn-")
        self.log = open(os.path.join(self.folder.name, "game.log"), "w+")
        self.proc = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", "--", BIN, "--headless", "--fast", "--lockstep", "--scene", "Main",
             "--port", "0", "--seed", str(seed), "--data-dir", self.folder.name, "--log", *args],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        line = self.proc.stdout.readline()
        match = ANNOUNCE.match(line)
        if not match:
            self.stop()
            raise AssertionError(f"no announcement, got {line!r}")
        self.url = f"ws://127.0.0.1:{int(match.group(1))}"

    def log_text(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
        self.proc.stdout.close()
        self.log.close()
        self.folder.cleanup()
        return code

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


async def batch(ws):
    """The texts of one lock-step batch, up to and with its closing update."""
    texts = []
    while True:
        text = await asyncio.wait_for(ws.recv(), PATIENCE)
        if not isinstance(text, str):
            raise AssertionError("a binary message inside a batch")
        texts.append(text)
        if json.loads(text)["OpCode"] == UPDATE:
            return texts


def drops(count, settle=None):
    """A fixed sequence of moves across the jar, each with its drop; with `settle`, each drop
    settles with those arguments."""
    out = []
    for i in range(count):
        drop = {"OpCode": 2}
        if settle:
            drop["Children"] = [{"OpCode": "Settle", "Arguments": settle}]
        out.append(json.dumps({"OpCode": 1, "Arguments": [round((i * 7 % 13 - 6) * 0.45, 2), 1], "Children": [drop]}))
    return out


def run(coroutine):
    return asyncio.run(asyncio.wait_for(coroutine, PATIENCE * 4))


async def play(url, before, messages):
    """Connects, sends `before` batch by batch, then `messages`; returns the texts of the batches
    of `before` (with the arrival's) and those of `messages`."""
    async with websockets.connect(url, max_size=None) as ws:
        earlier = await batch(ws)
        for message in before:
            await ws.send(message)
            earlier += await batch(ws)
        texts = []
        for message in messages:
            await ws.send(message)
            texts += await batch(ws)
        return earlier, texts


def opcodes(texts):
    return [json.loads(t)["OpCode"] for t in texts]


class SeededRestart(unittest.TestCase):
    def test_a_seeded_restart_plays_the_game_of_a_fresh_launch_with_that_seed(self):
        # A game over a hundred orbs long after a restart with an orb still falling; one played to
        # its loss; and the largest seed, as digits, after a game that was lost.
        cases = ((5, 120, 37, False), (1, 300, 37, True), ("18446744073709551615", 60, 300, False))
        for seed, count, before, lost in cases:
            with self.subTest(seed=seed):
                with Game(seed) as fresh:
                    arrival, rest = run(play(fresh.url, [], drops(count)))
                    launched = arrival + rest
                with Game(99) as other:
                    earlier, restarted = run(play(other.url, drops(before) + drops(1),
                                                  [json.dumps({"OpCode": 4, "Arguments": [seed]})] + drops(count)))
                if before == 300:
                    self.assertIn(LOOSE, opcodes(earlier), "the restart comes after a loss")
                # The one difference: the new game's first event, the preview of the orb that then
                # comes to the hand, which a fresh launch raises before its first client connects.
                first = json.loads(restarted[0])
                self.assertEqual(first["OpCode"], PREVIEW)
                hand = next(json.loads(t) for t in launched if json.loads(t)["OpCode"] == AVAILABLE)
                self.assertEqual(first["Orb"]["Id"], hand["Player"]["Orb"]["Id"])
                self.assertEqual(len(restarted) - 1, len(launched))
                self.assertTrue(restarted[1:] == launched, "the same events, byte for byte")
                self.assertEqual(LOOSE in opcodes(launched), lost)

    def test_a_restart_whose_argument_is_no_seed_is_a_plain_restart(self):
        with Game(3) as game:
            async def go():
                async with websockets.connect(game.url, max_size=None) as ws:
                    first = await batch(ws)
                    for message in drops(3):
                        await ws.send(message)
                        await batch(ws)
                    await ws.send('{"OpCode":4,"Arguments":[-1]}')
                    return first, await batch(ws)
            first, after = run(go())
            self.assertIn("Restart seed ignored: -1 is not a whole number", game.log_text())
        # Unseeded: the generator goes on, so the new game's orbs are not the first game's.
        ids = [json.loads(t)["Orb"]["Id"] for t in first + after if json.loads(t)["OpCode"] == PREVIEW]
        self.assertEqual(len(ids), len(set(ids)))
        self.assertEqual(json.loads(after[-1])["Score"], 0)


def mergers(texts):
    """The GUIDs of the orbs merged away in each combination event among `texts`."""
    return [[m["Id"] for m in json.loads(t)["Mergers"]] for t in texts if json.loads(t)["OpCode"] == COMBINATION]


async def credited(url, count, settle):
    """Plays `count` orbs, each followed by a batch that waits 150 physics steps without a drop.
    Returns how many merges of the orb just dropped came in its own batch and how many only in
    that wait after it (which the next decision would have been credited with)."""
    own = late = 0
    async with websockets.connect(url, max_size=None) as ws:
        state = await batch(ws)
        for message in drops(count, settle):
            held = json.loads(state[-1])["Player"]["Orb"]["Id"]
            await ws.send(message)
            step = await batch(ws)
            if LOOSE in opcodes(step):
                break
            await ws.send('{"OpCode":"Settle","Arguments":[0,150]}')
            state = await batch(ws)
            own += sum(held in ids for ids in mergers(step))
            late += sum(held in ids for ids in mergers(state))
            if LOOSE in opcodes(state):
                break
    return own, late


class Settle(unittest.TestCase):
    def test_a_settling_drop_is_credited_with_its_merges_before_the_next_decision(self):
        totals = {}
        for settle in ([0.05, 500], None):
            own = late = 0
            for seed in (1, 2, 3):
                with Game(seed) as game:
                    o, l = run(credited(game.url, 80, settle))
                own, late = own + o, late + l
            totals[json.dumps(settle)] = (own, late)
        own, late = totals["[0.05, 500]"]
        self.assertGreater(own + late, 60, totals)
        self.assertGreaterEqual(own / (own + late), 0.95, totals)
        # Without it most of them come after the decision: the check above can tell.
        own, late = totals["null"]
        self.assertLess(own / (own + late), 0.5, totals)

    def test_a_settle_ends_its_batch_at_rest_or_at_its_limit_with_the_next_orb_in_the_hand(self):
        with Game(4) as game:
            async def go():
                async with websockets.connect(game.url, max_size=None) as ws:
                    await batch(ws)
                    updates = []
                    for message in drops(12, [0.05, 500]):
                        await ws.send(message)
                        updates.append(json.loads((await batch(ws))[-1]))
                    return updates
            updates = run(go())
        # Circles roll on a flat floor without losing speed, so an orb rolling slowly after a merge
        # may still roll when the limit (10 s) is up; most batches end at rest.
        at_rest = 0
        for update in updates:
            self.assertEqual(update["Player"]["Orb"]["State"], 2)
            at_rest += all(o["Velocity"]["X"] ** 2 + o["Velocity"]["Y"] ** 2 < 0.05 ** 2 for o in update["Orbs"])
        self.assertGreaterEqual(at_rest, 9, updates)

async def ask(ws, request):
    await ws.send(request)
    return await asyncio.wait_for(ws.recv(), PATIENCE)


def edge_drops(count):
    """Moves to the edges, each arriving one step past its target, with a settling drop."""
    return [json.dumps({"OpCode": 1, "Arguments": [3.0 if i % 2 else -3.0, 1],
                        "Children": [{"OpCode": 2, "Children": [{"OpCode": "Settle", "Arguments": [0.05, 500]}]}]})
            for i in range(count)]


class Geometry(unittest.TestCase):
    def test_the_reported_numbers_are_where_the_game_puts_things(self):
        with Game(6) as game:
            async def go():
                async with websockets.connect(game.url, max_size=None) as ws:
                    first = await batch(ws)
                    geometry = json.loads(await ask(ws, '{"OpCode":"Geometry"}'))["Geometry"]
                    # Never arriving, a move beyond the edge ends its batch at the step limit, the
                    # dropper at its stop; the move to 0 brings it back to the centre.
                    stops = {}
                    for target, speed in ((10, 1), (-10, 1), (0, 1), (10, 0.5)):
                        await ws.send(json.dumps({"OpCode": 1, "Arguments": [target, speed]}))
                        stops[(target, speed)] = json.loads((await batch(ws))[-1])["Player"]["Location"]
                    await ws.send('{"OpCode":1,"Arguments":[0,1],"Children":[{"OpCode":2}]}')
                    fall = await batch(ws)
                    states = []
                    for message in edge_drops(60):
                        await ws.send(message)
                        states.append(await batch(ws))
                        if LOOSE in opcodes(states[-1]):
                            break
                    return first, geometry, stops, fall, states
            first, g, stops, fall, states = run(go())
        self.assertEqual(g["StepSeconds"], 0.02)
        self.assertAlmostEqual(g["DropperTravelPerStep"], g["DropperSpeed"] * 0.02, places=6)
        travel = g["DropperTravelPerStep"]
        # From the centre the dropper stops at the first whole number of steps at or past the limit.
        self.assertAlmostEqual(stops[(10, 1)], math.ceil(g["DropperLimit"] / travel - 1e-6) * travel, places=4)
        self.assertAlmostEqual(stops[(-10, 1)], -stops[(10, 1)], places=4)
        self.assertAlmostEqual(stops[(10, 0.5)], math.ceil(g["DropperLimit"] / (travel / 2) - 1e-6) * travel / 2,
                               places=4)
        for key in ((10, 1), (-10, 1), (10, 0.5)):
            x = stops[key]
            self.assertLess(abs(x), g["DropperReach"])
            self.assertGreaterEqual(abs(x) + 1e-5, g["DropperLimit"])
        # The held orb falls from the reported height: Box2D's steps from rest give, after n steps,
        # v = -g n dt and y = y0 - g dt^2 n (n + 1) / 2.
        held = json.loads(first[-1])["Player"]["Orb"]
        orb = next(o for o in json.loads(fall[-1])["Orbs"] if o["Id"] == held["Id"])
        n = round(-orb["Velocity"]["Y"] / (9.81 * 0.02))
        self.assertAlmostEqual(orb["Location"]["Y"] + 9.81 * 0.02 ** 2 * n * (n + 1) / 2, g["HandY"], places=3)
        # Orbs rest on the floor and against the walls, never past them.
        orbs = [o for batch_ in states for o in json.loads(batch_[-1])["Orbs"]]
        lowest = min(o["Location"]["Y"] - o["Radius"] for o in orbs)
        self.assertAlmostEqual(lowest, g["FloorY"], delta=0.02)
        widest = max(abs(o["Location"]["X"]) + o["Radius"] for o in orbs)
        # (Box2D keeps a polygon's skin, 0.01, and a little slop between bodies at rest.)
        self.assertLessEqual(widest, g["WallInnerX"] + 0.005)
        self.assertGreater(widest, g["WallInnerX"] - 0.04)
        # Played at the edges, the game is lost with a pile above the loss line.
        self.assertIn(LOOSE, opcodes(states[-1]))
        top = max(o["Location"]["Y"] + o["Radius"] for o in json.loads(states[-1][-1])["Orbs"])
        self.assertGreater(top, g["LossLineY"])


class Frames(unittest.TestCase):
    W, H = 320, 180

    def disc(self, frame, view, x, y, r):
        """The median colour of the frame's pixels within r world units of (x, y)."""
        ppu = self.H / (2 * view["HalfHeight"])
        cx, cy = self.W / 2 + (x - view["X"]) * ppu, self.H / 2 - (y - view["Y"]) * ppu
        pixels = []
        for v in range(int(cy - r * ppu), int(cy + r * ppu) + 1):
            for u in range(int(cx - r * ppu), int(cx + r * ppu) + 1):
                if 0 <= u < self.W and 0 <= v < self.H and (u - cx) ** 2 + (v - cy) ** 2 <= (r * ppu) ** 2:
                    pixels.append(frame[(v * self.W + u) * 3:(v * self.W + u) * 3 + 3])
        return tuple(sorted(p[c] for p in pixels)[len(pixels) // 2] for c in range(3))

    def test_a_frame_shows_each_orb_where_the_state_says_in_its_levels_colour(self):
        with Game(8) as game:
            async def go():
                async with websockets.connect(game.url, max_size=None) as ws:
                    await batch(ws)
                    view = json.loads(await ask(ws, '{"OpCode":"Geometry"}'))["Geometry"]["View"]
                    empty = await ask(ws, json.dumps({"OpCode": "Frame", "Arguments": [self.W, self.H]}))
                    state = None
                    for message in drops(25, [0.05, 500]):
                        await ws.send(message)
                        state = json.loads((await batch(ws))[-1])
                    frame = await ask(ws, json.dumps({"OpCode": "Frame", "Arguments": [self.W, self.H]}))
                    # A request makes no batch: the next answer is the geometry, not an update.
                    after = await ask(ws, '{"OpCode":"Geometry"}')
                    refused = [await ask(ws, json.dumps({"OpCode": "Frame", "Arguments": a}))
                               for a in ([0, 10], [10], [2.5, 10], [4096, 4096])]
                    return view, empty, state, frame, after, refused
            view, empty, state, frame, after, refused = run(go())
        self.assertIsInstance(frame, bytes)
        self.assertEqual(len(frame), self.W * self.H * 3)
        self.assertTrue(after.startswith('{"Geometry":'))
        self.assertEqual(refused, [b""] * 4)
        far = lambda a, b: sum(abs(p - q) for p, q in zip(a, b)) > 60
        by_level = {}
        for orb in state["Orbs"]:
            x, y, r = orb["Location"]["X"], orb["Location"]["Y"], orb["Radius"]
            if r * self.H / (2 * view["HalfHeight"]) < 3:
                continue  # too few pixels for a colour
            here = self.disc(frame, view, x, y, r * 0.6)
            self.assertTrue(far(here, self.disc(empty, view, x, y, r * 0.6)), (orb, here))
            by_level.setdefault(orb["Index"], []).append(here)
        self.assertGreaterEqual(len(by_level), 3, by_level)
        for level, colours in by_level.items():
            for colour in colours:
                self.assertFalse(far(colour, colours[0]), (level, colours))
        levels = sorted(by_level)
        for a, b in zip(levels, levels[1:]):
            self.assertTrue(far(by_level[a][0], by_level[b][0]), (a, b, by_level))
        # Above the pile the jar is as empty as it was.
        top = max(o["Location"]["Y"] + o["Radius"] for o in state["Orbs"])
        self.assertFalse(far(self.disc(frame, view, -1.5, top + 0.8, 0.3), self.disc(empty, view, -1.5, top + 0.8, 0.3)))


if __name__ == "__main__":
    unittest.main()
