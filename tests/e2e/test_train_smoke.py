"""examples/train.py and examples/evaluate.py against the built program, briefly: a warm start
and two generations of the cross-entropy method on two games give finite figures and a
checkpoint that loads back to the same weights and plays the same game twice; the features read
the pile the way the falling orb meets it, and the checkpoint's module plays what training does.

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

# The program: the argument ctest gives, else $ORBMERGE (as when run by python3 -m unittest).
BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].endswith(".py")
                      else os.environ.get("ORBMERGE", "build/orbmerge"))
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
    FLOOR = -4.45

    def on_floor(self, level, x):
        return (level, x, self.FLOOR + float(train.RADII[level]))

    def test_columns_see_where_the_orb_comes_to_rest(self):
        xs = train.column_xs(25)
        # On the floor: a 3 at x = 0, a 4 at x = -0.9 beside it, a 1 at x = 2; the hand holds a 3.
        obs = observation([self.on_floor(3, 0.0), self.on_floor(4, -0.9), self.on_floor(1, 2.0)], held=3)
        cols, glob = train.features(obs, xs)
        self.assertEqual(cols.shape, (1, 25, train.COLUMN_FEATURES))
        self.assertEqual(glob.shape, (1, train.GLOBAL_FEATURES))
        f = {name: cols[0, :, k] for k, name in enumerate(train.FEATURES)}
        middle, between, shoulder, at_two, wall = 12, 11, 15, 20, 0        # x = 0, -0.25, 0.75, 2, -3
        for name in ("twin_on_top", "twin_touch", "twin_near", "chain"):
            self.assertEqual(f[name][middle], 1.0, name)      # onto its twin, beside the 4 it makes
        # At x = -0.25 the 4 stands higher than the twin (the top), but the falling orb meets the twin.
        self.assertGreater(f["top"][between], f["top"][middle])
        self.assertEqual((f["twin_on_top"][between], f["twin_touch"][between]), (0.0, 1.0))
        self.assertGreater(f["buries"][at_two], 0.0)          # a 3 on a 1 buries it
        self.assertEqual(f["buries"][middle], 0.0)
        self.assertEqual((f["nothing_below"][wall], f["top"][wall], f["side"][wall]), (1.0, 0.0, 1.0))
        self.assertAlmostEqual(f["rest"][wall], 2 * train.RADII[3] / 6.9, places=5)   # on the floor
        self.assertGreater(f["rest"][middle], f["rest"][shoulder])     # on the twin's top, on its side
        self.assertGreater(f["rest"][shoulder], f["rest"][wall])
        for name in ("twin_near", "chain", "twin_touch"):
            self.assertEqual(f[name][wall], 0.0, name)
        # A 1 in the hand over the same board sits on bigger orbs, and makes no chain.
        small = train.features(observation([self.on_floor(3, 0.0), self.on_floor(4, -0.9)], held=1), xs)[0]
        self.assertAlmostEqual(small[0, middle, train.FEATURES.index("on_bigger")], 2 / 11, places=5)
        self.assertEqual(small[0, :, train.FEATURES.index("twin_near")].max(), 0.0)

    def test_the_module_plays_what_training_plays(self):
        # evaluate.py plays the checkpoint's module; training plays greedy_actions on numpy.
        xs = train.column_xs(25)
        rng = np.random.default_rng(3)
        agent = train.Agent(25)
        for charge in (0.4, 1.0):
            obs = observation([self.on_floor(2, -1.0), self.on_floor(3, 0.5), self.on_floor(1, 2.2)],
                              held=2, charge=charge)
            for _ in range(5):
                w = rng.standard_normal(train.COLUMN_FEATURES).astype(np.float32)
                with torch.no_grad():
                    agent.weights.copy_(torch.from_numpy(w))
                    logits, _ = agent(*train.tensors(obs, xs))
                cols, glob = train.features(obs, xs)
                self.assertEqual(int(logits.argmax(1)[0]), int(train.greedy_actions(cols, glob, w)[0]))
                self.assertEqual(int(logits.argmax(1)[0]) >= 25, charge >= 1.0)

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
                                     "--bc-steps", "70", "--bc-epochs", "20", "--generations", "2",
                                     "--population", "4", "--games-per", "1", "--elite", "2", "--max-steps", "30",
                                     "--select-seeds", "101-102", "--select-every", "1", "--columns", "31"])
            self.assertEqual(status, 0, log.getvalue())
            with open(os.path.join(out, "updates.csv")) as f:
                updates = list(csv.DictReader(f))
            self.assertEqual(len(updates), 2, log.getvalue())
            for row in updates:
                for key in ("candidates_mean", "elite_mean", "spread"):
                    self.assertTrue(math.isfinite(float(row[key])), row)
            # Games are cut off after 30 drops: the bot's, the candidates' (4 per generation) and
            # perhaps the mean's were logged and drawn, and the mean played the held-out seeds at
            # the warm start and after each generation.
            with open(os.path.join(out, "log.csv")) as f:
                phases = [row["phase"] for row in csv.DictReader(f)]
            self.assertEqual(phases.count("candidate"), 8, phases)
            self.assertIn("bot", phases)
            with open(os.path.join(out, "heldout.csv")) as f:
                self.assertEqual([row["generation"] for row in csv.DictReader(f)], ["0", "1", "2"])
            self.assertTrue(os.path.getsize(os.path.join(out, "curve.png")) > 0)

            path = os.path.join(out, "checkpoint.pt")
            saved = torch.load(path)
            agent, config = train.load(path)
            self.assertEqual(config["columns"], 31)
            self.assertEqual(config["features"], list(train.FEATURES))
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
