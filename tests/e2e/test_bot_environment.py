"""The bot environment as trainers use it, against the built program: games on free ports side by
side, announced on standard output; the state for a client that connects; seeded lock-step runs
that repeat byte for byte; recordings that replay to their hash; and the Gym-shaped wrapper of
the orbmerge_env package attached to a running game and sixteen at once, each game played to its loss.

Every game here picks a free port (--port 0), so this script runs beside the others.
"""
import asyncio
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import websockets

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge")
SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "python"))
import orbmerge_env  # noqa: E402  (the package, as PYTHONPATH=python gives it)
from orbmerge_env.game import _read_line  # noqa: E402

ANNOUNCE = re.compile(r"^orbmerge listening on ws://127\.0\.0\.1:(\d+)\n$")
# Anything that normally takes well under a second may take this long on a slow, busy machine
# under a sanitizer; nothing waits for it in a passing run.
PATIENCE = 90
AVAILABLE, UPDATE, LOOSE = 3, 4, 5
IN_HAND = 2  # an orb's State while the dropper holds it


class Program:
    """One run of the program; its log in a file, its standard output read line by line."""

    def __init__(self, *args, config=None, folder=None):
        self.own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="orb-env-")
        if config is not None:
            with open(os.path.join(self.folder, "config.json"), "w") as f:
                f.write(config)
        self.log = open(os.path.join(self.folder, "game.log"), "w+")
        self.proc = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", "--", BIN, "--headless", "--scene", "Main", "--data-dir", self.folder,
             "--log", *args],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)

    def announced_port(self):
        """The port from the line on standard output (read with a deadline, not a guess)."""
        line = _read_line(self.proc.stdout, PATIENCE)
        match = ANNOUNCE.match(line)
        if not match:
            raise AssertionError(f"no announcement, got {line!r}; log: {self.tail()}")
        return int(match.group(1))

    def tail(self):
        self.log.flush()
        self.log.seek(0)
        return "".join(self.log.read().splitlines(True)[-15:])

    def stop(self):
        """Ends the program the orderly way (a signal) and returns its exit code."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=PATIENCE)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            code = self.proc.wait()
        self.proc.stdout.close()
        self.log.close()
        if self.own_folder:
            subprocess.run(["rm", "-rf", self.folder])
        return code


async def play(url, messages, pause=0):
    """Connects to a lock-step game, then sends each message after the batch before it has
    ended (waiting `pause` seconds first, as a bot that thinks); returns every event text in
    order."""
    texts = []
    await asyncio.sleep(pause)
    async with websockets.connect(url, max_size=None) as ws:
        async def batch():
            while True:
                text = await ws.recv()
                texts.append(text)
                if json.loads(text)["OpCode"] == UPDATE:
                    return
        await batch()
        for message in messages:
            await asyncio.sleep(pause)
            await ws.send(message)
            await batch()
    return texts


def messages_for(count):
    """A fixed message file: drops across the jar, a restart every forty, so the games go on."""
    out = []
    for i in range(count):
        if i % 40 == 39:
            out.append('{"OpCode":4}')
        else:
            out.append(json.dumps({"OpCode": 1, "Arguments": [round((i * 7 % 13 - 6) * 0.45, 2), 1],
                                   "Children": [{"OpCode": 2}]}))
    return out


def lockstep_run(seed, messages, record=None, pause=0):
    args = ["--fast", "--lockstep", "--port", "0", "--seed", str(seed)]
    if record:
        args += ["--record", record]
    program = Program(*args)
    try:
        port = program.announced_port()
        texts = asyncio.run(asyncio.wait_for(play(f"ws://127.0.0.1:{port}", messages, pause), PATIENCE * 2))
    finally:
        code = program.stop()
    return texts, code


def recorded_steps(path):
    with open(path) as f:
        return json.loads(f.read().splitlines()[-1])["Steps"]


class Ports(unittest.TestCase):
    def test_port_zero_picks_a_free_port_for_each_game_and_says_which(self):
        games = [Program("--fast", "--port", "0") for _ in range(2)]
        try:
            ports = [g.announced_port() for g in games]
            self.assertNotEqual(ports[0], ports[1])
            for game, port in zip(games, ports):
                self.assertIn(f"orbmerge listening on ws://127.0.0.1:{port}", game.tail(), "the log says it too")
                with open("/proc/net/tcp") as f:
                    listening = [l.split()[1] for l in f.readlines()[1:] if l.split()[3] == "0A"]
                self.assertIn(f"0100007F:{port:04X}", listening, "bound to 127.0.0.1 only")
                self.assertNotIn(f"00000000:{port:04X}", listening)
        finally:
            for g in games:
                g.stop()

    def test_port_switches_the_server_on_for_the_run_and_writes_nothing_to_the_settings(self):
        for config in (None, '{"SocketEnabled": false}'):
            with self.subTest(config=config):
                game = Program("--fast", "--port", "0", config=config)
                try:
                    port = game.announced_port()
                    with socket.create_connection(("127.0.0.1", port), timeout=PATIENCE):
                        pass
                finally:
                    folder = game.folder
                    game.own_folder = False
                    self.assertEqual(game.stop(), 0, "a signal ends the run the orderly way")
                path = os.path.join(folder, "config.json")
                if config is None:
                    self.assertFalse(os.path.exists(path))
                else:
                    with open(path) as f:
                        self.assertEqual(f.read(), config)
                subprocess.run(["rm", "-rf", folder])

    def test_a_port_that_is_taken_ends_the_run_with_a_reason(self):
        with socket.socket() as holder:
            holder.bind(("127.0.0.1", 0))
            holder.listen()
            port = holder.getsockname()[1]
            run = subprocess.run([BIN, "--headless", "--scene", "Main", "--fast", "--port", str(port), "--seconds", "600",
                                  "--data-dir", tempfile.mkdtemp(prefix="orb-env-")],
                                 capture_output=True, timeout=PATIENCE, stdin=subprocess.DEVNULL)
        self.assertEqual(run.returncode, 1)
        self.assertIn(f"cannot listen on ws://127.0.0.1:{port}".encode(), run.stderr)
        self.assertEqual(run.stdout, b"", "nothing announced")

    def test_a_client_that_connects_late_gets_the_board_and_the_orb_in_the_hand(self):
        game = Program("--port", "0")  # real time: the game plays on without a client
        try:
            port = game.announced_port()

            async def first():
                async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
                    return json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))
            # Each client's first event is the state; once the first orb has come to the hand,
            # that state shows it.
            deadline = time.monotonic() + PATIENCE
            while True:
                state = asyncio.run(first())
                self.assertEqual(state["OpCode"], UPDATE, "the state, not the next event in thirty steps")
                if state["Player"]["Orb"] is not None or time.monotonic() > deadline:
                    break
                time.sleep(0.05)
        finally:
            game.stop()
        self.assertIsNotNone(state["Player"]["Orb"])
        self.assertEqual(state["Player"]["Orb"]["State"], 2)


class LockStep(unittest.TestCase):
    def test_seeded_runs_repeat_byte_for_byte_and_another_seed_differs(self):
        messages = messages_for(260)
        with tempfile.TemporaryDirectory() as d:
            first, code = lockstep_run(7, messages, record=os.path.join(d, "run.jsonl"))
            self.assertEqual(code, 0)
            self.assertGreaterEqual(recorded_steps(os.path.join(d, "run.jsonl")), 10_000, "10,000 physics steps")
        again, _ = lockstep_run(7, messages)
        other, _ = lockstep_run(8, messages)
        self.assertEqual(len(first), len(again))
        self.assertTrue(first == again, "the same seed and messages give the same events")
        self.assertNotEqual(first, other)
        updates = [t for t in first if json.loads(t)["OpCode"] == UPDATE]
        self.assertEqual(len(updates), len(messages) + 1, "one update per batch, and one for the arrival")


def read_recording(path):
    with open(path) as f:
        return [json.loads(line) for line in f]


def write_recording(lines, path):
    with open(path, "w") as f:
        f.writelines(json.dumps(line) + "\n" for line in lines)
    return path


class Replays(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """One lock-step recording that the cases below change."""
        cls.folder = tempfile.TemporaryDirectory()
        cls.recorded = os.path.join(cls.folder.name, "recorded.jsonl")
        _, code = lockstep_run(3, messages_for(30), record=cls.recorded)
        assert code == 0, code

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def replay(self, path, env=None, timeout=PATIENCE * 2):
        return subprocess.run([BIN, "--replay", path], capture_output=True, timeout=timeout,
                              stdin=subprocess.DEVNULL, env=env)

    def changed(self, name, change):
        """The recorded run with one change made to its parsed lines."""
        lines = read_recording(self.recorded)
        change(lines)
        return write_recording(lines, os.path.join(self.folder.name, name + ".jsonl"))

    def test_a_recorded_run_replays_to_its_hash_and_a_changed_one_does_not(self):
        with tempfile.TemporaryDirectory() as d:
            lockstep = os.path.join(d, "lockstep.jsonl")
            _, code = lockstep_run(3, messages_for(30), record=lockstep)
            self.assertEqual(code, 0)
            # A run in real time ended by --seconds, its client sending as it pleases.
            realtime = os.path.join(d, "realtime.jsonl")
            game = Program("--port", "0", "--seconds", "3", "--record", realtime)
            port = game.announced_port()

            async def drop_a_few():
                async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
                    async def in_hand(or_shown):
                        # The next orb's arrival; the first may have come before the connection,
                        # and then the update sent on connect shows it in the hand.
                        while True:
                            event = json.loads(await ws.recv())
                            if event["OpCode"] == AVAILABLE:
                                return
                            orb = (event.get("Player") or {}).get("Orb") or {}
                            if or_shown and event["OpCode"] == UPDATE and orb.get("State") == IN_HAND:
                                return
                    try:
                        # Each drop once an orb is in the hand; a slow machine may reach the
                        # end of the three seconds first.
                        for i in range(3):
                            await in_hand(or_shown=i == 0)
                            await ws.send('{"OpCode":1,"Arguments":[1.5,1],"Children":[{"OpCode":2}]}')
                        while True:
                            await ws.recv()
                    except websockets.exceptions.ConnectionClosed:
                        pass
            asyncio.run(asyncio.wait_for(drop_a_few(), PATIENCE))
            self.assertEqual(game.proc.wait(timeout=PATIENCE), 0)
            game.stop()
            for path in (lockstep, realtime):
                with self.subTest(recording=os.path.basename(path)):
                    run = self.replay(path)
                    self.assertEqual((run.returncode, run.stdout), (0, b"match\n"), run.stderr[-500:])

            with open(lockstep) as f:
                lines = f.read().splitlines(True)
            # The same run with one drop elsewhere.
            entries = [json.loads(line) for line in lines]
            moved = next(e for e in entries[3:] if "Text" in e and '"Arguments"' in e["Text"])
            moved["Text"] = '{"OpCode":1,"Arguments":[2.5,1],"Children":[{"OpCode":2}]}'
            changed = os.path.join(d, "changed.jsonl")
            with open(changed, "w") as f:
                f.writelines(json.dumps(e) + "\n" for e in entries)
            run = self.replay(changed)
            self.assertEqual(run.returncode, 1)
            self.assertTrue(run.stdout.startswith(b"mismatch: "), run.stdout)

            cut = os.path.join(d, "cut.jsonl")
            with open(cut, "w") as f:
                f.writelines(lines[:3])
            run = self.replay(cut)
            self.assertEqual(run.returncode, 2)
            self.assertIn(b"no end", run.stderr)


    def test_a_changed_recording_is_a_mismatch_that_names_the_part(self):
        def first_move(lines):
            return next(e for e in lines[1:] if "Arguments" in e.get("Text", ""))

        def nudge(lines):
            move = first_move(lines)
            instruction = json.loads(move["Text"])
            instruction["Arguments"][0] += 0.001
            move["Text"] = json.dumps(instruction)

        def later_step(lines):
            first_move(lines)["Step"] += 1

        def program(lines):
            lines[0]["Program"] += "-other"

        for name, change, part in (("a move's target a little elsewhere", nudge, b"messages"),
                                   ("a step number", later_step, b"messages"),
                                   ("the recording program's build", program, b"header")):
            with self.subTest(name):
                run = self.replay(self.changed(name.replace(" ", "-"), change))
                self.assertEqual(run.returncode, 1, run.stderr[-300:])
                self.assertEqual(run.stdout.split(b" ")[0], b"mismatch:", run.stdout)
                self.assertIn(part, run.stdout)

    def test_identical_lockstep_runs_give_the_same_hashes_however_long_the_client_waits(self):
        with tempfile.TemporaryDirectory() as d:
            prompt, slow = os.path.join(d, "prompt.jsonl"), os.path.join(d, "slow.jsonl")
            lockstep_run(5, messages_for(4), record=prompt)
            lockstep_run(5, messages_for(4), record=slow, pause=0.5)
            ends = [read_recording(path)[-1] for path in (prompt, slow)]
            self.assertLess(ends[0]["Frames"], ends[1]["Frames"], "waiting for the bot took frames")
            for key in ("Steps", "Hash", "Header", "Messages"):
                self.assertEqual(ends[0].get(key), ends[1].get(key), key)
            self.assertEqual(self.replay(slow).stdout, b"match\n")

    def test_frames_that_took_many_texts_from_two_clients_replay_to_their_end(self):
        """A real-time run whose frames each dispatched more text than one connection may queue:
        two clients that each send a burst of texts at once, as fast as the game reads them."""
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "two.jsonl")
            game = Program("--port", "0", "--seconds", "3", "--record", path)
            port = game.announced_port()
            # Large texts, since a connection reads about a thousand a second. Masked with a zero
            # key, so the frame holds the text as it is.
            text = json.dumps({"OpCode": 0, "Padding": "x" * 100_000}).encode()
            burst = (bytes([0x81, 0xFF]) + len(text).to_bytes(8, "big") + b"\0\0\0\0" + text) * 60
            clients = [socket.create_connection(("127.0.0.1", port), timeout=PATIENCE) for _ in range(2)]
            try:
                for c in clients:
                    c.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              b"Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
                    reply = b""
                    while b"\r\n\r\n" not in reply:
                        reply += c.recv(4096)
                    self.assertTrue(reply.startswith(b"HTTP/1.1 101"), reply)
                senders = [threading.Thread(target=c.sendall, args=(burst,)) for c in clients]
                for t in senders:
                    t.start()
                for t in senders:
                    t.join(PATIENCE)
                self.assertEqual(game.proc.wait(timeout=PATIENCE), 0)
            finally:
                for c in clients:
                    c.close()
                game.stop()
            per_frame = {}
            for e in read_recording(path)[1:-2]:
                per_frame[e["Frame"]] = per_frame.get(e["Frame"], 0) + len(e.get("Text", ""))
            self.assertGreater(max(per_frame.values()), 1 << 20, "a frame beyond what one connection may queue")
            run = self.replay(path)
            self.assertEqual((run.returncode, run.stdout), (0, b"match\n"), run.stderr[-500:])

    def test_a_hand_made_recording_ends_with_a_verdict_or_a_reason(self):
        def crowded_frame(lines):
            # Four hundred large texts in the first frame: more than any one queue holds.
            lines[1:1] = [{"Frame": 1, "Step": 0, "Text": "x" * 5000}] * 400

        def endless_clock(lines):
            lines[-2]["Clock"] = [[0.02, 1 << 50]]
            lines[-1]["Frames"] = 1 << 50

        def wrapping_clock(lines):
            lines[-2]["Clock"] = [[0.02, (1 << 63) - 1], [0.02, (1 << 63) - 1], [0.02, 3]]
            lines[-1]["Frames"] = 1

        def older_format(lines):
            lines[0]["Recording"] = 1

        huge = os.path.join(self.folder.name, "huge.jsonl")
        with open(huge, "wb") as f:
            f.truncate(257 << 20)
        for name, path, code, says in (
                ("a frame of many large texts", self.changed("crowded", crowded_frame), 1, b"mismatch: messages"),
                ("a clock of more frames than a replay runs", self.changed("endless", endless_clock), 2,
                 b"more than 1073741824 frames"),
                ("a clock whose count wraps around", self.changed("wrapping", wrapping_clock), 2, b"more than"),
                ("a recording of the older format", self.changed("older", older_format), 2, b"format 1"),
                ("a file larger than a recording may be", huge, 2, b"larger than")):
            with self.subTest(name):
                run = self.replay(path, timeout=PATIENCE)
                self.assertEqual(run.returncode, code, run.stderr[-300:])
                self.assertIn(says, run.stdout if code == 1 else run.stderr)

    def test_the_replay_leaves_no_folder_behind_however_it_ends(self):
        with tempfile.TemporaryDirectory() as temporary:
            env = dict(os.environ, TMPDIR=temporary)
            for name, path, code in (("match", self.recorded, 0),
                                     ("mismatch", self.changed("other-program", lambda lines: lines[0].update(
                                         Program="another")), 1)):
                with self.subTest(name):
                    self.assertEqual(self.replay(path, env).returncode, code)
                    self.assertEqual(os.listdir(temporary), [])

            def long_clock(lines):
                lines[-2]["Clock"].append([0.0, 1 << 29])
                lines[-1]["Frames"] += 1 << 29
            long = self.changed("long", long_clock)
            for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
                with self.subTest(signal=sig.name):
                    proc = subprocess.Popen([BIN, "--replay", long], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                    deadline = time.monotonic() + PATIENCE
                    while not os.listdir(temporary) and time.monotonic() < deadline:
                        time.sleep(0.05)
                    self.assertNotEqual(os.listdir(temporary), [], "the replay made its folder")
                    proc.send_signal(sig)
                    out, err = proc.communicate(timeout=PATIENCE)
                    self.assertEqual(proc.returncode, 128 + sig, err[-300:])
                    self.assertEqual(out, b"")
                    self.assertIn(b"stopped by " + sig.name.encode(), err)
                    self.assertEqual(os.listdir(temporary), [])

    def test_a_temporary_folder_that_cannot_be_used_is_a_reason_not_a_crash(self):
        with tempfile.TemporaryDirectory() as d:
            a_file = os.path.join(d, "a-file")
            open(a_file, "w").close()
            for name, tmpdir in (("missing", os.path.join(d, "missing")), ("a file", a_file)):
                with self.subTest(name):
                    run = self.replay(self.recorded, dict(os.environ, TMPDIR=tmpdir))
                    self.assertEqual(run.returncode, 2, run.stderr[-300:])
                    self.assertEqual(run.stdout, b"")
                    lines = run.stderr.decode().splitlines()
                    self.assertIn(f"cannot make a folder for the replay: the temporary folder (TMPDIR={tmpdir})",
                                  lines[-1])


class Wrapper(unittest.TestCase):
    def test_the_wrapper_attaches_to_a_running_game(self):
        game = Program("--fast", "--lockstep", "--port", "0")
        try:
            port = game.announced_port()
            env = orbmerge_env.OrbmergeEnv(url=f"ws://127.0.0.1:{port}", max_steps=None)
            env.reset()
            _, _, terminated, truncated, info = env.step(13)
            self.assertFalse(terminated or truncated)
            self.assertEqual(info["steps"], 1)
            env.close()
            self.assertIsNone(game.proc.poll(), "a game it did not start keeps running")
        finally:
            game.stop()

    def test_sixteen_games_side_by_side_each_played_to_its_loss(self):
        results, errors = {}, []

        def one(i):
            try:
                with orbmerge_env.OrbmergeEnv(BIN, max_steps=2000) as env:
                    env.reset(seed=100 + i)
                    while True:
                        # Everything on one spot: the pile grows until the game is lost.
                        _, _, terminated, truncated, info = env.step(12)
                        if terminated or truncated:
                            results[i] = (terminated, info["steps"], env._process.url)
                            return
            except Exception as error:  # noqa: BLE001 - reported below
                errors.append(f"{i}: {error!r}")

        threads = [threading.Thread(target=one, args=(i,)) for i in range(16)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(PATIENCE * 3)
        self.assertEqual(errors, [])
        self.assertEqual(len(results), 16)
        self.assertTrue(all(terminated for terminated, _, _ in results.values()), results)
        self.assertEqual(len({port for _, _, port in results.values()}), 16, "sixteen ports")


if __name__ == "__main__":
    unittest.main()
