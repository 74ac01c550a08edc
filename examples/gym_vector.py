#!/usr/bin/python3
"""N orbmerge games stepped as one (orbmerge_env.VectorEnv) by a random player.

    PYTHONPATH=python /usr/bin/python3 examples/gym_vector.py --envs 8 --steps 200

Prints each finished episode's return, length and time, and the steps per second.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
import orbmerge_env  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--envs", type=int, default=8)
    parser.add_argument("--steps", type=int, default=200, help="batched steps (default 200)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--program", default=None)
    args = parser.parse_args()
    with orbmerge_env.VectorEnv(args.envs, seed=args.seed, program=args.program) as envs:
        envs.action_space.seed(args.seed)
        envs.reset()
        began = time.perf_counter()
        for _ in range(args.steps):
            _, _, _, _, infos = envs.step(envs.action_space.sample())
            if "episode" in infos:
                for i in infos["_episode"].nonzero()[0]:
                    e = infos["episode"]
                    print(f"game {i}: return {e['r'][i]:.0f}, {e['l'][i]} steps, {e['t'][i]:.2f} s", flush=True)
        elapsed = time.perf_counter() - began
    print(f"{args.envs} games: {args.envs * args.steps / elapsed:.0f} environment steps per second")


if __name__ == "__main__":
    main()
