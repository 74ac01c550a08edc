"""N games stepped together: one process each, their N connections read together."""
import contextlib
import time

import numpy as np

from . import game, link
from . import spaces as own_spaces
from .env import Observer, Player, action_space, observation_space, SETTLE_SPEED, SETTLE_STEPS
from .game import COMBINATION, RESTART


@contextlib.contextmanager
def _answering():
    """A game that fails to take its message or to answer is named as such."""
    try:
        yield
    except game.OrbmergeError as error:
        raise game.OrbmergeError(f"a game did not answer: {error}") from error


class _Answers:
    """What a step or a recv returns for the games whose answers it takes: row j holds game
    ids[j]'s, filled by take() as each answer comes, while the others still play."""

    def __init__(self, env, rows):
        self.env = env
        self.rewards = np.zeros(rows)
        self.terminations = np.zeros(rows, dtype=bool)
        self.truncations = np.zeros(rows, dtype=bool)
        self.merges = np.zeros(rows, dtype=np.int64)
        self.observations = env._observe.empty(rows)
        self.ids = np.zeros(rows, dtype=np.int64)
        self.restarted = np.zeros(rows, dtype=bool)

    def take(self, j, i, batch, restarted):
        """Row j: game i's batch, the first position of its next game when `restarted`."""
        events, player = batch[0], self.env.players[i]
        self.ids[j], self.restarted[j] = i, restarted
        if restarted:
            player.begin(events)
        else:
            self.rewards[j], self.terminations[j], self.truncations[j] = player.after_step(events)
        self.merges[j] = sum(e["OpCode"] == COMBINATION for e in events)
        self.env._observe.fill(player.last, self.observations, j)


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

    With batch_size=m (1 <= m <= n), the games can also be played without waiting for the
    slowest, as EnvPool does: `async_reset(seed=None)` starts every game and returns nothing;
    `send(actions, env_ids)` gives the games named their actions (each must have been returned
    by a recv since it was last sent anything); `recv()` returns, as step does, the values of the
    first m games whose answers are whole, whichever they are, with infos["env_id"] naming them.
    Automatic reset is the same, per game: the send after a game's end ignores its action and
    restarts it. `reset` and `step` work on all the games and need none to be playing (every
    answer received); they are the same games, players and episode counts.
    """

    metadata = {"autoreset_mode": "NextStep", "render_modes": []}

    def __init__(self, n, seed=None, program=None, *, actions="discrete", columns=25, settle=True, max_steps=1000,
                 max_orbs=64, record=None, log=None, extra_args=(), timeout=60.0, settle_speed=SETTLE_SPEED,
                 settle_steps=SETTLE_STEPS, batch_size=None):
        if n < 1:
            raise ValueError("a vector of games holds at least one")
        if batch_size is not None and not 1 <= batch_size <= n:
            raise ValueError(f"a batch of {batch_size} from {n} games: it is 1 to {n}")
        self.batch_size = batch_size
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
        # The asynchronous mode's games with an answer still to come, and what each was sent: a
        # start (True: the answer is a game's first position) or an action, and its drop point.
        self._playing = np.zeros(n, dtype=bool)
        self._starting = np.zeros(n, dtype=bool)
        self._xs = [None] * n
        self._sent = np.zeros(n, dtype=np.int64)  # when each was last sent something, in sends
        self._sends = 0

    @property
    def pids(self):
        return [p.pid for p in self._processes]

    def reset(self, *, seed=None, options=None):
        """Starts a new game in every process (each started on first use) at its first decision
        point; with a seed, game i is the seed `seed + i`."""
        self._none_playing("reset")
        if seed is None and not self._processes:
            seed = self._seed
        if not self._processes:
            self._start(seed)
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
        self._xs = [None] * self.num_envs
        infos = self._infos(np.arange(self.num_envs), merges)
        return self._stack(), infos

    def step(self, actions):
        if not self._connections:
            raise game.OrbmergeError("reset() first")
        self._none_playing("step")
        actions = np.asarray(actions)
        if len(actions) != self.num_envs:
            raise ValueError(f"{len(actions)} actions for {self.num_envs} games")
        # Every action is read before any game is sent anything: one that is not in the space
        # leaves all the games as they were.
        decoded = [None if self._ended[i] else player.decode(actions[i]) for i, player in enumerate(self.players)]
        answers = _Answers(self, self.num_envs)
        restarted = self._ended
        with _answering():
            for i, action in enumerate(decoded):
                self._send_action(i, action)  # each as soon as it is made: the first games play meanwhile
            link.batch_all(self._connections, self.timeout,
                           lambda i, batch: answers.take(i, i, batch, restarted[i]))
        return self._answered(answers)

    # --- the asynchronous mode ---

    def async_reset(self, *, seed=None):
        """Starts a new game in every process (each started on first use), as reset does, and
        returns nothing: recv returns the first positions as they come (reward 0). Answers
        still to come from an earlier send are read and dropped first."""
        self._asynchronous()
        if seed is None and not self._processes:
            seed = self._seed
        if not self._processes:
            self._start(seed)
        else:
            with _answering():
                if self._playing.any():
                    link.batch_all([self._connections[i] for i in np.flatnonzero(self._playing)], self.timeout)
                for i, c in enumerate(self._connections):
                    c.send({"OpCode": RESTART} if seed is None else {"OpCode": RESTART, "Arguments": [str(seed + i)]})
        self._playing[:] = True
        self._starting[:] = True
        self._sent[:] = self._sends + 1 + np.arange(self.num_envs)
        self._sends += self.num_envs
        self._xs = [None] * self.num_envs
        self._ended[:] = False

    def send(self, actions, env_ids):
        """Game env_ids[k] plays actions[k] (or, if its last game ended, starts its next one);
        every action is read before any game is sent anything, so one not in the space, or a
        game named that is still playing, leaves every game as it was."""
        self._asynchronous()
        if not self._connections:
            raise game.OrbmergeError("async_reset() first")
        ids = np.asarray(env_ids, dtype=np.int64).reshape(-1)
        actions = np.asarray(actions)
        if len(actions) != len(ids):
            raise ValueError(f"{len(actions)} actions for {len(ids)} games")
        if ((ids < 0) | (ids >= self.num_envs)).any():
            raise ValueError(f"games {ids.tolist()} among {self.num_envs} (0 to {self.num_envs - 1})")
        if len(set(ids.tolist())) != len(ids):
            raise ValueError(f"a game named twice in {ids.tolist()}")
        if self._playing[ids].any():
            busy = ids[self._playing[ids]].tolist()
            raise game.OrbmergeError(f"games {busy} are still playing their last action: recv() their answers "
                                     "before sending them another")
        decoded = [None if self._ended[i] else self.players[i].decode(a) for i, a in zip(ids, actions)]
        with _answering():
            for i, action in zip(ids, decoded):
                self._send_action(i, action)
                self._playing[i] = True
                self._starting[i] = action is None
                self._sends += 1
                self._sent[i] = self._sends

    def recv(self):
        """The first batch_size games to answer, as (observations, rewards, terminations,
        truncations, infos) stacked over them in the order their answers came; infos["env_id"]
        names them."""
        self._asynchronous()
        m = self.batch_size
        # Longest waiting first: among answers ready together, the games sent to earliest are
        # taken first, so that no game waits behind others that answer as fast.
        playing = np.flatnonzero(self._playing)
        playing = playing[np.argsort(self._sent[playing], kind="stable")]
        if len(playing) < m:
            raise game.OrbmergeError(f"{len(playing)} games playing, fewer than the batch of {m}: send() first")
        answers = _Answers(self, m)
        taken = 0

        def arrived(k, batch):
            nonlocal taken
            answers.take(taken, playing[k], batch, self._starting[playing[k]])
            taken += 1

        with _answering():
            link.batch_first([self._connections[i] for i in playing], m, self.timeout, arrived)
        self._playing[answers.ids] = False
        observations, rewards, terminations, truncations, infos = self._answered(answers)
        infos["env_id"] = answers.ids
        return observations, rewards, terminations, truncations, infos

    def _asynchronous(self):
        if self.batch_size is None:
            raise game.OrbmergeError("async_reset, send and recv need VectorEnv(..., batch_size=m)")

    def _none_playing(self, name):
        if self._playing.any():
            raise game.OrbmergeError(f"{name}() plays every game, and games {np.flatnonzero(self._playing).tolist()} "
                                     "are still playing: recv() their answers first")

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

    def _start(self, seed):
        """Starts the N processes, game i on the seed `seed + i`, and connects to them; their
        first positions are on the way."""
        base = seed if seed is not None else int(np.random.default_rng().integers(2**62))
        for i in range(self.num_envs):
            record = self.record.format(index=i) if self.record else None
            log = self.log.format(index=i) if self.log else None
            self._processes.append(game.Process(self.program, base + i, record=record, log=log,
                                                extra_args=self.extra_args, timeout=self.timeout))
        self._connections = [link.Link(p.url, self.timeout) for p in self._processes]

    def _stack(self):
        observations = self._observe.empty(self.num_envs)
        for i, p in enumerate(self.players):
            self._observe.fill(p.last, observations, i)
        return observations

    def _infos(self, ids, merges):
        players = [self.players[i] for i in ids]
        return {
            "score": np.array([p.last["Score"] for p in players], dtype=np.int64),
            "merges": merges,
            "steps": np.array([p.steps for p in players], dtype=np.int64),
            "x": np.array([np.nan if self._xs[i] is None else self._xs[i] for i in ids], dtype=np.float32),
        }

    def _answered(self, answers):
        """The episodes' counts brought up to the answers taken, and what step and recv return for them."""
        ids, restarted = answers.ids, answers.restarted
        now = time.perf_counter()
        self._returns[ids] = np.where(restarted, 0.0, self._returns[ids] + answers.rewards)
        self._lengths[ids] = np.where(restarted, 0, self._lengths[ids] + 1)
        self._began[ids[restarted]] = now
        ended = answers.terminations | answers.truncations
        self._ended[ids] = ended
        infos = self._infos(ids, answers.merges)
        if ended.any():
            infos["episode"] = {"r": np.where(ended, self._returns[ids], 0.0),
                                "l": np.where(ended, self._lengths[ids], 0),
                                "t": np.where(ended, np.round(now - self._began[ids], 6), 0.0)}
            infos["_episode"] = ended.copy()
        return answers.observations, answers.rewards, answers.terminations, answers.truncations, infos

    def _exchange(self, messages):
        """Sends game i messages[i] (every one before any answer is read) and returns the N
        batches; with None, reads the batches only."""
        with _answering():
            if messages is not None:
                for c, m in zip(self._connections, messages):
                    c.send(m)
            return link.batch_all(self._connections, self.timeout)

    def _send_action(self, i, action):
        """Sends game i the tree of its decoded action, or a restart where it is None (the game
        ended), and keeps where the orb will drop."""
        if action is None:
            self._connections[i].send({"OpCode": RESTART})
            self._xs[i] = None
        else:
            tree, self._xs[i] = self.players[i].tree_at(*action)
            self._connections[i].send(tree)
