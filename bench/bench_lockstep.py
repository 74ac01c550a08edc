#!/usr/bin/python3
"""How fast orbmerge_env plays: N lock-step games stepped as one (orbmerge_env.VectorEnv, one
process each, one asyncio loop in this process) by a random player, settled steps. Prints, for
each N, environment steps per second (per busy core), the games' physics steps per second, the
share of the games' run spent inside Box2D's own step (the Box2D-only cost of the same
decisions: steps / seconds inside Box2D is the physics limit), and the memory (RSS) of each game
and of this client.

    /usr/bin/python3 bench/bench_lockstep.py [build/orbmerge] [--steps 400] [--envs 1 2 8]
    taskset -c 4,5 /usr/bin/python3 bench/bench_lockstep.py      # on two cores
"""
import argparse
import os
import re
import resource
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python"))
import orbmerge_env  # noqa: E402

TOTALS = re.compile(r"Physics: (\d+) steps in ([0-9.]+) s, ([0-9.]+) s of them inside Box2D's step")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def run(program, n, steps, settle=True):
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "game{index}.log")
        envs = orbmerge_env.VectorEnv(n, seed=1, program=program, settle=settle, max_steps=None, log=log)
        try:
            envs.action_space.seed(1)
            envs.reset()
            cpu0, began = os.times(), time.perf_counter()
            for _ in range(steps):
                envs.step(envs.action_space.sample())
            elapsed = time.perf_counter() - began
            cpu1 = os.times()
            game_rss = [rss_kib(pid) for pid in envs.pids]
        finally:
            envs.close()
        client_cpu = (cpu1.user - cpu0.user) + (cpu1.system - cpu0.system)
        physics = box2d = game_wall = 0
        for i in range(n):
            with open(log.format(index=i)) as f:
                found = TOTALS.findall(f.read())
            if found:
                physics += int(found[-1][0])
                game_wall += float(found[-1][1])
                box2d += float(found[-1][2])
    return {"n": n, "steps": n * steps, "elapsed": elapsed, "client_cpu": client_cpu, "physics": physics,
            "box2d": box2d, "game_wall": game_wall, "game_rss": game_rss,
            "client_rss": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=None)
    parser.add_argument("--steps", type=int, default=400, help="batched steps per run (default 400)")
    parser.add_argument("--envs", type=int, nargs="*", default=[1, 2, 8])
    parser.add_argument("--unsettled", action="store_true", help="steps end at the next decision point")
    args = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    print(f"orbmerge_env on {cores} core(s), {'unsettled' if args.unsettled else 'settled'} steps", flush=True)
    for n in args.envs:
        r = run(args.program, n, args.steps, settle=not args.unsettled)
        busy = min(n + 1, cores)  # the games and the client
        per_core = r["steps"] / r["elapsed"] / busy
        box2d_limit = r["steps"] / r["box2d"] if r["box2d"] else float("nan")  # one core doing only Box2D
        print(f"{n} games: {r['steps'] / r['elapsed']:.0f} env steps/s ({per_core:.0f} per busy core), "
              f"{r['physics'] / r['elapsed']:.0f} physics steps/s ({r['physics'] / r['steps']:.0f} per env step); "
              f"Box2D's own step {r['box2d']:.2f} s of {r['game_wall']:.2f} s of the games' run "
              f"(Box2D-only: {box2d_limit:.0f} env steps/s per core, so {per_core / box2d_limit:.2f} of it); "
              f"client CPU {r['client_cpu'] / r['steps'] * 1e3:.2f} ms per env step; "
              f"RSS per game {sum(r['game_rss']) / n / 1024:.1f} MiB, client {r['client_rss'] / 1024:.1f} MiB",
              flush=True)


if __name__ == "__main__":
    main()
