#!/usr/bin/python3
"""The server under abuse: the built program headless on a free port, one good client measured
alone and then beside hostile ones (run from a separate process, so that they do not take the
measuring client's interpreter). Prints one line per measurement.

- lockstep: a --lockstep --fast game; the good client drops an orb (a restart after a loss) and
  reads to the update that ends its batch. Round trips (median, 90th percentile) and trees a
  second, alone and beside 63 clients flooding empty texts, then invalid ones.
- fast: a --fast game; the update events the good client hears a second and its ping round
  trip, alone, beside 63 clients that only read and beside 63 streaming 1 MiB texts.
- connect: how long a bot's upgrade takes, alone, under a flood of connect-and-close and right
  after a burst of 3,000 of them.
- log: the log's bytes a second during each flood (the program runs with --log).

The hostile clients read everything the game sends them, so that none of them is a client that
does not read (which a fast game waits for, by design).

    /usr/bin/python3 bench/bench_abuse.py [build/orbmerge] [--seconds 5] [--only lockstep fast connect]
"""
import argparse
import asyncio
import json
import multiprocessing
import os
import selectors
import socket
import statistics
import struct
import subprocess
import tempfile
import threading
import time

import websockets

HERE = os.path.dirname(os.path.abspath(__file__))
AVAILABLE, UPDATE, LOOSE = 3, 4, 5
REQUEST = ("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")


def frame(payload, opcode=0x1):
    n = len(payload)
    head = bytes([0x80 | opcode])
    if n <= 125:
        head += bytes([0x80 | n])
    elif n <= 0xFFFF:
        head += bytes([0x80 | 126]) + struct.pack(">H", n)
    else:
        head += bytes([0x80 | 127]) + struct.pack(">Q", n)
    return head + b"\0\0\0\0" + payload  # a zero mask leaves the payload as it is


class Game:
    """The program on a free port, its log counted as it comes."""

    def __init__(self, program, *extra):
        self.folder = tempfile.TemporaryDirectory()
        self.proc = subprocess.Popen(
            [program, "--headless", "--fast", "--scene", "Main", "--port", "0", "--seed", "1", "--data-dir",
             self.folder.name, "--log", *extra], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        self.url = line.split("listening on ", 1)[1].strip()
        self.port = int(self.url.rsplit(":", 1)[1])
        self.log_bytes = 0
        threading.Thread(target=self._count, daemon=True).start()

    def _count(self):
        while chunk := self.proc.stderr.read1(65536):
            self.log_bytes += len(chunk)

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.folder.cleanup()


def flood(port, clients, payload, stop, ready):
    """`clients` upgraded connections sending `payload` texts as fast as they are taken (none
    when it is None), and reading whatever comes back. Runs in its own process."""
    socks = []
    for _ in range(clients):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(REQUEST.encode())
        data = b""
        while b"\r\n\r\n" not in data:
            data += s.recv(4096)
        socks.append(s)
    burst = frame(payload) * max(1, 65536 // (len(payload) + 14)) if payload is not None else b""

    def send(s):
        try:
            while not stop.is_set():
                s.sendall(burst)
        except OSError:
            pass
    threads = [threading.Thread(target=send, args=(s,), daemon=True) for s in socks if payload is not None]
    for t in threads:
        t.start()
    ready.set()
    selector = selectors.DefaultSelector()
    for s in socks:
        selector.register(s, selectors.EVENT_READ)
    while not stop.is_set():
        for key, _ in selector.select(0.1):
            try:
                if not key.fileobj.recv(1 << 20):
                    selector.unregister(key.fileobj)
            except OSError:
                selector.unregister(key.fileobj)


def connect_flood(port, stop, ready, burst=0):
    """Connect-and-close as fast as one process can, or `burst` of them and then nothing."""
    ready.set()
    count = 0
    while not stop.is_set() and (not burst or count < burst):
        try:
            s = socket.create_connection(("127.0.0.1", port))
            s.close()
            count += 1
        except OSError:
            time.sleep(0.001)


class Hostile:
    def __init__(self, target, *args, wait=True):
        self.stop = multiprocessing.Event()
        ready = multiprocessing.Event()
        self.proc = multiprocessing.Process(target=target, args=(*args, self.stop, ready), daemon=True)
        self.proc.start()
        ready.wait(120)
        if wait:
            time.sleep(1.0)  # until the flood is in full swing

    def end(self):
        self.stop.set()
        self.proc.join(10)
        if self.proc.is_alive():
            self.proc.kill()


def figures(samples):
    samples = sorted(samples)
    if not samples:
        return "no round trip completed"
    return (f"{len(samples)} round trips, median {statistics.median(samples) * 1e3:.2f} ms, "
            f"p90 {samples[int(len(samples) * 0.9)] * 1e3:.2f} ms")


async def lockstep_trees(url, seconds):
    async with websockets.connect(url, max_size=None, ping_interval=None) as ws:
        while json.loads(await ws.recv())["OpCode"] != UPDATE:
            pass
        rtts, tree, heard = [], '{"OpCode":2}', 0
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            start = time.monotonic()
            await ws.send(tree)
            # Updates of other clients' batches may come first: this batch's is the one after its
            # new orb in the hand (or after the loss). The operation code is an event's last
            # member, so the text's end tells it without reading the rest.
            seen = None
            while True:
                text = await asyncio.wait_for(ws.recv(), max(1.0, end - time.monotonic() + 5))
                heard += 1
                op = int(text[text.rindex(":") + 1:-1])
                if op == UPDATE and seen:
                    break
                if op in (AVAILABLE, LOOSE):
                    seen = op
            rtts.append(time.monotonic() - start)
            tree = '{"OpCode":4}' if seen == LOOSE else '{"OpCode":2}'
        return rtts, heard / seconds


async def fast_pace(url, seconds):
    async with websockets.connect(url, max_size=None, ping_interval=None) as ws:
        updates, rtts = 0, []
        end = time.monotonic() + seconds

        async def count():
            nonlocal updates
            async for text in ws:
                if json.loads(text)["OpCode"] == UPDATE:
                    updates += 1
        counter = asyncio.ensure_future(count())
        while time.monotonic() < end:
            start = time.monotonic()
            await asyncio.wait_for(await ws.ping(), 30)
            rtts.append(time.monotonic() - start)
            await asyncio.sleep(0.01)
        counter.cancel()
        return updates / seconds, rtts


async def upgrade_time(url):
    start = time.monotonic()
    async with websockets.connect(url, open_timeout=60, ping_interval=None):
        return time.monotonic() - start


def with_log_rate(game, seconds, measure):
    before, start = game.log_bytes, time.monotonic()
    result = measure()
    return result, (game.log_bytes - before) / (time.monotonic() - start)


def run_lockstep(program, seconds):
    for label, payload in (("alone", None), ("63 flooding empty texts", b""),
                           ("63 flooding invalid texts", b"not an instruction")):
        game = Game(program, "--lockstep")
        hostile = Hostile(flood, game.port, 63, payload) if payload is not None else None
        try:
            (rtts, heard), log = with_log_rate(game, seconds, lambda: asyncio.run(lockstep_trees(game.url, seconds)))
        finally:
            if hostile:
                hostile.end()
            game.stop()
        print(f"lockstep, {label}: {figures(rtts)}, {len(rtts) / seconds:.1f} trees/s, {heard:.0f} events heard/s; "
              f"log {log / 1e3:.1f} KB/s", flush=True)


def run_fast(program, seconds):
    # Beside 63 clients that only read, the game sends every update to 64 of them: that is the
    # pace the flood is to be measured against.
    for label, clients, payload in (("alone", 0, None), ("beside 63 that only read", 63, None),
                                    ("63 streaming 1 MiB texts", 63, b"x" * (1 << 20))):
        game = Game(program)
        hostile = Hostile(flood, game.port, clients, payload) if clients else None
        try:
            (rate, rtts), log = with_log_rate(game, seconds, lambda: asyncio.run(fast_pace(game.url, seconds)))
        finally:
            if hostile:
                hostile.end()
            game.stop()
        print(f"fast, {label}: {rate:.1f} updates/s; ping {figures(rtts)}; log {log / 1e3:.1f} KB/s", flush=True)


def run_connect(program, seconds):
    game = Game(program)
    try:
        alone = [asyncio.run(upgrade_time(game.url)) for _ in range(5)]
        print(f"connect, alone: upgrade median {statistics.median(alone) * 1e3:.1f} ms", flush=True)
        hostile = Hostile(connect_flood, game.port)
        try:
            before, start = game.log_bytes, time.monotonic()
            times = []
            while time.monotonic() - start < seconds:
                times.append(asyncio.run(upgrade_time(game.url)))
                time.sleep(0.2)
            log = (game.log_bytes - before) / (time.monotonic() - start)
        finally:
            hostile.end()
        print(f"connect, under a connect-and-close flood: upgrade median {statistics.median(times) * 1e3:.1f} ms, "
              f"longest {max(times) * 1e3:.1f} ms; log {log / 1e3:.1f} KB/s", flush=True)
        time.sleep(1)
        stop, ready = multiprocessing.Event(), multiprocessing.Event()
        connect_flood(game.port, stop, ready, burst=3000)
        after = asyncio.run(upgrade_time(game.url))
        print(f"connect, right after 3000 connect-and-close: upgrade {after * 1e3:.1f} ms", flush=True)
    finally:
        game.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=os.path.join(HERE, "..", "build", "orbmerge"))
    parser.add_argument("--seconds", type=float, default=5)
    parser.add_argument("--only", nargs="*", default=["lockstep", "fast", "connect"])
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    print(f"server under abuse on {len(os.sched_getaffinity(0))} core(s), {args.seconds:g} s each", flush=True)
    for name in args.only:
        {"lockstep": run_lockstep, "fast": run_fast, "connect": run_connect}[name](program, args.seconds)


if __name__ == "__main__":
    main()
