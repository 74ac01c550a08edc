#!/usr/bin/python3
"""Trains an agent for orbmerge: a linear scoring head over the columns, warm-started from
examples/bot.py and improved by the cross-entropy method on N games at once.

    PYTHONPATH=python /usr/bin/python3 examples/train.py --minutes 30 --envs 8 --out runs/cem

One file, in the manner of the well-known single-file baselines. It needs Debian's
python3-torch, python3-numpy and python3-matplotlib, and the game's program (build/orbmerge, or
$ORBMERGE); the games are orbmerge_env.VectorEnv's, one process each, started from the seeds
--seed, --seed + 1, ... (1000 up by default). Seeds 1 ... 20 are kept for examples/evaluate.py
and take no part in training or in choosing the checkpoint; the checkpoints are compared on the
held-out seeds --select-seeds (101 ... 132 by default).

The method:
  1. Features. For every column the orb can be dropped at (the env's --columns), one row of
     numbers from the observation's orbs: the pile's top under the held orb as bot.py reckons it
     (and whether that is the held orb's twin, or a smaller orb it would bury), where the orb
     would come to rest on first contact and what it would touch there (a twin, a twin whose
     merge meets the next level up, a bigger orb), how uneven that leaves the pile, how far the
     dropper has to travel, the side of the jar, and how full the jar already is.
  2. Policy. The score of a column is the dot product of its row with one weight vector; the
     agent drops at the best column (greedy), with the ability whenever the bar is full, as
     bot.py does. 17 numbers in all: a checkpoint is about a kilobyte.
  3. Warm start (behaviour cloning). For --bc-steps steps the games are played by bot.py's
     choose_position (imported, not copied; its x mapped to the nearest column); the weights
     are fitted to its choices by cross-entropy (a softmax over the columns). The bot's own
     rule is a weighting of features the row holds, and the clone plays about as well as the
     bot, though it picks the bot's own column less than half of the time (the bot weighs 31
     points of its own, and its near-ties go to the nearest one).
  4. Cross-entropy method. Each generation draws --population weight vectors from a Gaussian
     around the current mean, plays --games-per whole games with each (the games' final scores
     are the only signal: a long game is a high score, a lost one ends all future points), and
     moves the mean and spread to the best --elite of them. Extra spread that shrinks to zero
     over the time budget keeps it from settling too early. While the games of a generation
     finish, the games that fall free play the current mean, so no game sits idle.
  5. Choosing the checkpoint. Every --select-every generations (and at the warm start and the
     end) the mean plays the held-out seeds greedily; the best of these is checkpoint.pt.

It writes to --out: checkpoint.pt (torch.save of {"model": state_dict, "config": ...};
examples/evaluate.py plays it), warm-start.pt (the clone alone, the same way), curve.png
(every game's score over environment steps and the held-out means), log.csv (every game),
updates.csv (one row per generation) and heldout.csv.
"""
import argparse
import collections
import csv
import os
import sys
import time

# One thread for the matrix library as well as for torch: the games need the cores.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np  # noqa: E402
import torch  # noqa: E402
import torch.nn as nn  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
import bot  # noqa: E402  (the heuristic's decision function, for the warm start)
import orbmerge_env  # noqa: E402

# The orbs' radii by level as the game reports them (level 0: no orb). The observation gives the
# radius of every orb in the jar, but not of the held one, which the features need.
RADII = np.array([0.0, 0.26, 0.31564, 0.38319, 0.46519, 0.56474, 0.68559, 0.83231, 1.01043, 1.22666,
                  1.48916, 1.80784], dtype=np.float32)
MAX_LEVEL = 11
TOUCH = 0.15   # a gap below this (world units) between two orbs' surfaces counts as touching
CHAIN = 0.5    # how near the merged orb's own twin must be for the merge to go on
FEATURES = ("top", "nothing_below", "twin_on_top", "buries", "travel", "rest", "twin_touch", "twin_near", "chain",
            "on_bigger", "uneven", "side_by_level", "side", "rest_when_full", "level_of_merge", "touching",
            "rest_squared")
COLUMN_FEATURES = len(FEATURES)
GLOBAL_FEATURES = 5     # held and next level, the energy bar, the jar's fill, the orb count


def column_xs(columns):
    return np.linspace(-3.0, 3.0, columns).astype(np.float32)


def features(obs, xs):
    """(per-column rows (N, C, COLUMN_FEATURES), global rows (N, GLOBAL_FEATURES)) for a batch of
    observations (the vector env's stacked dict); numpy, float32. The rows' order is FEATURES."""
    orbs = obs["orbs"]                                 # (N, M, 6): level, x, y, vx, vy, radius
    mask = obs["mask"].astype(bool)
    n = orbs.shape[0]
    floor, loss_line = obs["jar"][0, 2], obs["jar"][0, 3]
    height = loss_line - floor
    held = np.asarray(obs["held"]).reshape(n)
    nxt = np.asarray(obs["next"]).reshape(n)
    level, x, y, r = orbs[..., 0], orbs[..., 1], orbs[..., 2], orbs[..., 5]
    R = RADII[held][:, None, None]                     # the held orb's radius, (N, 1, 1)
    L = held[:, None].astype(np.float32)               # its level, (N, 1)
    dx = x[:, None, :] - xs[None, :, None]             # (N, C, M)
    reach = r[:, None, :] + R
    # The orbs the held one would meet on the way down at each column (as bot.py reckons it),
    # and the top of the highest of them.
    below = (np.abs(dx) < reach) & mask[:, None, :]
    any_below = below.any(axis=2)
    surface = np.where(below, (y + r)[:, None, :], -np.inf)
    top_y = np.where(any_below, surface.max(axis=2), floor)

    def level_of(index):           # (N, C): the level of orb index[n, c] of game n
        return np.take_along_axis(np.broadcast_to(level[:, None, :], dx.shape), index[..., None], 2)[..., 0]

    top_level = np.where(any_below, level_of(surface.argmax(axis=2)), 0)
    # Where the falling orb first touches one: its centre's height then, for every orb below.
    contact = np.where(below, y[:, None, :] + np.sqrt(np.maximum(reach ** 2 - dx ** 2, 0.0)), -np.inf)
    rest_y = np.maximum(contact.max(axis=2), floor + R[..., 0])     # (N, C): the centre at rest
    first_level = np.where(contact.max(axis=2) > floor + R[..., 0], level_of(contact.argmax(axis=2)), 0)
    # The orbs the resting orb touches, and those a little farther off.
    gap = np.sqrt(dx ** 2 + (y[:, None, :] - rest_y[..., None]) ** 2) - reach
    touching = (gap < TOUCH) & mask[:, None, :]
    twin = level[:, None, :] == L[..., None]
    twin_near = (touching & twin).any(axis=2)
    up_one = (gap < CHAIN + 2 * R) & mask[:, None, :] & (level[:, None, :] == L[..., None] + 1)
    chain = twin_near & up_one.any(axis=2) & (L < MAX_LEVEL)
    fill = (top_y - floor) / height                                 # 0: the floor, 1: the loss line
    rest = (rest_y + R[..., 0] - floor) / height                    # the orb's top once it rests
    left = np.concatenate([np.ones((n, 1), np.float32), rest[:, :-1]], axis=1)    # a wall counts as full
    right = np.concatenate([rest[:, 1:], np.ones((n, 1), np.float32)], axis=1)
    all_top = np.where(mask, (y + r - floor) / height, 0.0).max(axis=1)           # (N,) how full the jar is
    dropper = obs["dropper"][:, :1]
    hl = L / MAX_LEVEL
    cols = np.stack([
        fill,
        (~any_below).astype(np.float32),
        (any_below & (top_level == L)).astype(np.float32),
        (any_below & (top_level < L)) * (L - top_level) / MAX_LEVEL,
        np.abs(xs[None, :] - dropper) / 6.0,
        rest,
        ((first_level == L) & (first_level > 0)).astype(np.float32),
        twin_near.astype(np.float32),
        chain.astype(np.float32),
        np.maximum(first_level - L, 0) / MAX_LEVEL,
        (np.abs(rest - left) + np.abs(rest - right)) / 2,
        np.broadcast_to(xs / 3.0, rest.shape) * hl,
        np.broadcast_to(np.abs(xs) / 3.0, rest.shape),
        rest * all_top[:, None],
        twin_near * hl,
        touching.sum(axis=2) / 6.0,
        rest ** 2,
    ], axis=2).astype(np.float32)
    glob = np.stack([held / MAX_LEVEL, nxt / MAX_LEVEL, obs["charge"][:, 0], all_top,
                     np.asarray(obs["count"]).reshape(n) / 32.0], axis=1).astype(np.float32)
    return cols, glob


def bot_actions(obs, xs):
    """What examples/bot.py would do in each game: its choose_position on the observation's orbs,
    mapped to the nearest column, and the ability whenever the bar is full."""
    actions = np.zeros(len(obs["held"]), dtype=np.int64)
    for i in range(len(actions)):
        rows = obs["orbs"][i][obs["mask"][i].astype(bool)]
        orbs = [{"Index": int(o[0]), "Location": {"X": float(o[1]), "Y": float(o[2])}, "Radius": float(o[5])}
                for o in rows]
        held = int(obs["held"][i])
        x = bot.choose_position(orbs, {"Index": held, "Radius": float(RADII[held])}, float(obs["dropper"][i, 0]))
        column = int(np.abs(xs - x).argmin())
        actions[i] = column + len(xs) * int(obs["charge"][i, 0] >= 1.0)
    return actions


def greedy_actions(cols, glob, weights):
    """The best column for each game by its own weight vector (weights: (N, F) or (F,)), plus
    the ability when the bar is full; numpy."""
    scores = np.einsum("ncf,nf->nc", cols, np.broadcast_to(weights, (len(cols), cols.shape[2])))
    return scores.argmax(axis=1) + cols.shape[1] * (glob[:, 2] >= 1.0)


class Agent(nn.Module):
    """The policy as a module: logits over the 2 * columns actions (column + columns * ability)
    from the feature rows. The column logits are the rows' scores; the ability's half is far
    ahead when the bar is full and far behind otherwise, as the rule says."""

    def __init__(self, columns):
        super().__init__()
        self.columns = columns
        self.weights = nn.Parameter(torch.zeros(COLUMN_FEATURES))

    def forward(self, cols, glob):
        """(logits (B, 2 * columns), value): there is no value function; the second is zeros."""
        scores = cols @ self.weights                                    # (B, C)
        full = (glob[:, 2:3] >= 1.0).float()
        offset = 1e4 * (2 * full - 1)
        logits = torch.cat([scores - offset, scores + offset], dim=1)
        return logits, torch.zeros(len(cols))


def tensors(obs, xs):
    cols, glob = features(obs, xs)
    return torch.from_numpy(cols), torch.from_numpy(glob)


class Curve:
    """The scores of the games that ended by environment step (log.csv, curve.png), the
    generations (updates.csv) and the held-out evaluations (heldout.csv)."""

    def __init__(self, out):
        self.out = out
        self.rows = []          # (steps, seconds, phase, score)
        self.updates = []       # (generation, steps, seconds, candidates' mean, elite's mean, spread)
        self.heldout = []       # (generation, steps, seconds, mean score)

    def game(self, steps, seconds, phase, score):
        self.rows.append((steps, round(seconds, 1), phase, float(score)))

    def recent(self, phase, k=40):
        scores = [r[3] for r in self.rows if r[2] == phase][-k:]
        return float(np.mean(scores)) if scores else float("nan")

    def write(self):
        for name, header, rows in (
                ("log.csv", ["env_steps", "seconds", "phase", "score"], self.rows),
                ("updates.csv", ["generation", "env_steps", "seconds", "candidates_mean", "elite_mean", "spread"],
                 self.updates),
                ("heldout.csv", ["generation", "env_steps", "seconds", "mean_score"], self.heldout)):
            with open(os.path.join(self.out, name), "w", newline="") as f:
                w = csv.writer(f)
                w.writerow(header)
                w.writerows(rows)
        if not self.rows:
            return
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        steps = np.array([r[0] for r in self.rows])
        scores = np.array([r[3] for r in self.rows])
        phases = np.array([r[2] for r in self.rows])
        fig, ax = plt.subplots(figsize=(6.4, 3.6), dpi=80)
        for phase, colour, label in (("bot", "tab:gray", "bot.py's games (warm start)"),
                                     ("candidate", "tab:blue", "candidates' games"),
                                     ("mean", "tab:green", "the mean's games")):
            sel = phases == phase
            if sel.any():
                ax.scatter(steps[sel], scores[sel], s=4, color=colour, alpha=0.3, label=label)
        window = 100
        sel = phases != "bot"
        if sel.sum() >= window:
            smooth = np.convolve(scores[sel], np.ones(window) / window, mode="valid")
            ax.plot(steps[sel][window - 1:], smooth, color="black", lw=1.5, label=f"mean of the last {window}")
        if (phases == "bot").any():
            ax.axhline(scores[phases == "bot"].mean(), color="tab:gray", ls="--", lw=1,
                       label="mean of bot.py's games")
        if self.heldout:
            ax.plot([h[1] for h in self.heldout], [h[3] for h in self.heldout], "o-", color="tab:red", ms=3,
                    lw=1.2, label="the mean on the held-out seeds")
            kept = max(self.heldout, key=lambda h: h[3])
            ax.plot([kept[1]], [kept[3]], "*", color="tab:red", ms=10, label="the kept checkpoint")
        ax.set_xlabel("environment steps (drops)")
        ax.set_ylabel("score of a game")
        ax.legend(loc="upper left", fontsize=7)
        ax.grid(alpha=0.3)
        fig.tight_layout()
        fig.savefig(os.path.join(self.out, "curve.png"))
        plt.close(fig)


def save(weights, args, path, extra=None):
    agent = Agent(args.columns)
    with torch.no_grad():
        agent.weights.copy_(torch.from_numpy(np.asarray(weights, dtype=np.float32)))
    config = {"columns": args.columns, "features": list(FEATURES), "seed": args.seed, "envs": args.envs}
    config.update(extra or {})
    torch.save({"model": agent.state_dict(), "config": config}, path)


def load(path):
    """(agent, config) from a checkpoint train.py wrote."""
    checkpoint = torch.load(path, map_location="cpu")
    config = checkpoint["config"]
    agent = Agent(config["columns"])
    agent.load_state_dict(checkpoint["model"])
    agent.eval()
    return agent, config


def warm_start(args, envs, xs, curve, began):
    """Plays --bc-steps steps with the bot and fits the weights to its columns. Returns (unit
    weight vector, env steps done, share of the bot's columns the clone picks)."""
    obs, _ = envs.reset()
    cols, actions, valid = [], [], []
    ended = np.zeros(args.envs, dtype=bool)
    steps = 0
    while steps < args.bc_steps:
        a = bot_actions(obs, xs)
        c, _ = features(obs, xs)
        cols.append(c), actions.append(a % args.columns), valid.append(~ended)
        obs, _, term, trunc, infos = envs.step(a)
        steps += args.envs
        ended = term | trunc
        for i in np.flatnonzero(ended):
            curve.game(steps, time.perf_counter() - began, "bot", infos["score"][i])
    mask = np.concatenate(valid)   # a step right after a game ended only starts the next one
    cols = torch.from_numpy(np.concatenate(cols)[mask])
    actions = torch.from_numpy(np.concatenate(actions)[mask])
    # The features are small numbers; the bot's preferences are sharp, so a large scale helps.
    w = torch.zeros(COLUMN_FEATURES, requires_grad=True)
    optimizer = torch.optim.Adam([w], lr=args.bc_lr)
    for epoch in range(args.bc_epochs):
        logits = cols @ w
        loss = nn.functional.cross_entropy(logits, actions)
        optimizer.zero_grad()
        loss.backward()
        optimizer.step()
    with torch.no_grad():
        agree = float(((cols @ w).argmax(1) == actions).float().mean())
        print(f"warm start: {len(actions)} decisions, loss {loss.item():.3f}, the bot's column {agree:.1%}", flush=True)
        weights = w.numpy().copy()
    return weights / np.linalg.norm(weights), steps, agree


class Games:
    """The N games kept busy across generations: game i is played by the weight vector
    `weights[i]` for `owner[i]` (a (generation, candidate) pair; candidate -1: the mean)."""

    def __init__(self, envs, xs, obs):
        self.envs, self.xs, self.obs = envs, xs, obs
        n = envs.num_envs
        self.weights = np.zeros((n, COLUMN_FEATURES), dtype=np.float32)
        self.owner = [None] * n          # None: free, takes the next job at the next step

    def restart(self, seed):
        self.obs, _ = self.envs.reset(seed=seed)
        self.owner = [None] * self.envs.num_envs

    def step(self, jobs, mean, generation):
        """Hands free games the next job (else the mean), plays one drop in every game and
        returns [(owner, score)] for the games that ended."""
        for i, owner in enumerate(self.owner):
            if owner is None:
                if jobs:
                    candidate, w = jobs.popleft()
                    self.owner[i] = (generation, candidate)
                else:
                    self.owner[i], w = (generation, -1), mean
                self.weights[i] = w
        cols, glob = features(self.obs, self.xs)
        self.obs, _, term, trunc, infos = self.envs.step(greedy_actions(cols, glob, self.weights))
        finished = []
        # A game that ended starts its next game in the next step, whose action is ignored: the
        # new owner's first drop is that step's, and it plays the new game from there.
        for i in np.flatnonzero(term | trunc):
            finished.append((self.owner[i], int(infos["score"][i])))
            self.owner[i] = None
        return finished


def held_out(envs, xs, weights, seeds):
    """The mean score of `weights` played greedily on `seeds` (in groups of the N games; a game
    that ends early plays on unseen until its group is done)."""
    n, scores = envs.num_envs, []
    for start in range(0, len(seeds), n):
        group = seeds[start:start + n]
        obs, _ = envs.reset(seed=group[0])     # game i: the seed group[0] + i
        done = np.zeros(n, dtype=bool)
        done[len(group):] = True
        while not done.all():
            cols, glob = features(obs, xs)
            obs, _, term, trunc, infos = envs.step(greedy_actions(cols, glob, weights))
            for i in np.flatnonzero((term | trunc) & ~done):
                done[i] = True
                scores.append(int(infos["score"][i]))
    return float(np.mean(scores)), scores


def parse_seeds(text):
    """"101-116" (consecutive seeds: held_out plays them in groups of consecutive seeds)."""
    first, last = (int(s) for s in text.split("-"))
    return list(range(first, last + 1))


def main(argv=None):
    class Help(argparse.ArgumentDefaultsHelpFormatter, argparse.RawDescriptionHelpFormatter):
        """The module's text as it stands, and every option's default."""

    p = argparse.ArgumentParser(description=__doc__, formatter_class=Help)
    p.add_argument("--minutes", type=float, default=30.0, help="wall-clock budget, games and warm start included")
    p.add_argument("--generations", type=int, default=None,
                   help="stop after this many generations (default: %(default)s: the time budget alone)")
    p.add_argument("--envs", type=int, default=8, help="games played at once")
    p.add_argument("--seed", type=int, default=1000, help="the first game's seed; game i starts at seed + i")
    p.add_argument("--out", default="runs/train", help="folder for checkpoint.pt, curve.png and the logs")
    p.add_argument("--program", default=None,
                   help="the game's program (default: %(default)s: $ORBMERGE, else build/orbmerge)")
    p.add_argument("--threads", type=int, default=1, help="torch's threads (the games need the cores)")
    p.add_argument("--columns", type=int, default=41, help="columns the orb can be dropped at, over -3 ... 3")
    p.add_argument("--max-steps", type=int, default=3000, help="a game is cut off after this many drops")
    p.add_argument("--bc-steps", type=int, default=8000, help="warm-start steps played by bot.py (0: start at zero)")
    p.add_argument("--bc-epochs", type=int, default=1000, help="full-batch passes of the warm start's fit")
    p.add_argument("--bc-lr", type=float, default=0.5, help="the warm start fit's Adam step")
    p.add_argument("--population", type=int, default=24, help="weight vectors drawn per generation")
    p.add_argument("--games-per", type=int, default=2, help="games each weight vector plays")
    p.add_argument("--elite", type=int, default=6, help="how many of the best the mean moves to")
    p.add_argument("--sigma", type=float, default=0.06, help="the first spread of every weight (the mean has norm 1)")
    p.add_argument("--extra-noise", type=float, default=0.04,
                   help="spread added to every weight, shrinking to 0 over the time budget")
    p.add_argument("--select-seeds", default="101-132", help="held-out seeds the checkpoints are compared on")
    p.add_argument("--select-every", type=int, default=8, help="generations between held-out evaluations")
    args = p.parse_args(argv)

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    os.makedirs(args.out, exist_ok=True)
    select_seeds = parse_seeds(args.select_seeds)
    if set(select_seeds) & set(range(1, 21)):
        p.error("seeds 1 ... 20 are examples/evaluate.py's: choose other held-out seeds")
    xs = column_xs(args.columns)
    curve = Curve(args.out)
    began = time.perf_counter()
    deadline = began + 60.0 * args.minutes
    checkpoint = os.path.join(args.out, "checkpoint.pt")
    envs = orbmerge_env.VectorEnv(args.envs, seed=args.seed, program=args.program, actions="discrete",
                                  columns=args.columns, max_steps=args.max_steps)
    try:
        steps, agree = 0, None
        if args.bc_steps > 0:
            mean, steps, agree = warm_start(args, envs, xs, curve, began)
            save(mean, args, os.path.join(args.out, "warm-start.pt"), {"generation": 0, "clone_agreement": agree})
        else:
            mean = np.zeros(COLUMN_FEATURES, dtype=np.float32)
        spread = np.full(COLUMN_FEATURES, args.sigma)
        train_seed = args.seed + args.envs    # every restart for training takes fresh seeds

        best = {"score": -np.inf}
        selection_seconds = [0.0]

        def select(generation):
            """Plays the mean on the held-out seeds; keeps it as the checkpoint if it is the best."""
            nonlocal train_seed
            t = time.perf_counter()
            score, _ = held_out(envs, xs, mean, select_seeds)     # (not counted as training steps)
            seconds = time.perf_counter() - began
            curve.heldout.append((generation, steps, round(seconds, 1), round(score, 1)))
            kept = score > best["score"]
            if kept:
                best.update(score=score, generation=generation, weights=mean.copy())
                save(mean, args, checkpoint, {"generation": generation, "heldout": round(score, 1),
                                              "clone_agreement": agree})
            print(f"held-out seeds {args.select_seeds}: the mean of generation {generation} scores {score:.0f}"
                  + (" (kept)" if kept else f" (best {best['score']:.0f}, generation {best['generation']})"),
                  flush=True)
            games.restart(train_seed)
            train_seed += args.envs
            selection_seconds[0] = time.perf_counter() - t
            curve.write()

        games = Games(envs, xs, None)
        select(0)
        generation, generation_seconds = 0, 0.0
        while args.generations is None or generation < args.generations:
            # Stop before a generation that would not leave time for the last evaluation.
            started = time.perf_counter()
            if started + 1.2 * generation_seconds + 1.5 * selection_seconds[0] > deadline:
                break
            generation += 1
            noise = args.extra_noise * max(0.0, (deadline - time.perf_counter()) / (deadline - began))
            candidates = mean + rng.standard_normal((args.population, COLUMN_FEATURES)) * spread
            jobs = collections.deque((c, candidates[c]) for c in range(args.population) for _ in range(args.games_per))
            results = [[] for _ in range(args.population)]
            waiting = len(jobs)
            while waiting:
                for (gen, candidate), score in games.step(jobs, mean, generation):
                    seconds = time.perf_counter() - began
                    if candidate >= 0 and gen == generation:
                        results[candidate].append(score)
                        waiting -= 1
                        curve.game(steps, seconds, "candidate", score)
                    else:
                        curve.game(steps, seconds, "mean", score)
                steps += args.envs
            generation_seconds = time.perf_counter() - started
            fitness = np.array([np.mean(r) for r in results])
            elite = candidates[np.argsort(fitness)[-args.elite:]]
            elite_fitness = float(np.sort(fitness)[-args.elite:].mean())
            mean = elite.mean(axis=0)
            spread = np.sqrt(elite.var(axis=0) + noise ** 2)
            norm = np.linalg.norm(mean)        # only the direction matters for the best column
            mean, spread = mean / norm, spread / norm
            seconds = time.perf_counter() - began
            curve.updates.append((generation, steps, round(seconds, 1), round(float(fitness.mean()), 1),
                                  round(elite_fitness, 1), round(float(spread.mean()), 4)))
            print(f"generation {generation}: {steps} steps, {seconds:.0f} s, {steps / seconds:.0f} steps/s, "
                  f"candidates {fitness.mean():.0f}, elite {elite_fitness:.0f}, "
                  f"the mean's recent games {curve.recent('mean'):.0f}, spread {spread.mean():.3f}", flush=True)
            if generation % args.select_every == 0:
                select(generation)
        if not curve.heldout or curve.heldout[-1][0] != generation:
            select(generation)
    finally:
        envs.close()
    curve.write()
    print("weights of the kept checkpoint:", ", ".join(f"{n} {w:+.3f}" for n, w in zip(FEATURES, best["weights"])))
    print(f"done: {steps} steps in {time.perf_counter() - began:.0f} s; wrote {checkpoint} "
          f"(generation {best['generation']}, held-out {best['score']:.0f})", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
