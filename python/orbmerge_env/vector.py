"""N games stepped together: one process each, their N connections read together."""
import time

import numpy as np

from . import game, link
from . import spaces as own_spaces
from .env import Observer, Player, action_space, observation_space, SETTLE_SPEED, SETTLE_STEPS
from .game import COMBINATION, RESTART


def _batched(space, n, s):
    """The space of n stacked values of `space` (gymnasium's batch_space for these kinds)."""
    name = type(space).__name__
    if name == "Dict":
        return s.Dict({k: _batched(v, n, s) for k, v in space.spaces.items()})
    if name == "Box":
        return s.Box(np.stack([space.low] * n), np.stack([space.high] * n), dtype=space.dtype)
    if name == "Discrete":
        return s.MultiDiscrete(np.full(n, space.n, dtype=np.int64))
    raise TypeError(f"no batched form for {name}")


class VectorEnv:
    """N orbmerge games stepped as one: `reset(seed=None)` -> (observations, infos), `step(actions)`
    -> (observations, rewards, terminations, truncations, infos), every value stacked over the
    games (arrays whose first axis is the game).

    VectorEnv(n, seed=None, program=None, **options) takes OrbmergeEnv's options (actions,
    columns, settle, max_steps, max_orbs, record: a file name with "{index}" in it for one file
    per game, log: likewise for each game's log, extra_args, timeout). Game i's first game is the seed `seed + i` (random without a
    seed); `reset(seed=S)` restarts them all with S + i.

    Automatic reset, next step (gymnasium 1.x's default, metadata["autoreset_mode"]): a step in
    which game i ends returns that game's last observation with terminated or truncated set; the
    next step ignores game i's action, starts its next game (in place, the game's own random
    sequence) and returns that game's first observation with reward 0 and both flags false.

    infos: "score", "merges", "steps", "x" as arrays (one value per game); and, in a step in which
    some games ended, "episode" {"r": returns, "l": lengths in steps, "t": wall seconds} with the
    mask "_episode" saying which games' values are set (the others are 0), as gymnasium's
    RecordEpisodeStatistics gives them.
    """

    metadata = {"autoreset_mode": "NextStep", "render_modes": []}

    def __init__(self, n, seed=None, program=None, *, actions="discrete", columns=25, settle=True, max_steps=1000,
                 max_orbs=64, record=None, log=None, extra_args=(), timeout=60.0, settle_speed=SETTLE_SPEED,
                 settle_steps=SETTLE_STEPS):
        if n < 1:
            raise ValueError("a vector of games holds at least one")
        self.num_envs = n
        self.program = game.find_program(program)
        self.timeout = timeout
        self.record = record
        self.log = log
        self.extra_args = list(extra_args)
        library = own_spaces.library()
        self.single_observation_space = observation_space(max_orbs, library)
        self.single_action_space = action_space(actions, columns, library)
        self.observation_space = _batched(self.single_observation_space, n, library)
        self.action_space = _batched(self.single_action_space, n, library)
        self.players = [Player(actions, columns, settle, settle_speed, settle_steps, max_steps) for _ in range(n)]
        self._observe = Observer(max_orbs)
        self._seed = seed
        self._processes = []
        self._connections = []
        self._ended = np.zeros(n, dtype=bool)   # game i ended in the last step: reset it in this one
        self._returns = np.zeros(n)
        self._lengths = np.zeros(n, dtype=np.int64)
        self._began = np.zeros(n)

    @property
    def pids(self):
        return [p.pid for p in self._processes]

    def reset(self, *, seed=None, options=None):
        """Starts a new game in every process (each started on first use) at its first decision
        point; with a seed, game i is the seed `seed + i`."""
        if seed is None and not self._processes:
            seed = self._seed
        if not self._processes:
            base = seed if seed is not None else int(np.random.default_rng().integers(2**62))
            for i in range(self.num_envs):
                record = self.record.format(index=i) if self.record else None
                log = self.log.format(index=i) if self.log else None
                self._processes.append(game.Process(self.program, base + i, record=record, log=log,
                                                    extra_args=self.extra_args, timeout=self.timeout))
            self._connections = [link.Link(p.url, self.timeout) for p in self._processes]
            batches = self._exchange(None)
        else:
            restarts = [{"OpCode": RESTART, "Arguments": [str(seed + i)]} if seed is not None else {"OpCode": RESTART}
                        for i in range(self.num_envs)]
            batches = self._exchange(restarts)
        for player, (events, _) in zip(self.players, batches):
            player.begin(events)
        self._ended[:] = False
        self._returns[:] = 0
        self._lengths[:] = 0
        self._began[:] = time.perf_counter()
        merges = np.array([sum(e["OpCode"] == COMBINATION for e in events) for events, _ in batches], dtype=np.int64)
        infos = self._infos(merges, [None] * self.num_envs)
        return self._stack(), infos

    def step(self, actions):
        if not self._connections:
            raise game.OrbmergeError("reset() first")
        actions = np.asarray(actions)
        if len(actions) != self.num_envs:
            raise ValueError(f"{len(actions)} actions for {self.num_envs} games")
        # Every action is read before any game is sent anything: one that is not in the space
        # leaves all the games as they were.
        decoded = [None if self._ended[i] else player.decode(actions[i]) for i, player in enumerate(self.players)]
        n = self.num_envs
        rewards = np.zeros(n)
        terminations = np.zeros(n, dtype=bool)
        truncations = np.zeros(n, dtype=bool)
        merges = np.zeros(n, dtype=np.int64)
        observations = self._observe.empty(n)
        restarted = self._ended

        def arrived(i, batch):
            # Each game's share of the step as its answer comes, while the others still play.
            events, player = batch[0], self.players[i]
            if restarted[i]:
                player.begin(events)
            else:
                rewards[i], terminations[i], truncations[i] = player.after_step(events)
            merges[i] = sum(e["OpCode"] == COMBINATION for e in events)
            self._observe.fill(player.last, observations, i)

        xs = self._play(decoded, arrived)
        now = time.perf_counter()
        self._returns = np.where(restarted, 0.0, self._returns + rewards)
        self._lengths = np.where(restarted, 0, self._lengths + 1)
        self._began[restarted] = now
        ended = terminations | truncations
        infos = self._infos(merges, xs)
        if ended.any():
            infos["episode"] = {"r": np.where(ended, self._returns, 0.0),
                                "l": np.where(ended, self._lengths, 0),
                                "t": np.where(ended, np.round(now - self._began, 6), 0.0)}
            infos["_episode"] = ended.copy()
        self._ended = ended
        return observations, rewards, terminations, truncations, infos

    def close(self):
        for c in self._connections:
            c.close()
        self._connections = []
        for p in self._processes:
            p.stop(self.timeout)
        self._processes = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    def _stack(self):
        observations = self._observe.empty(self.num_envs)
        for i, p in enumerate(self.players):
            self._observe.fill(p.last, observations, i)
        return observations

    def _infos(self, merges, xs):
        return {
            "score": np.array([p.last["Score"] for p in self.players], dtype=np.int64),
            "merges": merges,
            "steps": np.array([p.steps for p in self.players], dtype=np.int64),
            "x": np.array([np.nan if x is None else x for x in xs], dtype=np.float32),
        }

    def _exchange(self, messages):
        """Sends game i messages[i] (every one before any answer is read) and returns the N
        batches; with None, reads the batches only."""
        try:
            if messages is not None:
                for c, m in zip(self._connections, messages):
                    c.send(m)
            return link.batch_all(self._connections, self.timeout)
        except game.OrbmergeError as error:
            raise game.OrbmergeError(f"a game did not answer: {error}") from error

    def _play(self, decoded, arrived):
        """Sends game i the tree of its decoded action (a restart where it is None), each as
        soon as it is made, so that the first games play while the last trees are made; then
        reads the N batches, calling arrived(i, batch) as each is whole. The drop points."""
        xs = []
        try:
            for player, c, action in zip(self.players, self._connections, decoded):
                if action is None:
                    c.send({"OpCode": RESTART})
                    xs.append(None)
                else:
                    tree, x = player.tree_at(*action)
                    c.send(tree)
                    xs.append(x)
            link.batch_all(self._connections, self.timeout, arrived)
            return xs
        except game.OrbmergeError as error:
            raise game.OrbmergeError(f"a game did not answer: {error}") from error
