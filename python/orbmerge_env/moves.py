"""Moves that stop exactly where they are asked to.

The dropper is a kinematic body: in each physics step of 0.02 s its x grows by the step's travel,
0.02 * (7 * speed) in 32-bit floats, and a move completes in the first step that reaches or passes
its target; the drop that follows it releases the orb where the dropper stopped. At full speed a
move so stops up to 0.14 past its target. `landing_speed` picks the speed (a 32-bit float in
(0, 1]) with which the dropper's last step lands on the target itself, by running the same float
arithmetic the game runs.
"""
import math

import numpy as np

STEP_SECONDS = np.float32(0.02)  # game time of one physics step
FULL_SPEED = np.float32(7.0)     # the dropper's speed at speed 1, in world units per second
LIMIT = np.float32(3.0)          # the dropper stops where a step reaches or passes +-3
TRAVEL = np.float32(STEP_SECONDS * FULL_SPEED)  # per physics step at full speed: 0.14
REACH = float(LIMIT + TRAVEL)    # no stop lies at or beyond +-3.14

_f32 = np.float32


def travel(speed):
    """The dropper's travel per physics step at `speed` (a fraction of its full speed)."""
    return _f32(STEP_SECONDS * _f32(FULL_SPEED * _f32(speed)))


def _path(x, step, n):
    """The dropper's x after each of the next n physics steps from x: the same 32-bit sums the
    game makes one step at a time (an accumulation adds in order, rounding after each step)."""
    a = np.empty(n + 1, dtype=np.float32)
    a[0] = x
    a[1:] = step
    return np.add.accumulate(a)[1:]


def stop(start, target, speed):
    """Where a move from `start` towards `target` at `speed` stops, and after how many steps,
    as the game computes it (speed 0 < speed <= 1)."""
    x, target = _f32(start), _f32(target)
    if x == target:
        return x, 0
    step = travel(speed) if target > x else -travel(speed)
    # Enough steps for the move in one go (a float's rounding can cost one or two more).
    n = min(int(abs(float(target) - float(x)) / abs(float(step))) + 3, 4096) if step else 4096
    k = 0
    while True:
        xs = _path(x, step, n)
        ends = (xs >= target) | (xs >= LIMIT) if step > 0 else (xs <= target) | (xs <= -LIMIT)
        if ends.any():  # reached or passed the target, or at the end of its travel: it stands there
            i = int(ends.argmax())
            return xs[i], k + i + 1
        x, k = xs[-1], k + n


def landing_speed(start, target, spread=48, extra_steps=4):
    """The speed whose move from `start` stops exactly at `target` (both 32-bit floats within
    -3 ... 3): the fastest such speed, tried from the fewest steps that can cover the distance.
    None when no speed near the ideal ones lands there (then the closest stop is the caller's)."""
    start, target = _f32(start), _f32(target)
    if start == target:
        return _f32(1.0)
    distance = abs(float(target) - float(start))
    fewest = max(1, math.ceil(distance / float(TRAVEL) - 1e-9))
    sign = _f32(1.0 if target > start else -1.0)
    offsets = np.arange(-spread, spread + 1, dtype=np.int32)
    for k in range(fewest, fewest + extra_steps):
        ideal = _f32(distance / (k * float(TRAVEL)))
        # Speeds a few units in the last place either side of the ideal one, as 32-bit floats.
        bits = ideal.view(np.int32) + offsets
        speeds = bits.view(np.float32)
        speeds = speeds[(speeds > 0) & (speeds <= 1)]
        if speeds.size == 0:
            continue
        steps = sign * (STEP_SECONDS * (FULL_SPEED * speeds))
        # Each speed's first k steps (one row each, summed in order as the game does).
        path = np.empty((speeds.size, k + 1), dtype=np.float32)
        path[:, 0] = start
        path[:, 1:] = steps[:, None]
        xs = np.add.accumulate(path, axis=1)[:, 1:]
        reached = (xs >= target) if sign > 0 else (xs <= target)
        done = reached.any(axis=1)
        at = xs[np.arange(speeds.size), reached.argmax(axis=1)]
        # Exactly k steps, and the k-th lands on the target (not one before, not past it): the
        # fastest such speed, so the candidates are checked fastest first.
        hits = speeds[done & (at == target) & (np.abs(at) <= LIMIT)]
        for s in np.sort(hits)[::-1]:
            if stop(start, target, s) == (target, k):
                return _f32(s)
    return None


def columns(n):
    """n columns evenly spaced over the dropper's travel -3 ... 3, as 32-bit floats."""
    return np.linspace(-float(LIMIT), float(LIMIT), n).astype(np.float32)


def speed_text(speed):
    """A 32-bit float written so that the game reads back the same float."""
    return float(np.format_float_positional(_f32(speed), unique=True))


def plan(start, target):
    """The moves, as (target, speed) pairs, whose last one stops the dropper exactly at
    `target`: one move when a speed lands there, else a move at full speed to near the target
    and a short one that lands on it (both run as one tree, the second starting in the physics
    step the first completes). None when neither lands exactly (rare for arbitrary floats, never
    for the environment's columns)."""
    start, target = _f32(start), _f32(target)
    speed = landing_speed(start, target)
    if speed is not None:
        return [(target, speed)]
    towards = 1.0 if target > start else -1.0
    for short in (0.3, 0.2, 0.45, 0.1, 0.6, 0.05, 0.8):
        near = _f32(float(target) - towards * short)
        if abs(near) > LIMIT or (near - start) * towards <= 0:
            near = _f32(float(target) - towards * short if abs(float(target) - towards * short) <= 3
                        else float(target) + towards * short)
        first, _ = stop(start, near, 1.0)
        if abs(first) > LIMIT:
            continue
        speed = landing_speed(first, target)
        if speed is not None:
            return [(near, _f32(1.0)), (target, speed)]
    return None
