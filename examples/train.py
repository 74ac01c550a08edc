#!/usr/bin/python3
"""Trains an agent for orbmerge: PPO on N games at once, warm-started from examples/bot.py.

    PYTHONPATH=python /usr/bin/python3 examples/train.py --minutes 30 --envs 8 --out runs/ppo

One file, in the manner of the well-known single-file baselines. It needs Debian's
python3-torch, python3-numpy and python3-matplotlib, and the game's program (build/orbmerge, or
$ORBMERGE); the games are orbmerge_env.VectorEnv's, one process each, started from the seeds
--seed, --seed + 1, ... (1000 up by default: seeds 1 ... 20 are kept for examples/evaluate.py).

The method:
  1. Features. The observation's orb rows are turned into one row of numbers per column the orb
     can be dropped at (the env's 25 columns): how high the pile stands under the held orb
     there and next to it, the level of the orb it would land on and whether that is its twin,
     and so on; plus the held and next levels, the energy bar and how full the jar is.
  2. Policy. One small MLP scores every column from its row and the global numbers (the same
     weights for every column), a second one gives the ability's logit and the state's value.
     The action is column + columns * ability, the environment's Discrete(2 * columns).
  3. Warm start (behaviour cloning). For --bc-steps steps the games are played by bot.py's
     choose_position (imported, not copied; its x mapped to the nearest column, the ability
     whenever the bar is full); the policy is fitted to its choices by cross-entropy and the
     value to the discounted returns of those games.
  4. PPO (clipped objective, GAE) from there until the time or step budget is spent.

It writes to --out: curve.png (the mean score of the games that ended, over environment steps;
the bot's games of the warm start included, marked), log.csv, and checkpoint.pt (torch.save of
{"model": state_dict, "config": ...}; examples/evaluate.py plays it).
"""
import argparse
import csv
import os
import sys
import time

# One thread for the matrix library as well as for torch: the games need the cores.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np  # noqa: E402
import torch  # noqa: E402
import torch.nn as nn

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
COLUMN_FEATURES = 12
GLOBAL_FEATURES = 6 + 2 * (MAX_LEVEL + 1)


def column_xs(columns):
    return np.linspace(-3.0, 3.0, columns).astype(np.float32)


def features(obs, xs):
    """(per-column rows (N, C, COLUMN_FEATURES), global rows (N, GLOBAL_FEATURES)) for a batch of
    observations (the vector env's stacked dict); numpy, float32."""
    orbs = obs["orbs"]                                 # (N, M, 6): level, x, y, vx, vy, radius
    mask = obs["mask"].astype(bool)
    n = orbs.shape[0]
    floor, loss_line = obs["jar"][0, 2], obs["jar"][0, 3]
    height = loss_line - floor
    held = np.asarray(obs["held"]).reshape(n)
    nxt = np.asarray(obs["next"]).reshape(n)
    level, x, y, r = orbs[..., 0], orbs[..., 1], orbs[..., 2], orbs[..., 5]
    held_r = RADII[held]
    # The orbs the held one would meet on the way down at each column (as bot.py reckons it).
    below = (np.abs(x[:, None, :] - xs[None, :, None]) < r[:, None, :] + held_r[:, None, None]) & mask[:, None, :]
    surface = np.where(below, (y + r)[:, None, :], -np.inf)       # (N, C, M)
    top = surface.argmax(axis=2)
    any_below = below.any(axis=2)
    top_y = np.where(any_below, np.take_along_axis(surface, top[..., None], 2)[..., 0], floor)
    top_level = np.where(any_below, np.take_along_axis(np.broadcast_to(level[:, None, :], surface.shape),
                                                       top[..., None], 2)[..., 0], 0)
    fill = (top_y - floor) / height                                 # 0: floor, 1: the loss line
    left = np.concatenate([np.ones((n, 1), np.float32), fill[:, :-1]], axis=1)    # a wall counts as full
    right = np.concatenate([fill[:, 1:], np.ones((n, 1), np.float32)], axis=1)
    hl = held[:, None].astype(np.float32)
    landing = fill + 2 * held_r[:, None] / height                   # where the orb's top would be
    cols = np.stack([
        fill, left, right, landing,
        any_below.astype(np.float32),
        top_level / MAX_LEVEL,
        (any_below & (top_level == hl)).astype(np.float32),           # lands on its twin
        (any_below & (top_level < hl)).astype(np.float32) * (hl - top_level) / MAX_LEVEL,  # buries a smaller
        (any_below & (top_level == nxt[:, None])).astype(np.float32),  # the next orb's twin on top
        below.sum(axis=2) / 8.0,
        np.broadcast_to(xs / 3.0, fill.shape),
        np.broadcast_to(np.abs(xs) / 3.0, fill.shape),
    ], axis=2).astype(np.float32)
    all_top = np.where(mask, (y + r - floor) / height, 0.0)
    eye = np.eye(MAX_LEVEL + 1, dtype=np.float32)
    glob = np.concatenate([
        np.stack([held / MAX_LEVEL, nxt / MAX_LEVEL, obs["charge"][:, 0], all_top.max(axis=1),
                  np.asarray(obs["count"]).reshape(n) / 32.0, obs["dropper"][:, 0] / 3.0], axis=1),
        eye[held], eye[nxt]], axis=1).astype(np.float32)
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


class Agent(nn.Module):
    def __init__(self, columns, hidden=64):
        super().__init__()
        self.columns = columns
        self.glob = nn.Sequential(nn.Linear(GLOBAL_FEATURES, hidden), nn.Tanh())
        self.column = nn.Sequential(nn.Linear(COLUMN_FEATURES + hidden, hidden), nn.Tanh(),
                                    nn.Linear(hidden, hidden), nn.Tanh())
        self.column_logit = nn.Linear(hidden, 1)
        self.ability = nn.Sequential(nn.Linear(2 * hidden, hidden), nn.Tanh(), nn.Linear(hidden, 1))
        self.value = nn.Sequential(nn.Linear(2 * hidden, hidden), nn.Tanh(), nn.Linear(hidden, 1))

    def forward(self, cols, glob):
        """(logits over the 2 * columns actions, value) for feature batches."""
        g = self.glob(glob)                                             # (B, H)
        h = self.column(torch.cat([cols, g[:, None, :].expand(-1, cols.shape[1], -1)], dim=2))
        column_logits = self.column_logit(h)[..., 0]                    # (B, C)
        pooled = torch.cat([g, h.max(dim=1).values], dim=1)
        ability = self.ability(pooled)                                  # (B, 1): use it or not
        logits = torch.cat([column_logits, column_logits + ability], dim=1)
        return logits, self.value(pooled)[:, 0]


def tensors(obs, xs):
    cols, glob = features(obs, xs)
    return torch.from_numpy(cols), torch.from_numpy(glob)


def make_envs(args):
    return orbmerge_env.VectorEnv(args.envs, seed=args.seed, program=args.program, actions="discrete",
                                  columns=args.columns, max_steps=args.max_steps)


class Curve:
    """The scores of the games that ended, by environment step, for log.csv and curve.png."""

    def __init__(self, out):
        self.out = out
        self.rows = []          # (steps, seconds, phase, score)
        self.updates = []       # (steps, seconds, policy loss, value loss, entropy)

    def add(self, steps, seconds, phase, infos):
        if "_episode" in infos:
            for i in np.flatnonzero(infos["_episode"]):
                self.rows.append((steps, round(seconds, 1), phase, float(infos["episode"]["r"][i])))

    def recent(self, k=20):
        return float(np.mean([r[3] for r in self.rows[-k:]])) if self.rows else float("nan")

    def write(self):
        with open(os.path.join(self.out, "log.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["env_steps", "seconds", "phase", "score"])
            w.writerows(self.rows)
        with open(os.path.join(self.out, "updates.csv"), "w", newline="") as f:
            w = csv.writer(f)
            w.writerow(["env_steps", "seconds", "policy_loss", "value_loss", "entropy"])
            w.writerows(self.updates)
        if not self.rows:
            return
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
        steps = np.array([r[0] for r in self.rows])
        scores = np.array([r[3] for r in self.rows])
        phases = np.array([r[2] for r in self.rows])
        fig, ax = plt.subplots(figsize=(6.4, 3.6), dpi=80)
        for phase, colour, label in (("bot", "tab:gray", "games of the warm start (bot.py plays)"),
                                     ("ppo", "tab:blue", "the agent's games (PPO, sampling)")):
            sel = phases == phase
            if sel.any():
                ax.scatter(steps[sel], scores[sel], s=4, color=colour, alpha=0.35, label=label)
        window = 40
        if len(scores) >= window:
            smooth = np.convolve(scores, np.ones(window) / window, mode="valid")
            ax.plot(steps[window - 1:], smooth, color="black", lw=1.5, label=f"mean of the last {window}")
        ax.set_xlabel("environment steps (drops)")
        ax.set_ylabel("score of a game")
        ax.legend(loc="upper left", fontsize=8)
        ax.grid(alpha=0.3)
        fig.tight_layout()
        fig.savefig(os.path.join(self.out, "curve.png"))
        plt.close(fig)


def save(agent, args, path):
    torch.save({"model": agent.state_dict(), "config": {"columns": args.columns, "hidden": args.hidden,
                                                         "seed": args.seed, "envs": args.envs}}, path)


def load(path):
    """(agent, config) from a checkpoint train.py wrote."""
    checkpoint = torch.load(path, map_location="cpu")
    config = checkpoint["config"]
    agent = Agent(config["columns"], config["hidden"])
    agent.load_state_dict(checkpoint["model"])
    agent.eval()
    return agent, config


def warm_start(args, envs, agent, xs, curve, began):
    """Plays --bc-steps steps with the bot, then fits the policy to its actions and the value to
    the returns of its games. Returns (observation, env steps done)."""
    obs, _ = envs.reset()
    cols, globs, actions, rewards, ends, valid = [], [], [], [], [], []
    ended = np.zeros(args.envs, dtype=bool)
    steps = 0
    while steps < args.bc_steps:
        a = bot_actions(obs, xs)
        c, g = features(obs, xs)
        cols.append(c), globs.append(g), actions.append(a), valid.append(~ended)
        obs, r, term, trunc, infos = envs.step(a)
        rewards.append(r * args.reward_scale)
        ended = term | trunc
        ends.append(ended)
        steps += args.envs
        curve.add(steps, time.perf_counter() - began, "bot", infos)
    # Discounted returns of the bot's games (a game cut off by the end of the warm start is
    # counted as if it ended there, which only lowers the last few values).
    returns = np.zeros((len(rewards), args.envs), dtype=np.float32)
    running = np.zeros(args.envs, dtype=np.float32)
    for t in reversed(range(len(rewards))):
        running = rewards[t] + args.gamma * running * (1.0 - ends[t])
        returns[t] = running
    mask = np.concatenate(valid)
    cols = torch.from_numpy(np.concatenate(cols)[mask])
    globs = torch.from_numpy(np.concatenate(globs)[mask])
    actions = torch.from_numpy(np.concatenate(actions)[mask])
    returns = torch.from_numpy(returns.reshape(-1)[mask])
    n = len(actions)
    bc_optimizer = torch.optim.Adam(agent.parameters(), lr=args.bc_lr)
    for epoch in range(args.bc_epochs):
        order = torch.randperm(n)
        total = correct = 0.0
        for start in range(0, n, args.minibatch):
            idx = order[start:start + args.minibatch]
            logits, value = agent(cols[idx], globs[idx])
            # The value's error is weighted down: early on it is large and would drown the policy's.
            loss = nn.functional.cross_entropy(logits, actions[idx]) + 0.05 * ((value - returns[idx]) ** 2).mean()
            bc_optimizer.zero_grad()
            loss.backward()
            bc_optimizer.step()
            total += loss.item() * len(idx)
            correct += (logits.argmax(1) == actions[idx]).sum().item()
        if epoch % 10 == 0 or epoch == args.bc_epochs - 1:
            print(f"warm start epoch {epoch}: loss {total / n:.3f}, the bot's action {correct / n:.1%}", flush=True)
    obs, _ = envs.reset()  # the agent starts on fresh games
    return obs, steps


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--minutes", type=float, default=30.0, help="wall-clock budget, games included (default 30)")
    p.add_argument("--total-steps", type=int, default=None, help="environment-step budget (default: none)")
    p.add_argument("--updates", type=int, default=None, help="stop after this many PPO updates (default: none)")
    p.add_argument("--envs", type=int, default=8, help="games played at once (default 8)")
    p.add_argument("--seed", type=int, default=1000, help="the first game's seed; game i starts at seed + i")
    p.add_argument("--out", default="runs/train", help="folder for checkpoint.pt, curve.png, log.csv")
    p.add_argument("--program", default=None, help="the game's program (default: $ORBMERGE or build/orbmerge)")
    p.add_argument("--threads", type=int, default=1, help="torch's threads (the games need the cores)")
    p.add_argument("--columns", type=int, default=25)
    p.add_argument("--hidden", type=int, default=64)
    p.add_argument("--max-steps", type=int, default=1000, help="a game is cut off after this many drops")
    p.add_argument("--bc-steps", type=int, default=30_000, help="warm-start steps played by bot.py (0: none)")
    p.add_argument("--bc-epochs", type=int, default=80)
    p.add_argument("--bc-lr", type=float, default=1e-3)
    p.add_argument("--rollout", type=int, default=64, help="steps per game between updates")
    p.add_argument("--epochs", type=int, default=4)
    p.add_argument("--minibatch", type=int, default=256)
    p.add_argument("--lr", type=float, default=3e-4)
    p.add_argument("--gamma", type=float, default=0.99)
    p.add_argument("--lam", type=float, default=0.95)
    p.add_argument("--clip", type=float, default=0.1)
    p.add_argument("--entropy", type=float, default=0.001)
    p.add_argument("--value-coef", type=float, default=0.5)
    p.add_argument("--max-grad-norm", type=float, default=0.5)
    p.add_argument("--reward-scale", type=float, default=0.02, help="rewards (points) are multiplied by this")
    args = p.parse_args(argv)

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    np.random.seed(args.seed)
    os.makedirs(args.out, exist_ok=True)
    xs = column_xs(args.columns)
    agent = Agent(args.columns, args.hidden)
    optimizer = torch.optim.Adam(agent.parameters(), lr=args.lr, eps=1e-5)
    curve = Curve(args.out)
    began = time.perf_counter()
    deadline = began + 60.0 * args.minutes
    checkpoint = os.path.join(args.out, "checkpoint.pt")
    envs = make_envs(args)
    try:
        steps = 0
        if args.bc_steps > 0:
            obs, steps = warm_start(args, envs, agent, xs, curve, began)
            print(f"warm start done: {steps} steps, {time.perf_counter() - began:.0f} s, "
                  f"the bot's games {curve.recent(10**9):.0f} on average", flush=True)
        else:
            obs, _ = envs.reset()
        n, T = args.envs, args.rollout
        ended = np.zeros(n, dtype=bool)     # game i ended in the last step: its next step is a reset
        update = 0
        while time.perf_counter() < deadline and (args.total_steps is None or steps < args.total_steps) \
                and (args.updates is None or update < args.updates):
            cols = torch.zeros((T, n, args.columns, COLUMN_FEATURES))
            globs = torch.zeros((T, n, GLOBAL_FEATURES))
            actions = torch.zeros((T, n), dtype=torch.long)
            logprobs = torch.zeros((T, n))
            values = torch.zeros((T + 1, n))
            rewards = torch.zeros((T, n))
            terminated = torch.zeros((T, n))
            done = torch.zeros((T, n))
            valid = torch.zeros((T, n), dtype=torch.bool)
            for t in range(T):
                cols[t], globs[t] = tensors(obs, xs)
                with torch.no_grad():
                    logits, values[t] = agent(cols[t], globs[t])
                dist = torch.distributions.Categorical(logits=logits)
                a = dist.sample()
                actions[t], logprobs[t] = a, dist.log_prob(a)
                # A step right after a game ended only starts the next game (its action is
                # ignored): it is no decision and is left out of the loss.
                valid[t] = torch.from_numpy(~ended)
                obs, r, term, trunc, infos = envs.step(a.numpy())
                steps += n
                rewards[t] = torch.from_numpy(r * args.reward_scale).float()
                terminated[t] = torch.from_numpy(term).float()
                ended = term | trunc
                done[t] = torch.from_numpy(ended).float()
                curve.add(steps, time.perf_counter() - began, "ppo", infos)
            with torch.no_grad():
                values[T] = agent(*tensors(obs, xs))[1]
            # GAE. The observation after a game's last step is its final one (the reset comes a
            # step later), so a cut-off game is bootstrapped from its value and a lost one not.
            advantages = torch.zeros((T, n))
            last = torch.zeros(n)
            for t in reversed(range(T)):
                delta = rewards[t] + args.gamma * values[t + 1] * (1 - terminated[t]) - values[t]
                last = delta + args.gamma * args.lam * (1 - done[t]) * last
                advantages[t] = last
            returns = advantages + values[:T]
            m = valid.reshape(-1)
            b_cols, b_globs = cols.reshape(T * n, args.columns, -1)[m], globs.reshape(T * n, -1)[m]
            b_actions, b_logprobs = actions.reshape(-1)[m], logprobs.reshape(-1)[m]
            b_adv, b_returns = advantages.reshape(-1)[m], returns.reshape(-1)[m]
            size = len(b_actions)
            stats = []
            for _ in range(args.epochs):
                order = torch.randperm(size)
                for start in range(0, size, args.minibatch):
                    idx = order[start:start + args.minibatch]
                    logits, value = agent(b_cols[idx], b_globs[idx])
                    dist = torch.distributions.Categorical(logits=logits)
                    ratio = (dist.log_prob(b_actions[idx]) - b_logprobs[idx]).exp()
                    adv = b_adv[idx]
                    adv = (adv - adv.mean()) / (adv.std() + 1e-8)
                    policy_loss = -torch.min(ratio * adv, ratio.clamp(1 - args.clip, 1 + args.clip) * adv).mean()
                    value_loss = 0.5 * ((value - b_returns[idx]) ** 2).mean()
                    entropy = dist.entropy().mean()
                    loss = policy_loss + args.value_coef * value_loss - args.entropy * entropy
                    optimizer.zero_grad()
                    loss.backward()
                    nn.utils.clip_grad_norm_(agent.parameters(), args.max_grad_norm)
                    optimizer.step()
                    stats.append((policy_loss.item(), value_loss.item(), entropy.item()))
            update += 1
            pl, vl, ent = np.mean(stats, axis=0)
            seconds = time.perf_counter() - began
            curve.updates.append((steps, round(seconds, 1), pl, vl, ent))
            print(f"update {update}: {steps} steps, {seconds:.0f} s, {steps / seconds:.0f} steps/s, "
                  f"recent games {curve.recent():.0f}, policy {pl:.4f}, value {vl:.4f}, entropy {ent:.3f}",
                  flush=True)
            if update % 10 == 0:
                save(agent, args, checkpoint)
                curve.write()
    finally:
        envs.close()
    save(agent, args, checkpoint)
    curve.write()
    print(f"done: {steps} steps in {time.perf_counter() - began:.0f} s; wrote {checkpoint}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
