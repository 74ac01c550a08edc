#!/usr/bin/python3
"""Many orbmerge environments side by side, one process each, and how fast they play.

    /usr/bin/python3 examples/gym_vector.py --envs 8 --seconds 10

Each process runs its own headless lock-step game (gym_env.OrbmergeEnv) with a random player,
starting a new game after each loss, and the total is printed: environment steps (orbs played)
per second, and the game's physics steps per second and game seconds per real second, read
from each game's recording of its run.
"""
import argparse
import json
import multiprocessing
import os
import random
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gym_env import DEFAULT_PROGRAM, REACH, OrbmergeEnv  # noqa: E402

PHYSICS_STEP = 0.02  # seconds of game time per physics step


def play(index, seconds, program, start):
    """One environment for `seconds` after `start` (a shared moment, so all play at once)."""
    rng = random.Random(index)
    with tempfile.TemporaryDirectory() as folder:
        record = os.path.join(folder, "run.jsonl")
        env = OrbmergeEnv(program=program, max_steps=None, record=record)
        try:
            env.reset(seed=index + 1)
            while time.monotonic() < start:
                time.sleep(0.001)
            steps, games = 0, 0
            began = time.monotonic()
            while time.monotonic() - began < seconds:
                _, _, terminated, _, _ = env.step(rng.uniform(-REACH, REACH))
                steps += 1
                if terminated:
                    games += 1
                    env.reset()
            elapsed = time.monotonic() - began
        finally:
            env.close()  # the game ends the orderly way and completes its recording
        with open(record) as f:
            physics = json.loads(f.read().splitlines()[-1])["Steps"]
    return {"steps": steps, "games": games, "elapsed": elapsed, "physics": physics}


def run(envs, seconds, program=DEFAULT_PROGRAM):
    """Plays `envs` environments at once for about `seconds`; returns the totals."""
    start = time.monotonic() + 2.0  # time for every game to start
    with multiprocessing.get_context("spawn").Pool(envs) as pool:
        results = pool.starmap(play, [(i, seconds, program, start) for i in range(envs)])
    elapsed = max(r["elapsed"] for r in results)
    steps = sum(r["steps"] for r in results)
    physics = sum(r["physics"] for r in results)
    return {
        "envs": envs,
        "steps_per_second": steps / elapsed,
        "physics_per_second": physics / elapsed,
        "game_seconds_per_second": physics * PHYSICS_STEP / elapsed,
        "games": sum(r["games"] for r in results),
        "steps": steps,
    }


def report(r):
    return (f"{r['envs']} environments: {r['steps_per_second']:.0f} steps/s "
            f"({r['steps_per_second'] / r['envs']:.0f} per environment), "
            f"{r['physics_per_second']:.0f} physics steps/s, "
            f"{r['game_seconds_per_second']:.0f} game seconds per second, {r['games']} games lost")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--envs", type=int, default=8, help="environments side by side (default 8)")
    parser.add_argument("--seconds", type=float, default=10, help="how long they play (default 10)")
    parser.add_argument("--program", default=DEFAULT_PROGRAM, help="the orbmerge program")
    args = parser.parse_args()
    print(report(run(args.envs, args.seconds, args.program)), flush=True)


if __name__ == "__main__":
    main()
