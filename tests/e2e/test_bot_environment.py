"""The bot environment as trainers use it, against the built program: games on free ports side by
side, announced on standard output; the state for a client that connects; seeded lock-step runs
that repeat byte for byte; recordings that replay to their hash; and the Gym-shaped wrapper of
examples/gym_env.py, alone and sixteen at once, each game played to its loss.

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
sys.path.insert(0, os.path.join(SOURCE, "examples"))
import gym_env  # noqa: E402  (the wrapper, as its users import it)

ANNOUNCE = re.compile(r"^orbmerge listening on ws://127\.0\.0\.1:(\d+)\n$")
# Anything that normally takes well under a second may take this long on a slow, busy machine
# under a sanitizer; nothing waits for it in a passing run.
PATIENCE = 90
UPDATE, LOOSE = 4, 5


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
        line = gym_env.OrbmergeEnv._read_line(self.proc.stdout, PATIENCE)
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


async def play(url, messages):
    """Connects to a lock-step game, then sends each message after the batch before it has
    ended; returns every event text in order."""
    texts = []
    async with websockets.connect(url, max_size=None) as ws:
        async def batch():
            while True:
                text = await ws.recv()
                texts.append(text)
                if json.loads(text)["OpCode"] == UPDATE:
                    return
        await batch()
        for message in messages:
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


def lockstep_run(seed, messages, record=None):
    args = ["--fast", "--lockstep", "--port", "0", "--seed", str(seed)]
    if record:
        args += ["--record", record]
    program = Program(*args)
    try:
        port = program.announced_port()
        texts = asyncio.run(asyncio.wait_for(play(f"ws://127.0.0.1:{port}", messages), PATIENCE * 2))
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


class Replays(unittest.TestCase):
    def replay(self, path):
        return subprocess.run([BIN, "--replay", path], capture_output=True, timeout=PATIENCE * 2,
                              stdin=subprocess.DEVNULL)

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
                    for _ in range(3):
                        await ws.send('{"OpCode":1,"Arguments":[1.5,1],"Children":[{"OpCode":2}]}')
                        await asyncio.sleep(0.5)
                    try:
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
            self.assertEqual((run.returncode, run.stdout), (1, b"mismatch\n"))

            cut = os.path.join(d, "cut.jsonl")
            with open(cut, "w") as f:
                f.writelines(lines[:3])
            run = self.replay(cut)
            self.assertEqual(run.returncode, 2)
            self.assertIn(b"no end", run.stderr)


class Wrapper(unittest.TestCase):
    def test_reset_and_step_follow_the_gymnasium_convention(self):
        with gym_env.OrbmergeEnv(program=BIN, max_steps=5) as env:
            observation, info = env.reset(seed=11)
            start = observation
            self.assertEqual(len(observation["board"]), env.max_orbs)
            self.assertGreaterEqual(observation["held"], 1)
            self.assertGreaterEqual(observation["next"], 1)
            self.assertEqual(info["score"], 0)
            process = env.process
            results = [env.step(x) for x in (0.0, (-2.0, False), 9.0, (1.0, True), -1.0)]
            for observation, reward, terminated, truncated, info in results:
                self.assertIsInstance(reward, int)
                self.assertGreaterEqual(reward, 0)
                self.assertFalse(terminated)
            self.assertEqual([r[3] for r in results], [False] * 4 + [True], "truncated at max_steps")
            self.assertEqual(results[-1][4]["steps"], 5)
            again, _ = env.reset(seed=11)
            self.assertEqual(again, start, "the same seed, the same start")
            restarted, info = env.reset()  # in place: a new game in the same program
            self.assertIs(env.process, process_after := env.process)
            self.assertEqual(info["score"], 0)
            self.assertEqual(restarted["board"], [[0.0, 0.0, 0.0]] * env.max_orbs, "an empty jar")
        self.assertIsNotNone(process.poll(), "a reset with a seed starts the game anew")
        self.assertIsNotNone(process_after.poll(), "close() ended the game it started")

    def test_the_wrapper_attaches_to_a_running_game(self):
        game = Program("--fast", "--lockstep", "--port", "0")
        try:
            port = game.announced_port()
            env = gym_env.OrbmergeEnv(url=f"ws://127.0.0.1:{port}", max_steps=None)
            env.reset()
            _, _, terminated, truncated, info = env.step(0.5)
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
                with gym_env.OrbmergeEnv(program=BIN, max_steps=2000) as env:
                    env.reset(seed=100 + i)
                    while True:
                        # Everything on one spot: the pile grows until the game is lost.
                        _, _, terminated, truncated, info = env.step(0.0)
                        if terminated or truncated:
                            results[i] = (terminated, info["steps"], env.port)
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
