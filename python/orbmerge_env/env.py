"""One game of orbmerge as a reinforcement-learning environment (see the package's docstring)."""
import numpy as np

from . import game, link, moves
from . import spaces as own_spaces
from .game import ABILITY, AVAILABLE, COMBINATION, DROP, HELD, IN_PLAY, LOOSE, MOVE, RESTART, SETTLE, UPDATE

try:  # optional: with gymnasium the environment is a gymnasium.Env with gymnasium's spaces
    import gymnasium
except ImportError:
    gymnasium = None

MAX_LEVEL = 11
MAX_RADIUS = 2.0  # the largest orb's radius is 1.81
# The jar as the game builds it: the walls' inner faces, the floor, the loss line (an orb that
# spends a second above it ends the game), and the height at which the held orb hangs.
JAR = {"left": -3.6, "right": 3.6, "floor": -4.45, "loss_line": 2.45}
HAND_Y = 3.937234
ORB_FEATURES = ("level", "x", "y", "vx", "vy", "radius")
SETTLE_SPEED = 0.05   # world units per second below which the board counts as at rest
SETTLE_STEPS = 500    # physics steps (10 s of game time) a settled step waits at most
_INF = np.inf
# Plans by (start, target), shared by every player in the process: a plan depends on nothing
# else, and the columns' few hundred pairs are then worked out once, not once per game.
_PLANS = {}


def observation_space(max_orbs, library=None):
    """The observation's space for `max_orbs` rows (with gymnasium's classes when given)."""
    s = library or own_spaces.library()
    f32 = np.float32
    low = np.array([0, -_INF, -_INF, -_INF, -_INF, 0], dtype=f32)
    high = np.array([MAX_LEVEL, _INF, _INF, _INF, _INF, MAX_RADIUS], dtype=f32)
    jar = np.array([JAR["left"], JAR["right"], JAR["floor"], JAR["loss_line"]], dtype=f32)
    return s.Dict({
        "orbs": s.Box(np.tile(low, (max_orbs, 1)), np.tile(high, (max_orbs, 1)), dtype=f32),
        "mask": s.Box(0, 1, shape=(max_orbs,), dtype=np.int8),
        "count": s.Discrete(max_orbs + 1),
        "held": s.Discrete(MAX_LEVEL + 1),
        "next": s.Discrete(MAX_LEVEL + 1),
        "charge": s.Box(0.0, 1.0, shape=(1,), dtype=f32),
        "dropper": s.Box(-moves.REACH, moves.REACH, shape=(1,), dtype=f32),
        "jar": s.Box(jar, jar, dtype=f32),
    })


def action_space(actions, columns, library=None):
    s = library or own_spaces.library()
    if actions == "discrete":
        return s.Discrete(2 * columns)
    return s.Box(np.array([-3.0, 0.0], dtype=np.float32), np.array([3.0, 1.0], dtype=np.float32), dtype=np.float32)


class Observer:
    """Turns a batch's last update into the observation's arrays (numpy, float32 rows)."""

    def __init__(self, max_orbs):
        self.max_orbs = max_orbs
        self.jar = np.array([JAR["left"], JAR["right"], JAR["floor"], JAR["loss_line"]], dtype=np.float32)

    def empty(self, n):
        """The arrays of n observations, zero, for fill() to write into."""
        return {
            "orbs": np.zeros((n, self.max_orbs, len(ORB_FEATURES)), dtype=np.float32),
            "mask": np.zeros((n, self.max_orbs), dtype=np.int8),
            "count": np.zeros(n, dtype=np.int64),
            "held": np.zeros(n, dtype=np.int64),
            "next": np.zeros(n, dtype=np.int64),
            "charge": np.zeros((n, 1), dtype=np.float32),
            "dropper": np.zeros((n, 1), dtype=np.float32),
            "jar": np.tile(self.jar, (n, 1)),
        }

    def fill(self, update, out, i):
        """Writes the observation of `update` into row i of the arrays `out` (from empty())."""
        orbs = [o for o in update["Orbs"] if o["State"] == IN_PLAY]
        orbs.sort(key=lambda o: o["Location"]["Y"])
        del orbs[self.max_orbs:]
        if orbs:
            out["orbs"][i, :len(orbs)] = [(o["Index"], o["Location"]["X"], o["Location"]["Y"], o["Velocity"]["X"],
                                          o["Velocity"]["Y"], o["Radius"]) for o in orbs]
            out["mask"][i, :len(orbs)] = 1
        out["count"][i] = len(orbs)
        hand = update["Player"]["Orb"]
        preview = update["Preview"]
        out["held"][i] = hand["Index"] if hand and hand["State"] == HELD else 0
        out["next"][i] = preview["Index"] if preview else 0
        out["charge"][i, 0] = min(max(update["Charge"], 0.0), 1.0)
        out["dropper"][i, 0] = update["Player"]["Location"]

    def __call__(self, update):
        out = self.empty(1)
        self.fill(update, out, 0)
        return {k: v[0] for k, v in out.items()}


class Player:
    """What an environment knows of its game between batches, and how it turns an action into
    the game's instruction tree. Shared by OrbmergeEnv and VectorEnv (no I/O here)."""

    def __init__(self, actions, columns, settle, settle_speed, settle_steps, max_steps):
        if actions not in ("discrete", "continuous"):
            raise ValueError(f"actions must be 'discrete' or 'continuous', not {actions!r}")
        self.actions = actions
        self.columns = moves.columns(columns)
        self.settle = settle
        self.settle_args = [settle_speed, settle_steps]
        self.max_steps = max_steps
        self.last = None
        self.score = self.steps = 0
        self.lost = False

    def decode(self, action):
        """(x, use_ability) for an action of the action space."""
        if self.actions == "discrete":
            a = int(np.asarray(action).reshape(()))
            n = len(self.columns)
            if not 0 <= a < 2 * n:
                raise ValueError(f"action {a} is not in 0 ... {2 * n - 1}")
            return self.columns[a % n], a >= n
        a = np.asarray(action, dtype=np.float32).reshape(-1)
        if a.shape != (2,) or not np.all(np.isfinite(a)):
            raise ValueError(f"a continuous action is [x, ability], two finite numbers, not {action!r}")
        return np.float32(min(max(a[0], -3.0), 3.0)), bool(a[1] >= 0.5)

    def plan(self, start, target):
        """Moves that stop exactly at `target`, or at the nearest 2^-12 step that one lands on."""
        key = (float(start), float(target))
        plans = _PLANS
        if key not in plans:
            found = moves.plan(start, target)
            quantum, i = 2.0 ** -12, 0
            while found is None:  # rare: a float no speed lands on; its closest neighbour then
                i += 1
                for near in (target + i * quantum, target - i * quantum):
                    if abs(near) <= 3.0 and found is None:
                        found = moves.plan(start, np.float32(near))
            if len(plans) > 100_000:
                plans.clear()
            plans[key] = found
        return plans[key]

    def tree(self, action):
        """The instruction tree for `action` and the x the orb is dropped at."""
        return self.tree_at(*self.decode(action))

    def tree_at(self, x, ability):
        """The instruction tree that drops at `x` (using the ability first, if asked) and the x
        the orb is dropped at."""
        start = np.float32(self.last["Player"]["Location"])
        steps = self.plan(start, x)
        drop = {"OpCode": DROP}
        if self.settle:
            drop["Children"] = [{"OpCode": SETTLE, "Arguments": self.settle_args}]
        children = [{"OpCode": ABILITY}, drop] if ability else [drop]
        for target, speed in reversed(steps):
            children = [{"OpCode": MOVE, "Arguments": [moves.speed_text(target), moves.speed_text(speed)],
                         "Children": children}]
        return children[0], np.float32(steps[-1][0])

    def begin(self, events):
        self.score, self.steps, self.lost = 0, 0, False
        self.take(events)
        self.score = self.last["Score"]

    def take(self, events):
        for event in events:
            if event["OpCode"] == LOOSE:
                self.lost = True
        self.last = events[-1]

    def after_step(self, events):
        self.take(events)
        self.steps += 1
        score = self.last["Score"]
        reward = float(score - self.score)
        self.score = score
        terminated = self.lost
        truncated = not terminated and self.max_steps is not None and self.steps >= self.max_steps
        return reward, terminated, truncated

    def info(self, events, x=None):
        info = {"score": self.last["Score"], "merges": sum(e["OpCode"] == COMBINATION for e in events),
                "steps": self.steps, "events": events}
        if x is not None:
            info["x"] = x
        return info


_Base = gymnasium.Env if gymnasium else object


class OrbmergeEnv(_Base):
    """One game of orbmerge: `reset(seed=None)` -> (observation, info), `step(action)` ->
    (observation, reward, terminated, truncated, info), `render()`, `close()`.

    OrbmergeEnv(program=None, *, url=None, actions="discrete", columns=25, settle=True,
                 max_steps=1000, max_orbs=64, render_mode=None, record=None, extra_args=(),
                 timeout=60.0, settle_speed=0.05, settle_steps=500)

    program      the game's program; None: $ORBMERGE, else build/orbmerge of this source tree
    url          attach to a running lock-step game instead of starting one
    actions      "discrete": Discrete(2 * columns); action a drops at column a % columns (columns
                 spread evenly over -3 ... 3, both ends included) and uses the ability first when
                 a >= columns. "continuous": Box([-3, 0], [3, 1]); [x, ability] drops at x (the
                 stop nearest x that a move lands on exactly, as info["x"] says) and uses the
                 ability when ability >= 0.5. The ability does nothing unless the bar is full.
    settle       True: a step ends once the board is at rest after the drop (Move -> Drop ->
                 Settle), so the step's reward holds the merges the orb caused. False: it ends
                 at the next decision point, as soon as the next orb is in the hand.
    max_steps    truncated after this many steps since the reset (None: never)
    render_mode  None, "rgb_array" (render() returns the board as H x W x 3 uint8, size
                 render_size=(width, height)) or "human" (the game's own window)
    record       a file the started game records its whole run to (--record): every episode
                 since the environment started, as resets restart the game in place

    observation  a dict of arrays: "orbs" (max_orbs, 6) float32 rows of (level, x, y, vx, vy,
                 radius) for the orbs in the jar, lowest first, zero rows after them; "mask"
                 (max_orbs,) int8, 1 on the rows in use; "count" the number of them; "held" and
                 "next" the levels of the orb in the hand and in the preview (0: none);
                 "charge" (1,) the energy bar's fill 0 ... 1; "dropper" (1,) the dropper's x;
                 "jar" (4,) the walls' inner x (left, right), the floor's y, the loss line's y
    reward       the points the step scored
    info         "score", "merges" (this step), "steps" (since reset), "x" (where the orb was
                 dropped), "events" (the step's events, parsed)
    """

    metadata = {"render_modes": ["human", "rgb_array"], "render_fps": 50}

    def __init__(self, program=None, *, url=None, actions="discrete", columns=25, settle=True, max_steps=1000,
                 max_orbs=64, render_mode=None, render_size=(480, 270), record=None, extra_args=(), timeout=60.0,
                 settle_speed=SETTLE_SPEED, settle_steps=SETTLE_STEPS):
        if render_mode not in (None, "human", "rgb_array"):
            raise ValueError(f"render_mode must be None, 'human' or 'rgb_array', not {render_mode!r}")
        self.program = None if url else game.find_program(program)
        self.url = url
        self.render_mode = render_mode
        self.render_size = tuple(render_size)
        self.record = record
        self.extra_args = list(extra_args)
        self.timeout = timeout
        self.max_orbs = max_orbs
        self.player = Player(actions, columns, settle, settle_speed, settle_steps, max_steps)
        self._observe = Observer(max_orbs)
        self.observation_space = observation_space(max_orbs)
        self.action_space = action_space(actions, columns)
        self._process = None
        self._connection = None
        if gymnasium is None:
            self._np_random = None

    # --- the Gymnasium interface ---

    def reset(self, *, seed=None, options=None):
        """Starts a new game and plays it to its first decision point: with `seed`, the game a
        fresh launch with --seed seed plays (the same orbs every time); without, the next game
        of the game's own random sequence. The first reset starts the program (or connects to
        `url`); later ones restart it in place."""
        if gymnasium:
            super().reset(seed=seed)
        elif seed is not None or self._np_random is None:
            self._np_random = np.random.default_rng(seed)
        if self._connection is None:
            if self.url is None:
                start_seed = seed if seed is not None else int(self.np_random.integers(2**63))
                self._process = game.Process(self.program, start_seed, window=self.render_mode == "human",
                                             record=self.record, extra_args=self.extra_args, timeout=self.timeout)
            self._connection = self._guarded(link.Link, self.url or self._process.url, self.timeout)
            events, _ = self._guarded(self._connection.batch)
            if self.url is not None and seed is not None:  # an attached game: restart it with the seed
                events, _ = self._exchange({"OpCode": RESTART, "Arguments": [str(seed)]})
        else:
            restart = {"OpCode": RESTART, "Arguments": [str(seed)]} if seed is not None else {"OpCode": RESTART}
            events, _ = self._exchange(restart)
        self.player.begin(events)
        return self._observe(self.player.last), self.player.info(events)

    def step(self, action):
        if self._connection is None:
            raise game.OrbmergeError("reset() first")
        tree, x = self.player.tree(action)
        events, _ = self._exchange(tree)
        reward, terminated, truncated = self.player.after_step(events)
        return self._observe(self.player.last), reward, terminated, truncated, self.player.info(events, x)

    def render(self):
        """rgb_array: the board as the game draws it, (height, width, 3) uint8 at render_size.
        human: the game's window shows it already; returns None."""
        if self.render_mode != "rgb_array":
            return None
        if self._connection is None:
            raise game.OrbmergeError("reset() first")
        width, height = self.render_size
        frame = self._guarded(self._connection.frame, width, height)
        return np.frombuffer(frame, dtype=np.uint8).reshape(height, width, 3)

    def close(self):
        """Ends the connection and the game this environment started (the orderly way, so that
        a recording is complete)."""
        if self._connection is not None:
            self._connection.close()
            self._connection = None
        if self._process is not None:
            self._process.stop(self.timeout)
            self._process = None

    @property
    def np_random(self):
        if gymnasium:
            return super().np_random
        if self._np_random is None:
            self._np_random = np.random.default_rng()
        return self._np_random

    @property
    def pid(self):
        """The started game's process id (None when attached or not started)."""
        return self._process.pid if self._process else None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass

    # --- the connection ---

    def _exchange(self, message):
        return self._guarded(self._connection.exchange, message)

    def _guarded(self, call, *args):
        try:
            return call(*args)
        except game.OrbmergeError as error:
            raise game.OrbmergeError(f"the game did not answer: {error}") from error
