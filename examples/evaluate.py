#!/usr/bin/python3
"""Plays orbmerge on fixed seeds and prints each game's score and the mean.

    PYTHONPATH=python /usr/bin/python3 examples/evaluate.py --checkpoint runs/train/checkpoint.pt
    PYTHONPATH=python /usr/bin/python3 examples/evaluate.py --bot --random --seeds 1-20

Policies: a checkpoint of examples/train.py (greedy: the most likely action, so a checkpoint
plays the same games every time), examples/bot.py's heuristic (its choose_position, imported,
on the game's own update; the drop lands exactly at its x, and the ability whenever the bar is
full) and a uniformly random policy (seeded by the game's seed). Every game is
orbmerge_env.OrbmergeEnv's, settled steps, reset in place with the seed: seed S is the game a
fresh launch with --seed S plays. Seeds 1 ... 20 (the default) are never used in training.
"""
import argparse
import os
import sys

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
import bot  # noqa: E402
import orbmerge_env  # noqa: E402


def parse_seeds(text):
    """"1-20" or "1,5,9" or "3" -> a list of seeds."""
    seeds = []
    for part in text.split(","):
        if "-" in part:
            first, last = part.split("-")
            seeds.extend(range(int(first), int(last) + 1))
        else:
            seeds.append(int(part))
    return seeds


def play(env, seed, choose):
    """The score of the game `seed` played by choose(observation, info) -> action."""
    obs, info = env.reset(seed=seed)
    while True:
        obs, _, terminated, truncated, info = env.step(choose(obs, info))
        if terminated or truncated:
            return info["score"], info["steps"], truncated


def agent_policy(path, threads=1):
    """(choose, columns) for a train.py checkpoint, playing greedily."""
    import torch
    import train
    torch.set_num_threads(threads)
    agent, config = train.load(path)
    xs = train.column_xs(config["columns"])

    def choose(obs, info):
        batch = {k: np.asarray(v)[None] for k, v in obs.items()}
        with torch.no_grad():
            logits, _ = agent(*train.tensors(batch, xs))
        return int(logits.argmax(1)[0])
    return choose, config["columns"]


def bot_choose(obs, info):
    """examples/bot.py's decision on the game's last update, as a continuous action [x, ability]."""
    update = info["events"][-1]
    orbs = [o for o in update["Orbs"] if o["State"] == bot.ACTIVE]
    x = bot.choose_position(orbs, update["Player"]["Orb"], update["Player"]["Location"])
    return np.array([x, 1.0 if update["Charge"] >= 1.0 else 0.0], dtype=np.float32)


def evaluate(name, seeds, choose, program, max_steps, **options):
    scores = []
    with orbmerge_env.OrbmergeEnv(program, max_steps=max_steps, **options) as env:
        for seed in seeds:
            score, steps, truncated = play(env, seed, choose(seed) if name == "random" else choose)
            scores.append(score)
            print(f"{name:>8}  seed {seed:>4}: {score:>6} points in {steps:>4} drops"
                  + (" (cut off)" if truncated else ""), flush=True)
    return scores


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--checkpoint", action="append", default=[], help="a train.py checkpoint (repeatable)")
    p.add_argument("--bot", action="store_true", help="also play examples/bot.py's heuristic")
    p.add_argument("--random", action="store_true", help="also play a uniformly random policy")
    p.add_argument("--seeds", default="1-20", help="e.g. 1-20 (default) or 1,4,7")
    p.add_argument("--max-steps", type=int, default=2000, help="a game is cut off after this many drops")
    p.add_argument("--program", default=None, help="the game's program (default: $ORBMERGE or build/orbmerge)")
    args = p.parse_args(argv)
    if not (args.checkpoint or args.bot or args.random):
        p.error("nothing to play: give --checkpoint, --bot or --random")
    seeds = parse_seeds(args.seeds)
    results = {}
    if args.random:
        def random_choose(seed):
            rng = np.random.default_rng(seed)
            return lambda obs, info: int(rng.integers(2 * 25))
        results["random"] = evaluate("random", seeds, random_choose, args.program, args.max_steps, columns=25)
    if args.bot:
        results["bot"] = evaluate("bot", seeds, bot_choose, args.program, args.max_steps, actions="continuous")
    for i, path in enumerate(args.checkpoint):
        choose, columns = agent_policy(path)
        name = "agent" if len(args.checkpoint) == 1 else f"agent{i + 1}"
        results[name] = evaluate(name, seeds, choose, args.program, args.max_steps, columns=columns)
    print(f"\nmean score over seeds {args.seeds} ({len(seeds)} games):")
    for name, scores in results.items():
        print(f"{name:>8}: {np.mean(scores):8.1f}  (min {min(scores)}, max {max(scores)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
