#!/usr/bin/python3
"""How long a seeded restart in place takes in a headless lock-step game: the wall time from
sending {"OpCode":4,"Arguments":[S]} to the update that ends its batch (the new game at its first
decision point), over many restarts each after a few orbs, against relaunching the program with
--seed S (what a client without seeded restarts has to do).

    /usr/bin/python3 bench/bench_restart.py [build/orbmerge] [--restarts 200]
"""
import argparse
import asyncio
import json
import os
import re
import statistics
import subprocess
import tempfile
import time

import websockets

HERE = os.path.dirname(os.path.abspath(__file__))


def launch(program, folder, seed):
    proc = subprocess.Popen([program, "--headless", "--fast", "--lockstep", "--scene", "Main", "--port", "0",
                             "--seed", str(seed), "--data-dir", folder],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    port = int(re.search(rb":(\d+)$", proc.stdout.readline().strip()).group(1))
    return proc, f"ws://127.0.0.1:{port}"


async def batch(ws):
    while json.loads(await ws.recv())["OpCode"] != 4:
        pass


async def restarts(url, count):
    times = []
    async with websockets.connect(url, max_size=None) as ws:
        await batch(ws)
        for i in range(count):
            for x in (-1.5, 0.5, 2):
                await ws.send(json.dumps({"OpCode": 1, "Arguments": [x, 1], "Children": [{"OpCode": 2}]}))
                await batch(ws)
            start = time.perf_counter()
            await ws.send(json.dumps({"OpCode": 4, "Arguments": [str(i)]}))
            await batch(ws)
            times.append(time.perf_counter() - start)
    return times


async def relaunches(program, folder, count):
    times = []
    for i in range(count):
        start = time.perf_counter()
        proc, url = launch(program, folder, i)
        async with websockets.connect(url, max_size=None) as ws:
            await batch(ws)
        times.append(time.perf_counter() - start)
        proc.terminate()
        proc.wait()
    return times


def line(name, times):
    ms = sorted(t * 1000 for t in times)
    return (f"{name}: median {statistics.median(ms):.2f} ms, 90th percentile {ms[int(len(ms) * 0.9)]:.2f} ms, "
            f"fastest {ms[0]:.2f} ms over {len(ms)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=os.path.join(HERE, "..", "build", "orbmerge"))
    parser.add_argument("--restarts", type=int, default=200)
    parser.add_argument("--relaunches", type=int, default=20)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    with tempfile.TemporaryDirectory() as folder:
        proc, url = launch(program, folder, 0)
        try:
            print(line("seeded restart in place", asyncio.run(restarts(url, args.restarts))), flush=True)
        finally:
            proc.terminate()
            proc.wait()
        print(line("relaunch with --seed", asyncio.run(relaunches(program, folder, args.relaunches))), flush=True)


if __name__ == "__main__":
    main()
