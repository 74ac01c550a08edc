"""examples/train.py and examples/evaluate.py against the built program, briefly: a warm start
and a few PPO updates on two games give finite losses and a checkpoint that loads back to the
same weights and plays the same game twice; the features read the pile the way the bot does.

Skipped (with the reason) only when torch cannot be imported; scripts/setup installs
python3-torch. Every game picks a free port, so this script runs beside the others.
"""
import csv
import io
import math
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

import numpy as np

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge")
SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "python"))
sys.path.insert(0, os.path.join(SOURCE, "examples"))

try:
    import torch
except ImportError as error:  # only where python3-torch is not installed
    torch = None
    WHY = f"torch is not importable ({error}); scripts/setup installs python3-torch"
else:
    import evaluate
    import train
    WHY = ""


def observation(orbs, held, nxt=1, charge=0.0, max_orbs=8):
    """One game's observation, batched (a first axis of 1), with `orbs` as (level, x, y) rows."""
    rows = np.zeros((1, max_orbs, 6), dtype=np.float32)
    for i, (level, x, y) in enumerate(orbs):
        rows[0, i] = (level, x, y, 0.0, 0.0, train.RADII[level])
    mask = np.zeros((1, max_orbs), dtype=np.int8)
    mask[0, :len(orbs)] = 1
    return {"orbs": rows, "mask": mask, "count": np.array([len(orbs)]), "held": np.array([held]),
            "next": np.array([nxt]), "charge": np.array([[charge]], dtype=np.float32),
            "dropper": np.zeros((1, 1), dtype=np.float32),
            "jar": np.array([[-3.6, 3.6, -4.45, 2.45]], dtype=np.float32)}


@unittest.skipIf(torch is None, WHY)
class Features(unittest.TestCase):
    def test_columns_see_the_orb_they_would_land_on(self):
        xs = train.column_xs(25)
        # A level-3 orb on the floor at x = 0 and a level-1 one at x = 2; the hand holds a 3.
        obs = observation([(3, 0.0, -4.0), (1, 2.0, -4.1)], held=3, nxt=1)
        cols, glob = train.features(obs, xs)
        self.assertEqual(cols.shape, (1, 25, train.COLUMN_FEATURES))
        self.assertEqual(glob.shape, (1, train.GLOBAL_FEATURES))
        fill, left, _, _, any_below, _, twin, bury, next_twin = (cols[0, :, k] for k in range(9))
        middle, at_two, empty = 12, 20, 4        # the columns at x = 0, 2 and -2
        self.assertEqual((twin[middle], any_below[middle]), (1.0, 1.0))
        self.assertEqual(twin[empty] + any_below[empty], 0.0)
        self.assertGreater(fill[middle], fill[empty])
        self.assertEqual(fill[empty], 0.0)                # the floor
        self.assertGreater(bury[at_two], 0.0)             # a 3 on a 1 buries it
        self.assertEqual(next_twin[at_two], 1.0)          # and the next orb (a 1) would fit there
        self.assertEqual(left[0], 1.0)                    # beside a wall counts as full

    def test_bot_actions_follow_the_bot_and_the_bar(self):
        xs = train.column_xs(25)
        # A floor of level-2 orbs with a level-3 one in the middle; the hand holds a 3. (On an
        # empty stretch of floor the bot would rather drop there.)
        floor = [(3 if x == 0 else 2, x, -4.0 if x == 0 else -4.1) for x in np.arange(-3.0, 3.01, 0.5)]
        self.assertEqual(train.bot_actions(observation(floor, held=3, max_orbs=16), xs)[0], 12)  # onto its twin
        full = observation(floor, held=3, charge=1.0, max_orbs=16)
        self.assertEqual(train.bot_actions(full, xs)[0], 12 + 25)   # with the ability


@unittest.skipIf(torch is None, WHY)
class Training(unittest.TestCase):
    def test_a_short_run_learns_saves_loads_and_replays(self):
        with tempfile.TemporaryDirectory() as out:
            log = io.StringIO()
            with redirect_stdout(log):
                status = train.main(["--envs", "2", "--seed", "1000", "--out", out, "--program", BIN,
                                     "--bc-steps", "40", "--bc-epochs", "2", "--updates", "3", "--rollout", "24",
                                     "--minibatch", "16", "--max-steps", "30"])
            self.assertEqual(status, 0, log.getvalue())
            with open(os.path.join(out, "updates.csv")) as f:
                updates = list(csv.DictReader(f))
            self.assertEqual(len(updates), 3, log.getvalue())
            for row in updates:
                for key in ("policy_loss", "value_loss", "entropy"):
                    self.assertTrue(math.isfinite(float(row[key])), row)
            # Games are cut off after 30 drops, so some ended and were logged and drawn.
            with open(os.path.join(out, "log.csv")) as f:
                self.assertGreater(len(list(csv.DictReader(f))), 0)
            self.assertTrue(os.path.getsize(os.path.join(out, "curve.png")) > 0)

            path = os.path.join(out, "checkpoint.pt")
            saved = torch.load(path)
            agent, config = train.load(path)
            self.assertEqual(config["columns"], 25)
            for name, tensor in agent.state_dict().items():
                self.assertTrue(torch.equal(tensor, saved["model"][name]), name)

            # The same checkpoint on the same seed plays the same drops, loaded twice.
            games = []
            for _ in range(2):
                choose, columns = evaluate.agent_policy(path)
                actions = []
                with evaluate.orbmerge_env.OrbmergeEnv(BIN, columns=columns, max_steps=25) as env:
                    evaluate.play(env, 7, lambda obs, info: actions.append(choose(obs, info)) or actions[-1])
                games.append(actions)
            self.assertEqual(len(games[0]), 25)
            self.assertEqual(games[0], games[1])


if __name__ == "__main__":
    unittest.main()
