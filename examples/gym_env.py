#!/usr/bin/python3
"""A Gymnasium-shaped environment over orbmerge's WebSocket API.

    from gym_env import OrbmergeEnv
    env = OrbmergeEnv()
    observation, info = env.reset(seed=1)
    while True:
        observation, reward, terminated, truncated, info = env.step(0.5)   # drop at x = 0.5
        if terminated or truncated:
            observation, info = env.reset()
    env.close()

Each step plays one orb: the dropper moves to the action's x and drops (using the ability
first when asked and the bar is full). The environment starts the game itself, headless, fast
and in lock-step (--headless --fast --scene Main --port 0 --lockstep --seed S), on a free port
in a temporary data folder, so that many environments run side by side; or it attaches to a
game that runs already (`url=`), which should be a lock-step game too.

Needs only Debian's python3-websockets. When gymnasium (and so numpy) is installed the class
is a gymnasium.Env with spaces and numpy observations; without it, observations are lists.
"""
import asyncio
import json
import os
import random
import select
import shutil
import subprocess
import tempfile
import time

import websockets

try:  # optional: only to be a real gymnasium.Env
    import gymnasium
    import numpy as np
except ImportError:  # pragma: no cover - depends on the machine
    gymnasium = None
    np = None

COMBINATION, PREVIEW, AVAILABLE, UPDATE, LOOSE = 1, 2, 3, 4, 5
MOVE, DROP, ABILITY, RESTART = 1, 2, 3, 4
IN_PLAY = 3  # Orb.State of an orb in the jar
MAX_LEVEL = 11
# The dropper travels within -3 ... 3; a move to the very edge may stop just short of it and never
# arrive, so targets stay a little inside.
REACH = 2.95
FEATURES = ("level", "x", "y")

_HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROGRAM = os.environ.get("ORBMERGE", os.path.join(_HERE, "..", "build", "orbmerge"))


class OrbmergeError(RuntimeError):
    """The game could not be started, or it went away."""


_Base = gymnasium.Env if gymnasium else object


class OrbmergeEnv(_Base):
    """One game of orbmerge as an environment.

    observation: {"board": max_orbs rows of (level, x, y) for the orbs in the jar, lowest first,
                  zero rows after the last; "held": level of the orb in the hand (0 none);
                  "next": level of the orb in the preview (0 none); "charge": the energy bar's
                  fill 0 ... 1; "dropper": the dropper's x}
    action:      the target x (a float, clipped to -2.95 ... 2.95), or (x, use_ability)
    reward:      the points the step scored
    terminated:  the game was lost; truncated: max_steps steps were played since reset
    info:        {"score", "merges" (this step), "steps" (since reset), "events" (this step's)}
    """

    metadata = {"render_modes": []}

    def __init__(self, program=DEFAULT_PROGRAM, url=None, max_steps=1000, max_orbs=64, timeout=60.0,
                 extra_args=(), record=None):
        self.program = program
        self.url = url
        self.max_steps = max_steps
        self.max_orbs = max_orbs
        self.timeout = timeout
        self.extra_args = list(extra_args)
        self.record = record  # a file the started game records its run to (--record)
        self.process = None
        self.port = None
        self._folder = None
        self._loop = asyncio.new_event_loop()
        self._ws = None
        self._last = None       # the last update event
        self._score = 0
        self._steps = 0
        self._lost = False
        if gymnasium:
            spaces = gymnasium.spaces
            self.action_space = spaces.Box(-REACH, REACH, shape=(1,), dtype=np.float32)
            self.observation_space = spaces.Dict({
                "board": spaces.Box(-10.0, 11.0, shape=(max_orbs, len(FEATURES)), dtype=np.float32),
                "held": spaces.Discrete(MAX_LEVEL + 1),
                "next": spaces.Discrete(MAX_LEVEL + 1),
                "charge": spaces.Box(0.0, 1.0, shape=(), dtype=np.float32),
                "dropper": spaces.Box(-3.0, 3.0, shape=(), dtype=np.float32),
            })

    # --- the Gymnasium interface ---

    def reset(self, seed=None, options=None):
        """Starts a game and plays it to its first decision. With a seed, a started game is
        launched anew with it (the same seed gives the same game); without one, a running game
        is restarted in place. Returns (observation, info)."""
        if gymnasium:
            super().reset(seed=seed)
        if self.url is None and (self.process is None or seed is not None):
            self._launch(random.getrandbits(63) if seed is None else seed)
            events = self._run(self._connect())
        elif self._ws is None:
            events = self._run(self._connect())
        else:
            events = self._run(self._exchange({"OpCode": RESTART}))
        self._score, self._steps, self._lost = 0, 0, False
        self._take(events)
        self._score = self._last["Score"]
        return self._observation(), self._info(events)

    def step(self, action):
        if self._ws is None:
            raise OrbmergeError("reset() first")
        x, ability = (action, False) if _is_number(action) else (action[0], bool(action[1]))
        x = max(-REACH, min(REACH, float(x)))
        children = [{"OpCode": ABILITY}] if ability else []
        children.append({"OpCode": DROP})
        events = self._run(self._exchange({"OpCode": MOVE, "Arguments": [round(x, 4), 1], "Children": children}))
        self._take(events)
        self._steps += 1
        score = self._last["Score"]
        reward = score - self._score
        self._score = score
        terminated = self._lost
        truncated = not terminated and self.max_steps is not None and self._steps >= self.max_steps
        return self._observation(), reward, terminated, truncated, self._info(events)

    def close(self):
        """Ends the connection and the game this environment started."""
        if self._ws is not None:
            try:
                self._run(self._ws.close())
            except Exception:
                pass
            self._ws = None
        self._stop()
        if not self._loop.is_closed():
            self._loop.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    # --- the game ---

    def _launch(self, seed):
        if self._ws is not None:
            self._run(self._ws.close())
            self._ws = None
        self._stop()
        self._folder = tempfile.mkdtemp(prefix="orbmerge-env-")
        args = [self.program, "--headless", "--fast", "--scene", "Main", "--port", "0", "--lockstep",
                "--seed", str(seed), "--data-dir", self._folder, *self.extra_args]
        if self.record:
            args += ["--record", self.record]
        try:
            self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL)
        except OSError as error:
            raise OrbmergeError(f"cannot start {self.program}: {error}") from error
        line = self._read_line(self.process.stdout, self.timeout)
        prefix = "orbmerge listening on "
        if not line.startswith(prefix):
            self._stop()
            raise OrbmergeError(f"the game did not start its server: {line!r}")
        self.url = None
        self._started_url = line[len(prefix):].strip()
        self.port = int(self._started_url.rsplit(":", 1)[1])

    @staticmethod
    def _read_line(stream, timeout):
        deadline = time.monotonic() + timeout
        data = b""
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([stream], [], [], left)[0]:
                break
            chunk = os.read(stream.fileno(), 1)
            if not chunk:
                break
            data += chunk
        return data.decode("ascii", "replace")

    def _stop(self):
        if self.process is not None:
            if self.process.poll() is None:
                self.process.terminate()  # the game ends the orderly way (and completes a recording)
                try:
                    self.process.wait(timeout=self.timeout)
                except subprocess.TimeoutExpired:
                    self.process.kill()
                    self.process.wait()
            self.process.stdout.close()
            self.process = None
        if self._folder:
            shutil.rmtree(self._folder, ignore_errors=True)
            self._folder = None

    # --- the connection (one private event loop: the class is synchronous) ---

    def _run(self, coroutine):
        try:
            return self._loop.run_until_complete(asyncio.wait_for(coroutine, self.timeout))
        except (OSError, asyncio.TimeoutError, websockets.exceptions.WebSocketException) as error:
            raise OrbmergeError(f"the game did not answer: {error!r}") from error

    async def _connect(self):
        url = self.url or self._started_url
        self._ws = await websockets.connect(url, max_size=None, ping_interval=None)
        # A lock-step game runs to its first decision point for its first client, then sends the
        # state; one that waits already sends the state at once.
        return await self._batch()

    async def _exchange(self, tree):
        await self._ws.send(json.dumps(tree, separators=(",", ":")))
        return await self._batch()

    async def _batch(self):
        """The events up to the update that ends the batch."""
        events = []
        while True:
            event = json.loads(await self._ws.recv())
            events.append(event)
            if event["OpCode"] == UPDATE:
                return events

    # --- observations ---

    def _take(self, events):
        for event in events:
            if event["OpCode"] == LOOSE:
                self._lost = True
        self._last = events[-1]

    def _observation(self):
        update = self._last
        orbs = sorted((o for o in update["Orbs"] if o["State"] == IN_PLAY), key=lambda o: o["Location"]["Y"])
        rows = [[float(o["Index"]), o["Location"]["X"], o["Location"]["Y"]] for o in orbs[:self.max_orbs]]
        rows += [[0.0] * len(FEATURES)] * (self.max_orbs - len(rows))
        hand = update["Player"]["Orb"]
        observation = {
            "board": rows,
            "held": hand["Index"] if hand and hand["State"] == 2 else 0,
            "next": update["Preview"]["Index"] if update["Preview"] else 0,
            "charge": update["Charge"],
            "dropper": update["Player"]["Location"],
        }
        if np is not None:
            observation["board"] = np.asarray(rows, dtype=np.float32)
            observation["charge"] = np.float32(observation["charge"])
            observation["dropper"] = np.float32(observation["dropper"])
        return observation

    def _info(self, events):
        return {
            "score": self._last["Score"],
            "merges": sum(e["OpCode"] == COMBINATION for e in events),
            "steps": self._steps,
            "events": events,
        }


def _is_number(value):
    try:
        float(value)
        return True
    except (TypeError, ValueError):
        return False


if __name__ == "__main__":
    # A random player for one game.
    with OrbmergeEnv() as env:
        observation, info = env.reset(seed=1)
        total, done = 0, False
        while not done:
            observation, reward, terminated, truncated, info = env.step(random.uniform(-REACH, REACH))
            total += reward
            done = terminated or truncated
        print(f"{info['steps']} orbs, {total} points, {'lost' if terminated else 'step limit'}")
