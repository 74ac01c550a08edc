"""The spaces of the environment, true without gymnasium.

Four kinds, with gymnasium's meaning and method names, so that code written against
`gymnasium.spaces` reads these too: `Box`, `Discrete`, `MultiDiscrete` and `Dict`. Each has
`shape`, `dtype`, `contains(x)`, `sample()` (drawn from its own `numpy.random.Generator`) and
`seed(seed)`. When gymnasium is importable the environment uses gymnasium's own classes instead
(`make_spaces` below picks), and these are not used.
"""
import numpy as np


class Space:
    """A set of values with a shape and a dtype, and a random generator to draw from it."""

    def __init__(self, shape, dtype, seed=None):
        self._shape = None if shape is None else tuple(int(n) for n in shape)
        self.dtype = None if dtype is None else np.dtype(dtype)
        self._np_random = None
        if seed is not None:
            self.seed(seed)

    @property
    def shape(self):
        return self._shape

    @property
    def np_random(self):
        """The generator `sample` draws from; made unseeded on first use, as gymnasium does."""
        if self._np_random is None:
            self.seed()
        return self._np_random

    def seed(self, seed=None):
        """Seeds the generator `sample` draws from; returns the seeds used, as a list."""
        self._np_random = np.random.default_rng(seed)
        return [seed]

    def contains(self, x):
        raise NotImplementedError

    def __contains__(self, x):
        return self.contains(x)

    def sample(self):
        raise NotImplementedError


class Box(Space):
    """Arrays of `shape` whose every element lies in [low, high] (either may be infinite)."""

    def __init__(self, low, high, shape=None, dtype=np.float32, seed=None):
        dtype = np.dtype(dtype)
        if shape is None:
            shape = np.broadcast(np.asarray(low), np.asarray(high)).shape
        shape = tuple(int(n) for n in shape)
        self.low = np.full(shape, low, dtype=dtype) if np.isscalar(low) else np.asarray(low, dtype=dtype)
        self.high = np.full(shape, high, dtype=dtype) if np.isscalar(high) else np.asarray(high, dtype=dtype)
        if self.low.shape != shape or self.high.shape != shape:
            raise ValueError(f"low {self.low.shape} and high {self.high.shape} do not have the shape {shape}")
        if np.any(self.low > self.high):
            raise ValueError("low is above high somewhere")
        super().__init__(shape, dtype, seed)

    def is_bounded(self, manner="both"):
        below, above = bool(np.all(np.isfinite(self.low))), bool(np.all(np.isfinite(self.high)))
        return {"both": below and above, "below": below, "above": above}[manner]

    def contains(self, x):
        if not isinstance(x, np.ndarray):
            try:
                x = np.asarray(x, dtype=self.dtype)
            except (ValueError, TypeError):
                return False
        return bool(np.can_cast(x.dtype, self.dtype) and x.shape == self.shape
                    and np.all(x >= self.low) and np.all(x <= self.high))

    def sample(self):
        """Uniform where both bounds are finite, exponential from a finite bound, normal where
        neither is (gymnasium's rule); whole numbers for an integer dtype."""
        rng = self.np_random
        low, high = self.low.astype(np.float64), self.high.astype(np.float64)
        if self.dtype.kind in "iu":
            high = high + 1  # integers: high is a possible value
        out = np.empty(self.shape, dtype=np.float64)
        lo_ok, hi_ok = np.isfinite(low), np.isfinite(high)
        both, only_lo, only_hi, neither = lo_ok & hi_ok, lo_ok & ~hi_ok, ~lo_ok & hi_ok, ~lo_ok & ~hi_ok
        out[both] = rng.uniform(low[both], high[both])
        out[only_lo] = low[only_lo] + rng.exponential(size=int(only_lo.sum()))
        out[only_hi] = high[only_hi] - rng.exponential(size=int(only_hi.sum()))
        out[neither] = rng.normal(size=int(neither.sum()))
        if self.dtype.kind in "iu":
            out = np.floor(out)
        return np.clip(out, self.low, self.high).astype(self.dtype)

    def __repr__(self):
        return f"Box({self.low.min()}, {self.high.max()}, {self.shape}, {self.dtype})"

    def __eq__(self, other):
        return (isinstance(other, Box) and self.shape == other.shape and self.dtype == other.dtype
                and np.array_equal(self.low, other.low) and np.array_equal(self.high, other.high))


class Discrete(Space):
    """The integers start ... start + n - 1."""

    def __init__(self, n, seed=None, start=0):
        self.n = np.int64(n)
        self.start = np.int64(start)
        if self.n <= 0:
            raise ValueError("n must be positive")
        super().__init__((), np.int64, seed)

    def contains(self, x):
        if isinstance(x, (int, np.integer)) and not isinstance(x, bool):
            value = int(x)
        elif isinstance(x, np.ndarray) and x.shape == () and x.dtype.kind in "iu":
            value = int(x)
        else:
            return False
        return bool(self.start <= value < self.start + self.n)

    def sample(self):
        return np.int64(self.start + self.np_random.integers(self.n))

    def __repr__(self):
        return f"Discrete({self.n})" if self.start == 0 else f"Discrete({self.n}, start={self.start})"

    def __eq__(self, other):
        return isinstance(other, Discrete) and self.n == other.n and self.start == other.start


class MultiDiscrete(Space):
    """Arrays whose element i is one of 0 ... nvec[i] - 1."""

    def __init__(self, nvec, dtype=np.int64, seed=None):
        self.nvec = np.asarray(nvec, dtype=dtype)
        if np.any(self.nvec <= 0):
            raise ValueError("every element of nvec must be positive")
        super().__init__(self.nvec.shape, dtype, seed)

    def contains(self, x):
        if isinstance(x, (list, tuple)):
            x = np.asarray(x)
        if not isinstance(x, np.ndarray) or x.shape != self.shape or x.dtype.kind not in "iu":
            return False
        return bool(np.all(x >= 0) and np.all(x < self.nvec))

    def sample(self):
        return (self.np_random.random(self.nvec.shape) * self.nvec).astype(self.dtype)

    def __repr__(self):
        return f"MultiDiscrete({self.nvec.tolist()})"

    def __eq__(self, other):
        return isinstance(other, MultiDiscrete) and np.array_equal(self.nvec, other.nvec)


class Dict(Space):
    """A mapping of names to spaces; a value is a dict with a value of each space."""

    def __init__(self, spaces, seed=None):
        self.spaces = dict(spaces)
        super().__init__(None, None)
        if seed is not None:
            self.seed(seed)

    def seed(self, seed=None):
        """Seeds each part from one generator seeded with `seed`, so one number fixes all."""
        self._np_random = np.random.default_rng(seed)
        seeds = self._np_random.integers(2**63, size=len(self.spaces))
        for space, s in zip(self.spaces.values(), seeds):
            space.seed(int(s))
        return [seed]

    def contains(self, x):
        if not isinstance(x, dict) or x.keys() != self.spaces.keys():
            return False
        return all(space.contains(x[name]) for name, space in self.spaces.items())

    def sample(self):
        return {name: space.sample() for name, space in self.spaces.items()}

    def __getitem__(self, name):
        return self.spaces[name]

    def keys(self):
        return self.spaces.keys()

    def items(self):
        return self.spaces.items()

    def __iter__(self):
        return iter(self.spaces)

    def __len__(self):
        return len(self.spaces)

    def __repr__(self):
        return "Dict(" + ", ".join(f"{k!r}: {v}" for k, v in self.spaces.items()) + ")"

    def __eq__(self, other):
        return isinstance(other, Dict) and self.spaces == other.spaces


def library():
    """The module that makes the environment's spaces: gymnasium.spaces when gymnasium is
    importable (so that its wrappers and checks accept them), else this one."""
    try:
        import gymnasium.spaces
        return gymnasium.spaces
    except ImportError:
        import sys
        return sys.modules[__name__]
