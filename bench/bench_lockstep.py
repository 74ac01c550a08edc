#!/usr/bin/python3
"""How fast orbmerge_env plays: N lock-step games stepped as one (orbmerge_env.VectorEnv, one
process each, their connections read together by this process) by a random player, settled
steps; with --async-batch M, also through the asynchronous interface (send/recv in batches of M:
each game is sent its next action as soon as its answer is among the first M whole, game i
playing the same column of actions as in the step run, so the same decisions).

For each N it prints environment steps per second (and per busy core: the games and this client
on at most as many cores as there are), the physics steps, and the share of the uncontended
Box2D-only rate: the environment steps per second one core would give doing nothing but Box2D's
own world steps for the same decisions. That rate is measured, not taken from the run itself:
each game's decisions are played again with the game alone (this client and that one game on
the cores given), and the games' logged time inside Box2D's step in those runs is the physics
cost of the decisions. (The run's own Box2D time is printed too; with more games than cores it
includes the time a game waited for a core inside the step, so it reads high.) Then where the
cores' time went, in ms per environment step: Box2D's own step (uncontended), the rest of the
games' processor time, this client's, what was left idle and what other processes took (by the
kernel's accounting of the processors given, when the run has all of them busy; on a shared
machine a run with much of the last is not a fair one); and the memory (RSS) of each game and
of this client.

    /usr/bin/python3 bench/bench_lockstep.py [build/orbmerge] [--steps 400] [--envs 1 4 8]
    taskset -c 4,5 /usr/bin/python3 bench/bench_lockstep.py      # on two cores
    taskset -c 4,5 /usr/bin/python3 bench/bench_lockstep.py --envs 4 8 --async-batch 2 4
"""
import argparse
import os
import re
import resource
import sys
import tempfile
import time

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "python"))
import orbmerge_env  # noqa: E402

TOTALS = re.compile(r"Physics: (\d+) steps in ([0-9.]+) s, ([0-9.]+) s of them inside Box2D's step")
TICK = os.sysconf("SC_CLK_TCK")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))


def cpu_seconds(pid):
    """A process's processor time so far, all its threads, user and system."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def cores_time(cores):
    """(idle, busy) seconds of the given processors so far, by the kernel's accounting."""
    idle = busy = 0
    with open("/proc/stat") as f:
        for line in f:
            name, *values = line.split()
            if name.startswith("cpu") and name[3:].isdigit() and int(name[3:]) in cores:
                ticks = [int(v) for v in values[:8]]
                idle += ticks[3] + ticks[4]
                busy += sum(ticks) - ticks[3] - ticks[4]
    return idle / TICK, busy / TICK


def play_async(envs, actions, m):
    """Game i plays its column of `actions` through send/recv in batches of m (every game
    waiting for its first action): each game is sent its next action as soon as recv returns
    it, until every column is played and every answer taken (the last few in a smaller batch)."""
    steps, n = actions.shape
    sent = np.ones(n, dtype=np.int64)
    envs.send(actions[0], np.arange(n))
    playing = n
    while playing:
        envs.batch_size = min(m, playing)  # the tail: fewer games left playing than a batch
        ids = envs.recv()[4]["env_id"]
        playing -= len(ids)
        ids = ids[sent[ids] < steps]
        if len(ids):
            envs.send(actions[sent[ids], ids], ids)
            sent[ids] += 1
            playing += len(ids)
    envs.batch_size = m


def started_async(envs, m):
    """async_reset, and every game's first position taken."""
    envs.async_reset()
    taken = 0
    while taken < envs.num_envs:
        envs.batch_size = min(m, envs.num_envs - taken)
        taken += len(envs.recv()[4]["env_id"])
    envs.batch_size = m


def run(program, seed, actions, settle=True, batch=None):
    """Plays `actions` (steps x n) on n games with the seeds seed, seed + 1, ... (with `batch`,
    through send/recv in batches of that many, game i playing column i); the figures."""
    n = actions.shape[1]
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "game{index}.log")
        envs = orbmerge_env.VectorEnv(n, seed=seed, program=program, settle=settle, max_steps=None, log=log,
                                      batch_size=batch)
        try:
            if batch:
                started_async(envs, batch)
            else:
                envs.reset()
            game_cpu0 = [cpu_seconds(pid) for pid in envs.pids]
            cores = os.sched_getaffinity(0)
            cpu0, cores0, began = os.times(), cores_time(cores), time.perf_counter()
            if batch:
                play_async(envs, actions, batch)
            else:
                for a in actions:
                    envs.step(a)
            elapsed = time.perf_counter() - began
            cpu1, cores1 = os.times(), cores_time(cores)
            game_cpu = sum(cpu_seconds(pid) for pid in envs.pids) - sum(game_cpu0)
            game_rss = [rss_kib(pid) for pid in envs.pids]
        finally:
            envs.close()
        physics = box2d = 0
        for i in range(n):
            with open(log.format(index=i)) as f:
                found = TOTALS.findall(f.read())
            if found:
                physics += int(found[-1][0])
                box2d += float(found[-1][2])
    return {"n": n, "steps": actions.size, "elapsed": elapsed, "game_cpu": game_cpu,
            "client_cpu": (cpu1.user - cpu0.user) + (cpu1.system - cpu0.system),
            "physics": physics, "box2d": box2d, "game_rss": game_rss,
            "cores_idle": cores1[0] - cores0[0], "cores_busy": cores1[1] - cores0[1]}


def uncontended_box2d(program, seed, actions, settle=True):
    """Box2D's seconds for the games' decisions with each game alone, and the physics steps
    taken: game i's seed and its column of actions, one game at a time (its resets fall as in
    the run: the game and its decisions are the same)."""
    runs = [run(program, seed + i, actions[:, i:i + 1], settle) for i in range(actions.shape[1])]
    return sum(r["box2d"] for r in runs), sum(r["physics"] for r in runs)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=None)
    parser.add_argument("--steps", type=int, default=400, help="batched steps per run (default 400)")
    parser.add_argument("--envs", type=int, nargs="*", default=[1, 4, 8])
    parser.add_argument("--unsettled", action="store_true", help="steps end at the next decision point")
    parser.add_argument("--async-batch", type=int, nargs="*", default=[], metavar="M",
                        help="also play each N through send/recv in batches of M (where M <= N)")
    args = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    print(f"orbmerge_env on {cores} core(s), {'unsettled' if args.unsettled else 'settled'} steps", flush=True)
    if cores < 2:
        print("(one core: the games alone share it with this client, so the Box2D-only rate reads low)")
    for n in args.envs:
        sample = orbmerge_env.VectorEnv(n, program=args.program, max_steps=None).action_space
        sample.seed(1)
        actions = np.stack([sample.sample() for _ in range(args.steps)])
        alone, alone_physics = uncontended_box2d(args.program, 1, actions, settle=not args.unsettled)
        for batch in [None] + [m for m in args.async_batch if 1 <= m <= n]:
            r = run(args.program, 1, actions, settle=not args.unsettled, batch=batch)
            if alone_physics != r["physics"]:  # the games alone did not play what they played together
                print(f"(the games alone took {alone_physics} physics steps against {r['physics']}: "
                      "the uncontended rate below is not of the same decisions)")
            report(n, f"{n} games" + (f", send/recv in batches of {batch}" if batch else ""), r, alone, cores)


def report(n, name, r, alone, cores):
    """One line of figures for a run of n games."""
    busy = min(n + 1, cores)  # the games and the client
    rate = r["steps"] / r["elapsed"]
    per_core = rate / busy
    limit = r["steps"] / alone if alone else float("nan")  # one core doing only Box2D's steps
    ms = 1e3 / r["steps"]
    ours = r["game_cpu"] + r["client_cpu"]
    others = max(0.0, r["cores_busy"] - ours) if busy == cores else float("nan")
    print(f"{name}: {rate:.0f} env steps/s ({per_core:.0f} per busy core), "
          f"{r['physics'] / r['elapsed']:.0f} physics steps/s ({r['physics'] / r['steps']:.0f} per env step); "
          f"uncontended Box2D-only rate {limit:.0f} env steps/s per core, so {per_core / limit:.2f} of it "
          f"(by the run's own Box2D time, {r['box2d'] * ms:.2f} ms a step: {per_core * r['box2d'] / r['steps']:.2f}); "
          f"busy cores' time per env step: Box2D {alone * ms:.2f} ms, "
          f"rest of the games {(r['game_cpu'] - alone) * ms:.2f} ms, client {r['client_cpu'] * ms:.2f} ms, "
          f"idle {r['cores_idle'] * ms:.2f} ms, other processes {others * ms:.2f} ms; "
          f"RSS per game {sum(r['game_rss']) / n / 1024:.1f} MiB, "
          f"client {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024:.1f} MiB",
          flush=True)


if __name__ == "__main__":
    main()
