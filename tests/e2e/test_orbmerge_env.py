"""The orbmerge_env package (python/orbmerge_env) as trainers use it, against the built program:
its spaces, with gymnasium's meaning and no gymnasium; observations that always lie in their
space; drops that land on the column the action names, to the float; settled steps that take in
the merges their orb causes; seeded resets in place, one recording of every episode; and N games
stepped as one, with automatic resets, or played asynchronously (the first answers whole taken
first) as the same games.

Every game here picks a free port (--port 0), so this script runs beside the others.
"""
import base64
import hashlib
import importlib.util
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

import numpy as np

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge")
SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "python"))
import orbmerge_env  # noqa: E402  (the package from the source tree, as PYTHONPATH=python gives it)
from orbmerge_env import link, spaces  # noqa: E402

f32 = np.float32


def dropped_orb(before, events):
    """The orb that was in the hand at `before` (an update), as the step's last update shows it."""
    held = before["Player"]["Orb"]["Id"]
    return next((o for o in events[-1]["Orbs"] if o["Id"] == held), None)


class Spaces(unittest.TestCase):
    def test_contains_follows_gymnasium(self):
        box = spaces.Box(-1.0, 2.0, shape=(2,), dtype=np.float32)
        cases = [
            (box, np.array([0.0, 2.0], dtype=np.float32), True),
            (box, np.array([0.0, 2.5], dtype=np.float32), False),              # above high
            (box, np.array([0.0, 1.0]), False),                                # float64 does not cast to float32
            (box, np.array([0, 1], dtype=np.int8), True),                      # int8 does
            (box, np.zeros(3, dtype=np.float32), False),                       # shape
            (box, [0.5, 0.5], True),                                           # a list is read as an array
            (spaces.Box(0, np.inf, shape=(1,)), np.array([1e30], dtype=np.float32), True),
            (spaces.Discrete(3), 2, True),
            (spaces.Discrete(3), 3, False),
            (spaces.Discrete(3), np.int64(0), True),
            (spaces.Discrete(3), 1.0, False),                                  # not an integer
            (spaces.Discrete(3, start=-1), -1, True),
            (spaces.MultiDiscrete([2, 5]), np.array([1, 4]), True),
            (spaces.MultiDiscrete([2, 5]), np.array([2, 0]), False),
            (spaces.MultiDiscrete([2, 5]), np.array([1.0, 0.0]), False),
            (spaces.Dict({"a": spaces.Discrete(2)}), {"a": 1}, True),
            (spaces.Dict({"a": spaces.Discrete(2)}), {"a": 1, "b": 0}, False),  # another key
        ]
        for space, value, expected in cases:
            with self.subTest(space=space, value=value):
                self.assertIs(space.contains(value), expected)

    def test_seeded_samples_repeat_and_lie_in_their_space(self):
        def make():
            return spaces.Dict({
                "box": spaces.Box(np.array([-1, 0, -np.inf, -np.inf]), np.array([1, np.inf, 5, np.inf]),
                                  dtype=np.float32),
                "ints": spaces.Box(0, 3, shape=(4,), dtype=np.int8),
                "d": spaces.Discrete(4, start=2), "md": spaces.MultiDiscrete([3, 1, 7])})
        a, b, c = make(), make(), make()
        a.seed(5), b.seed(5), c.seed(6)
        draws_a = [a.sample() for _ in range(200)]
        draws_b = [b.sample() for _ in range(200)]
        for x, y in zip(draws_a, draws_b):
            self.assertTrue(a.contains(x))
            for k in x:
                np.testing.assert_array_equal(x[k], y[k])
        self.assertFalse(all(np.array_equal(x["box"], c.sample()["box"]) for x in draws_a[:5]))
        self.assertEqual({int(x["d"]) for x in draws_a}, {2, 3, 4, 5})
        self.assertEqual(set(np.concatenate([x["ints"] for x in draws_a]).tolist()), {0, 1, 2, 3})


class Moves(unittest.TestCase):
    def test_a_stop_is_where_the_games_step_by_step_sums_end(self):
        from orbmerge_env import moves
        # The game adds the step's travel to x once per physics step, rounding to 32 bits each
        # time; moves.stop sums a whole move at once and must end at the same float, in the same
        # step. Short and long moves, both ways, speeds down to a crawl, targets past the limit.
        rng = np.random.default_rng(5)
        cases = [(f32(a), f32(b), f32(s)) for a, b, s in zip(rng.uniform(-3.1, 3.1, 400),
                                                              rng.uniform(-3.5, 3.5, 400),
                                                              rng.uniform(0.002, 1.0, 400))]
        cases += [(f32(-3), f32(3), f32(1)), (f32(3), f32(-3), f32(0.01)), (f32(0.5), f32(0.5), f32(1))]
        for start, target, speed in cases:
            x, k = start, 0
            if x != target:
                step = moves.travel(speed) if target > x else -moves.travel(speed)
                while True:
                    x, k = f32(x + step), k + 1
                    if (x >= target or x >= 3) if step > 0 else (x <= target or x <= -3):
                        break
            self.assertEqual(moves.stop(start, target, speed), (x, k), (start, target, speed))


class Package(unittest.TestCase):
    def test_without_gymnasium_the_package_stands_on_its_own(self):
        if importlib.util.find_spec("gymnasium") is not None:
            self.skipTest("gymnasium is installed here")
        env = orbmerge_env.OrbmergeEnv(BIN)
        self.assertIsInstance(env.observation_space, spaces.Dict)
        self.assertIsInstance(env.action_space, spaces.Discrete)
        self.assertEqual(type(env).__mro__[1], object)
        env.close()

    def test_the_program_is_found_from_the_argument_the_variable_or_the_build_folder(self):
        with tempfile.TemporaryDirectory() as folder:
            missing = os.path.join(folder, "nothing")
            old = os.environ.pop("ORBMERGE", None)
            try:
                self.assertEqual(orbmerge_env.find_program(BIN), BIN)
                os.environ["ORBMERGE"] = BIN
                self.assertEqual(orbmerge_env.find_program(), BIN)
                with self.assertRaises(orbmerge_env.OrbmergeError) as caught:
                    orbmerge_env.find_program(missing)
                text = str(caught.exception)
                for words in (missing, "program=", "ORBMERGE", "scripts/build"):
                    self.assertIn(words, text)
            finally:
                os.environ.pop("ORBMERGE", None)
                if old is not None:
                    os.environ["ORBMERGE"] = old

    def test_pip_builds_and_installs_the_package(self):
        with tempfile.TemporaryDirectory() as folder:
            # From a copy: setuptools builds in the folder it is given.
            source = shutil.copytree(os.path.join(SOURCE, "python"), os.path.join(folder, "source"),
                                     ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info"))
            target = os.path.join(folder, "target")
            done = subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-build-isolation", "--no-deps",
                                   "--no-cache-dir", "--target", target, source],
                                  capture_output=True, text=True, cwd=folder)
            self.assertEqual(done.returncode, 0, done.stderr)
            code = "import orbmerge_env, sys; print(orbmerge_env.__file__)"
            out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, cwd=folder,
                                 env=dict(os.environ, PYTHONPATH=target))
            self.assertTrue(out.stdout.startswith(target), out.stdout + out.stderr)


class Environment(unittest.TestCase):
    def test_every_observation_lies_in_its_space_through_many_random_steps(self):
        for actions in ("discrete", "continuous"):
            with self.subTest(actions=actions), orbmerge_env.OrbmergeEnv(BIN, actions=actions, max_steps=150) as env:
                env.action_space.seed(1)
                observation, info = env.reset(seed=4)
                self.assertTrue(env.observation_space.contains(observation))
                ended, orbs_seen = 0, 0
                for _ in range(300):
                    action = env.action_space.sample()
                    self.assertTrue(env.action_space.contains(action))
                    observation, reward, terminated, truncated, info = env.step(action)
                    self.assertTrue(env.observation_space.contains(observation), observation)
                    self.assertEqual(observation["count"], observation["mask"].sum())
                    orbs_seen = max(orbs_seen, int(observation["count"]))
                    self.assertGreaterEqual(reward, 0)
                    if terminated or truncated:
                        ended += 1
                        observation, info = env.reset()
                        self.assertTrue(env.observation_space.contains(observation))
                self.assertGreater(ended, 0)
                self.assertGreater(orbs_seen, 10)

    def test_the_orb_is_dropped_at_the_column_the_action_names(self):
        with orbmerge_env.OrbmergeEnv(BIN, columns=25) as env:
            columns = np.linspace(-3, 3, 25).astype(np.float32)
            # Into an empty jar the orb falls straight down: its x after the step is where it was
            # let go. Every column, with and without the ability.
            for action in range(50):
                env.reset(seed=11)
                before = env.player.last
                _, _, _, _, info = env.step(action)
                orb = dropped_orb(before, info["events"])
                self.assertEqual(f32(orb["Location"]["X"]), columns[action % 25], action)
                self.assertEqual(info["x"], columns[action % 25])
            # In a game played on, the dropper stops on the column from wherever it stood.
            env.reset(seed=12)
            rng = np.random.default_rng(2)
            for action in rng.integers(0, 50, size=60):
                _, _, terminated, _, info = env.step(action)
                self.assertEqual(f32(env.player.last["Player"]["Location"]), columns[action % 25])
                if terminated:
                    env.reset()
        with orbmerge_env.OrbmergeEnv(BIN, actions="continuous") as env:
            rng = np.random.default_rng(3)
            for x in rng.uniform(-3, 3, size=20):
                env.reset(seed=11)
                before = env.player.last
                _, _, _, _, info = env.step([x, 0.0])
                orb = dropped_orb(before, info["events"])
                self.assertEqual(f32(orb["Location"]["X"]), info["x"])
                self.assertLess(abs(float(info["x"]) - x), 2.0 ** -10)

    def test_settled_steps_take_in_the_merges_their_orb_causes(self):
        def credit(settle):
            own, elsewhere = 0, 0
            with orbmerge_env.OrbmergeEnv(BIN, settle=settle, max_steps=None) as env:
                for seed in (21, 22, 23):
                    env.reset(seed=seed)
                    rng = np.random.default_rng(seed)
                    dropped = {}  # the orb's id -> the step that dropped it
                    for step in range(70):
                        dropped[env.player.last["Player"]["Orb"]["Id"]] = step
                        _, reward, terminated, _, info = env.step(int(rng.integers(0, 25)))
                        # A merge of the orb dropped in a step, in that step's batch or carried
                        # over into the next one's. Merges with an orb that a merge made, and
                        # merges of orbs at rest that a later drop knocked together, are left out:
                        # the later step set them off.
                        for event in info["events"]:
                            if event["OpCode"] == 1:
                                steps = [dropped.get(o["Id"]) for o in event["Mergers"]]
                                if None not in steps and step - max(steps) <= 1:
                                    own += max(steps) == step
                                    elsewhere += max(steps) != step
                        if terminated:
                            break
            return own / max(own + elsewhere, 1), own + elsewhere
        settled, merges = credit(True)
        unsettled, _ = credit(False)
        print(f"merges credited to their step: {settled:.1%} settled, {unsettled:.1%} not ({merges} merges)")
        self.assertGreater(merges, 30)
        self.assertGreaterEqual(settled, 0.95)
        self.assertLess(unsettled, settled)

    def test_a_seeded_reset_restarts_in_place_and_plays_the_seeds_game(self):
        actions = [3, 20, 7, 7, 12, 0, 24, 16, 9, 30]

        def play(env, seed):
            observation, _ = env.reset(seed=seed)
            seen = [observation]
            for a in actions:
                seen.append(env.step(a)[0])
            return seen

        with orbmerge_env.OrbmergeEnv(BIN) as env, orbmerge_env.OrbmergeEnv(BIN) as fresh:
            first = play(env, 31)
            pid = env.pid
            play(env, 32)
            again = play(env, 31)
            self.assertEqual(env.pid, pid)  # no relaunch
            launched = play(fresh, 31)
            for a, b, c in zip(first, again, launched):
                for k in a:
                    np.testing.assert_array_equal(a[k], b[k])
                    np.testing.assert_array_equal(a[k], c[k])

    def test_one_recording_keeps_every_episode_and_replays(self):
        with tempfile.TemporaryDirectory() as folder:
            record = os.path.join(folder, "run.jsonl")
            with orbmerge_env.OrbmergeEnv(BIN, record=record, max_steps=8) as env:
                for seed in (41, 42, 43):
                    env.reset(seed=seed)
                    while not any(env.step(5)[2:4]):
                        pass
            with open(record) as f:
                texts = [json.loads(line).get("Text", "") for line in f]
            restarts = [t for t in texts if '"OpCode":4' in t]
            self.assertEqual(len(restarts), 2)  # the first episode is the launch's seed
            done = subprocess.run([BIN, "--replay", record], capture_output=True, text=True, timeout=300)
            self.assertEqual((done.returncode, done.stdout.strip()), (0, "match"), done.stderr)


def server_frame(opcode, payload):
    """A frame as a server sends it (unmasked), in the length form the payload's size asks for."""
    n = len(payload)
    if n < 126:
        head = struct.pack("!BB", 0x80 | opcode, n)
    elif n < 1 << 16:
        head = struct.pack("!BBH", 0x80 | opcode, 126, n)
    else:
        head = struct.pack("!BBQ", 0x80 | opcode, 127, n)
    return head + payload


def client_frames(data):
    """The (opcode, unmasked payload) of the client's frames in `data`, and what was left."""
    out = []
    while len(data) >= 6:
        n, at = data[1] & 0x7F, 2
        if n == 126:
            n, at = struct.unpack_from("!H", data, 2)[0], 4
        elif n == 127:
            n, at = struct.unpack_from("!Q", data, 2)[0], 10
        assert data[1] & 0x80, "a client frame is masked"
        if len(data) < at + 4 + n:
            break
        key, body = data[at:at + 4], data[at + 4:at + 4 + n]
        out.append((data[0] & 0x0F, bytes(b ^ key[i % 4] for i, b in enumerate(body))))
        data = data[at + 4 + n:]
    return out, data


class FakeGame:
    """A one-client WebSocket server on the loopback that answers the upgrade (or not, as told),
    then sends `chunks` one write each (a threading.Event among them: wait for it to be set
    first) and gathers what the client sends."""

    def __init__(self, chunks, accept=True):
        self.chunks, self.accept = chunks, accept
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.url = f"ws://127.0.0.1:{self.listener.getsockname()[1]}/"
        self.received = b""
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        conn, _ = self.listener.accept()
        with conn:
            request = b""
            while b"\r\n\r\n" not in request:
                request += conn.recv(4096)
            key = next(line.split(b":", 1)[1].strip() for line in request.split(b"\r\n")
                       if line.lower().startswith(b"sec-websocket-key"))
            accept = base64.b64encode(hashlib.sha1(key + b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest())
            if not self.accept:
                accept = base64.b64encode(b"not the key's answer")
            conn.sendall(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
            for chunk in self.chunks:
                if chunk is None:  # the end of the stream
                    conn.shutdown(socket.SHUT_WR)
                    break
                if isinstance(chunk, threading.Event):
                    chunk.wait(30)
                    continue
                conn.sendall(chunk)
            conn.settimeout(2)
            try:  # until the client's close frame, which the game answers by ending the stream
                while data := conn.recv(4096):
                    self.received += data
                    if any(op == link.CLOSE for op, _ in client_frames(self.received)[0]):
                        break
            except OSError:
                pass

    def close(self):
        self.listener.close()
        self.thread.join(5)


class Link(unittest.TestCase):
    """The client's own WebSocket connection: messages whole from reads cut anywhere, in all
    three length forms; batches among pings and pictures, the next batch's messages kept for
    it; what it sends masked; refusals and endings."""

    def test_a_batch_ends_at_its_update_among_pings_and_pictures(self):
        preview = json.dumps({"Orb": {"Index": 2}, "OpCode": 2}).encode()
        big = json.dumps({"Orbs": [{"Index": 1}] * 40, "Score": 7, "OpCode": 4}).encode()  # 126 form
        huge = b"\x01" * 70000  # a picture in the 127 form
        nxt = json.dumps({"Score": 8, "OpCode": 4}).encode()
        stream = (server_frame(link.TEXT, preview) + server_frame(link.PING, b"hi") + server_frame(link.BINARY, huge)
                  + server_frame(link.TEXT, big) + server_frame(link.TEXT, nxt))
        self.assertGreater(len(big), 125)
        cuts = [1, 2, 3, 5, 9, 200, 70100, 70200]  # inside headers, length fields and payloads
        pieces = [stream[a:b] for a, b in zip([0] + cuts, cuts + [len(stream)])]
        game = FakeGame(pieces)
        try:
            c = link.Link(game.url, timeout=10)
            c.send({"OpCode": 1, "Arguments": ["0.5", "1"]})
            events, frames = c.batch()
            self.assertEqual(events, [json.loads(preview), json.loads(big)])
            self.assertEqual(frames, [huge])
            self.assertEqual(c.batch(), ([json.loads(nxt)], []))  # it came with the first one's bytes
            c.close()
        finally:
            game.close()
        sent, rest = client_frames(game.received)
        self.assertEqual(rest, b"")
        self.assertEqual(sent, [(link.TEXT, b'{"OpCode":1,"Arguments":["0.5","1"]}'), (link.PONG, b"hi"),
                                (link.CLOSE, struct.pack("!H", 1000))])

    def test_messages_come_whole_however_the_reads_cut_the_stream(self):
        messages = [(link.TEXT, b'{"OpCode":2}'), (link.PING, b""), (link.TEXT, b"x" * 300),  # 126 form
                    (link.BINARY, bytes(range(256)) * 260), (link.TEXT, b'{"OpCode":4}')]    # 127 form
        stream = b"".join(server_frame(op, payload) for op, payload in messages)
        # Cuts in and around every frame's header and length field, and inside the payloads.
        starts, at = [], 0
        for _, payload in messages:
            starts.append(at)
            at += len(server_frame(0, payload))
        cuts = sorted({c for b in starts + [len(stream)] for c in range(b - 2, b + 12) if 0 < c < len(stream)}
                      | {starts[3] + 40000})
        for cut in cuts:
            reader = link.FrameReader()
            reader.feed(stream[:cut])
            got = reader.messages()
            self.assertEqual(got, messages[:len(got)], cut)  # nothing early, nothing cut short
            reader.feed(stream[cut:])
            self.assertEqual(got + reader.messages(), messages, cut)
            self.assertEqual(reader.buffer, b"", cut)

    def test_batches_of_many_games_are_read_as_they_come(self):
        games = [FakeGame([server_frame(link.TEXT, json.dumps({"Score": i, "OpCode": 4}).encode())])
                 for i in range(3)]
        try:
            links = [link.Link(g.url, timeout=10) for g in games]
            order = []
            batches = link.batch_all(links, 10, lambda i, batch: order.append(i))
            self.assertEqual([b[0][0]["Score"] for b in batches], [0, 1, 2])
            self.assertEqual(sorted(order), [0, 1, 2])
            for c in links:
                c.close()
        finally:
            for g in games:
                g.close()

    def test_the_first_batches_whole_are_taken_and_the_rest_kept_for_later(self):
        def update(score):
            return server_frame(link.TEXT, json.dumps({"Score": score, "OpCode": 4}).encode())

        rest = threading.Event()
        second = update(21)
        games = [FakeGame([]),                                             # silent
                 FakeGame([update(10) + update(11)]),                      # two batches in one write
                 FakeGame([update(20) + second[:3], rest, second[3:]])]   # one and a piece of the next
        try:
            links = [link.Link(g.url, timeout=10) for g in games]
            order = []
            first = link.batch_first(links, 2, 10, lambda i, batch: order.append(i))
            self.assertEqual(sorted((i, b[0][0]["Score"]) for i, b in first), [(1, 10), (2, 20)])
            self.assertEqual(order, [i for i, _ in first])
            # Game 1's second batch came with the first one's bytes: taken without a wait.
            self.assertEqual(link.batch_first(links, 1, 10), [(1, ([{"Score": 11, "OpCode": 4}], []))])
            with self.assertRaises(orbmerge_env.OrbmergeError) as caught:  # a piece is no batch
                link.batch_first([links[0], links[2]], 1, 0.2)
            self.assertIn("no answer", str(caught.exception))
            rest.set()
            self.assertEqual(link.batch_first([links[0], links[2]], 1, 10), [(1, ([{"Score": 21, "OpCode": 4}], []))])
            self.assertEqual(link.batch_first(links, 0, 10), [])
            with self.assertRaises(ValueError):
                link.batch_first(links, 4, 10)
            for c in links:
                c.close()
        finally:
            rest.set()
            for g in games:
                g.close()

    def test_refusals_and_endings_are_errors(self):
        cases = [
            ("a wrong accept key", dict(accept=False), "did not upgrade"),
            ("the stream ends inside a batch", dict(chunks=[server_frame(link.TEXT, b'{"OpCode":2}'), None]), "closed"),
            ("a close frame inside a batch", dict(chunks=[server_frame(link.CLOSE, b"")]), "closed"),
        ]
        for name, options, words in cases:
            with self.subTest(name):
                game = FakeGame(options.get("chunks", []), accept=options.get("accept", True))
                c = None
                try:
                    with self.assertRaises(orbmerge_env.OrbmergeError) as caught:
                        c = link.Link(game.url, timeout=10)
                        c.batch()
                    self.assertIn(words, str(caught.exception))
                finally:
                    if c:
                        c.close()
                    game.close()


class Vector(unittest.TestCase):
    def test_games_step_as_one_and_reset_on_the_step_after_they_end(self):
        with orbmerge_env.VectorEnv(3, seed=51, program=BIN, max_steps=4) as envs:
            observations, infos = envs.reset()
            self.assertTrue(envs.observation_space.contains(observations))
            self.assertEqual(observations["orbs"].shape, (3, 64, 6))
            envs.action_space.seed(0)
            returns = np.zeros(3)
            for t in range(1, 10):
                actions = envs.action_space.sample()
                observations, rewards, terminated, truncated, infos = envs.step(actions)
                self.assertTrue(envs.observation_space.contains(observations))
                returns += rewards
                if t == 4:  # all three truncated at their fourth step
                    self.assertTrue(truncated.all())
                    np.testing.assert_array_equal(infos["_episode"], [True] * 3)
                    np.testing.assert_array_equal(infos["episode"]["l"], [4] * 3)
                    np.testing.assert_array_equal(infos["episode"]["r"], returns)
                    self.assertTrue((infos["episode"]["t"] > 0).all())
                elif t == 5:  # the next step starts their next games and ignores the actions
                    self.assertFalse(truncated.any() or terminated.any())
                    np.testing.assert_array_equal(rewards, 0)
                    np.testing.assert_array_equal(infos["steps"], 0)
                    self.assertTrue(np.isnan(infos["x"]).all())
                    self.assertNotIn("episode", infos)
                    returns[:] = 0
            # Game i is the seed 51 + i, as one environment plays it.
            first, _ = envs.reset(seed=51)
        with orbmerge_env.OrbmergeEnv(BIN) as env:
            one, _ = env.reset(seed=53)
            for k in one:
                np.testing.assert_array_equal(first[k][2], one[k])


def played(observations, rewards, terminations, truncations, infos, j):
    """Game j's share of a step's values, as plain values to compare."""
    share = {k: v[j].tolist() for k, v in observations.items()}
    share.update(reward=float(rewards[j]), terminated=bool(terminations[j]), truncated=bool(truncations[j]))
    for k in ("score", "merges", "steps", "x"):
        share[k] = None if k == "x" and np.isnan(infos[k][j]) else infos[k][j].item()
    if "_episode" in infos and infos["_episode"][j]:
        share["episode"] = (float(infos["episode"]["r"][j]), int(infos["episode"]["l"][j]))
    return share


class VectorAsync(unittest.TestCase):
    """send/recv with a batch smaller than the games: the first answers whole, per game the
    same game as the synchronous step plays with the same actions, resets included."""

    def test_each_game_plays_the_sync_steps_game_and_answers_once_per_send(self):
        n, m, steps, seed = 4, 2, 300, 61
        actions = np.random.default_rng(5).integers(0, 50, size=(steps + 40, n))
        options = dict(seed=seed, program=BIN, max_steps=9)  # an episode ends every 9 steps or sooner
        with orbmerge_env.VectorEnv(n, **options) as envs:
            observations, infos = envs.reset()
            infos["x"] = np.full(n, np.nan)
            rewards, flags = np.zeros(n), np.zeros(n, dtype=bool)
            sync = [[played(observations, rewards, flags, flags, infos, i)] for i in range(n)]
            for a in actions:
                values = envs.step(a)
                for i in range(n):
                    sync[i].append(played(*values, i))
        with orbmerge_env.VectorEnv(n, batch_size=m, **options) as envs:
            envs.async_reset()
            games = [[] for _ in range(n)]
            sent = [0] * n  # the actions each has been sent
            waiting = set(range(n))  # the games whose answer is still to come
            batches = 0
            while min(len(g) for g in games) <= steps:
                values = envs.recv()
                ids = values[4]["env_id"]
                self.assertEqual(len(ids), m)
                self.assertTrue(set(ids.tolist()) <= waiting, (ids, waiting))  # each once per send
                self.assertEqual(len(set(ids.tolist())), m)
                self.assertTrue(envs.single_observation_space.contains({k: v[0] for k, v in values[0].items()}))
                for j, i in enumerate(ids):
                    games[i].append(played(*values, j))
                waiting -= set(ids.tolist())
                envs.send(actions[[sent[i] for i in ids], ids], ids)
                for i in ids:
                    sent[i] += 1
                waiting |= set(ids.tolist())
                batches += 1
            ended = sum("episode" in g for game in games for g in game)
            # A seeded restart drops the answers still to come and starts the seeds' games again.
            envs.async_reset(seed=seed)
            again = {}
            for _ in range(n // m):
                values = envs.recv()
                again.update((i, played(*values, j)) for j, i in enumerate(values[4]["env_id"]))
        self.assertEqual(again, {i: sync[i][0] for i in range(n)})
        for i in range(n):
            self.assertEqual(games[i], sync[i][:len(games[i])], f"game {i}")
        self.assertEqual(batches * m, sum(len(g) for g in games))
        self.assertGreater(ended, 4 * n)  # many automatic resets among them

    def test_refusals_leave_every_game_as_it_was(self):
        with orbmerge_env.VectorEnv(4, seed=7, program=BIN, batch_size=2) as envs:
            envs.async_reset()
            *_, infos = envs.recv()
            ready = infos["env_id"]
            other = sorted({0, 1, 2, 3} - set(ready.tolist()))
            cases = [
                ("a game still playing", [1, 2], [ready[0], other[0]], orbmerge_env.OrbmergeError, "still playing"),
                ("fewer actions than games", [1], ready, ValueError, "1 actions for 2"),
                ("a game twice", [1, 2], [ready[0], ready[0]], ValueError, "twice"),
                ("a game out of range", [1], [4], ValueError, "among 4"),
                ("an action outside the space", [1, 999], ready, ValueError, "999"),
            ]
            for name, acts, ids, error, words in cases:
                with self.subTest(name):
                    with self.assertRaises(error) as caught:
                        envs.send(acts, ids)
                    self.assertIn(words, str(caught.exception))
            for name, call in (("step", lambda: envs.step([0] * 4)), ("reset", envs.reset)):
                with self.subTest(name):
                    with self.assertRaises(orbmerge_env.OrbmergeError) as caught:
                        call()
                    self.assertIn("still playing", str(caught.exception))
            envs.send([3, 4], ready)  # the refused sends left both waiting for an action
            taken = np.concatenate([envs.recv()[4]["env_id"], envs.recv()[4]["env_id"]])
            self.assertEqual(sorted(taken.tolist()), [0, 1, 2, 3])
            with self.assertRaises(orbmerge_env.OrbmergeError) as caught:
                envs.recv()
            self.assertIn("0 games playing, fewer than the batch of 2", str(caught.exception))
            # Every answer taken: step plays the same four games as one.
            observations, *_, infos = envs.step([0] * 4)
            self.assertEqual(observations["orbs"].shape, (4, 64, 6))
            np.testing.assert_array_equal(infos["steps"][ready], [2, 2])  # one action sent, one stepped
            np.testing.assert_array_equal(infos["steps"][other], [1, 1])
        with orbmerge_env.VectorEnv(2, program=BIN) as envs:
            for call in (envs.async_reset, envs.recv, lambda: envs.send([0], [0])):
                with self.assertRaises(orbmerge_env.OrbmergeError) as caught:
                    call()
                self.assertIn("batch_size", str(caught.exception))
        for size in (0, 3):
            with self.assertRaises(ValueError):
                orbmerge_env.VectorEnv(2, program=BIN, batch_size=size)


# The orbs' colours by level, as the game paints them.
PALETTE = np.array([[0xF2, 0x5F, 0x7A], [0xFF, 0x82, 0x43], [0x9B, 0x6B, 0xE6], [0xB7, 0xE3, 0x5A],
                    [0x4C, 0xC9, 0xF0]], dtype=float)


class Pictures(unittest.TestCase):
    def test_a_frame_shows_each_orb_in_its_colour_at_its_place(self):
        with orbmerge_env.OrbmergeEnv(BIN, render_mode="rgb_array", render_size=(480, 270)) as env:
            env.reset(seed=61)
            for a in (2, 12, 22, 7, 17, 4, 20, 10):
                observation, *_ = env.step(a)
            frame = env.render()
            self.assertEqual((frame.shape, frame.dtype), ((270, 480, 3), np.uint8))
            scale = 270 / 10.0  # pixels per world unit: the view is 10 units high, centred on 0
            hits, tried = 0, 0
            for level, x, y, _, _, radius in observation["orbs"][:observation["count"]]:
                if level > len(PALETTE):
                    continue
                # Beside the centre, clear of the face.
                col, row = int(240 + (x - 0.55 * radius) * scale), int(135 - y * scale)
                pixel = frame[row, col].astype(float)
                nearest = int(np.argmin(((PALETTE - pixel) ** 2).sum(axis=1))) + 1
                tried += 1
                hits += nearest == int(level)
            self.assertGreater(tried, 4)
            self.assertGreaterEqual(hits / tried, 0.8, (hits, tried))

    def test_the_jar_in_the_observation_is_the_one_the_game_reports(self):
        with orbmerge_env.OrbmergeEnv(BIN) as env:
            observation, _ = env.reset(seed=1)
            connection = env._connection
            connection.send({"OpCode": "Geometry"})
            geometry = json.loads(connection.next_text())["Geometry"]
            np.testing.assert_array_equal(observation["jar"], np.array(
                [-geometry["WallInnerX"], geometry["WallInnerX"], geometry["FloorY"], geometry["LossLineY"]],
                dtype=np.float32))
            self.assertEqual(env.observation_space["dropper"].high[0], f32(geometry["DropperReach"]))


if __name__ == "__main__":
    unittest.main()
