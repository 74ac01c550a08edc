#!/usr/bin/python3
"""How fast lock-step games play: one game alone, then sixteen side by side, each driven by the
Gym-shaped wrapper (examples/gym_env.py) with a random player. Prints, for each, environment
steps (orbs played) per second, physics steps per second and game seconds per real second.

    /usr/bin/python3 bench/bench_lockstep.py [build/orbmerge] [--seconds 10]
    taskset -c 4,5 /usr/bin/python3 bench/bench_lockstep.py      # on two cores
"""
import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import gym_vector  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=os.path.join(HERE, "..", "build", "orbmerge"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--envs", type=int, nargs="*", default=[1, 16])
    args = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    print(f"lock-step games on {cores} core(s), {args.seconds:g} s each", flush=True)
    for n in args.envs:
        r = gym_vector.run(n, args.seconds, os.path.abspath(args.program))
        print(gym_vector.report(r) + f"; {r['steps_per_second'] / min(n, cores):.0f} steps/s per busy core",
              flush=True)


if __name__ == "__main__":
    main()
