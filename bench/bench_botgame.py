#!/usr/bin/python3
"""A bot game under --fast: the built program headless on a free port, the example bot
(examples/bot.py) playing it over a real WebSocket, a new game after each loss, until the program
has simulated its seconds and ends. Prints one JSON line: the physics steps the game took and
the real seconds from its first step to its last, the part of them spent inside Box2D's own step
(the world's totals, which it logs as it ends), the orbs in play on average (from the update
events, which come every 30 physics steps), the events read and the instruction trees sent.

A fast game does not wait for its bot: left alone between announcing its server and the bot's
handshake it would play an empty jar for many game seconds. So the program is stopped (SIGSTOP)
as soon as it announces, the bot's TCP connection is made while it stands (the kernel takes it
into the listening socket's queue), and the program goes on (SIGCONT) only once the bot's
handshake request is written into that connection: its server answers at once, and the game's
first steps are already the bot's.

    /usr/bin/python3 bench/bench_botgame.py [build/orbmerge] [--seconds 300]

Game seconds per real second are steps x 0.02 / real seconds; the bare Box2D limit for the same
bodies is steps x 0.02 / the seconds inside Box2D's step; their ratio is the share of the run
that was Box2D's own stepping.
"""
import argparse
import asyncio
import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "examples"))
import bot as example  # noqa: E402

ANNOUNCEMENT = re.compile(rb"orbmerge listening on (ws://127\.0\.0\.1:\d+)")
TOTALS = re.compile(r"Physics: (\d+) steps in ([0-9.]+) s, ([0-9.]+) s of them inside Box2D's step")
PATIENCE = 60.0  # seconds for the program to start listening
STEP = 0.02  # game seconds per physics step


class ResumingSocket(socket.socket):
    """The bot's socket, which lets the stopped program go on right after the bot's first
    bytes (its handshake request) are sent."""

    def __init__(self, sock, resume):
        super().__init__(sock.family, sock.type, sock.proto, fileno=sock.detach())
        self.resume = resume

    def send(self, data, flags=0):
        sent = super().send(data, flags)
        self.resume()
        return sent


class CountingBot(example.Bot):
    """The example bot, keeping count of what it saw."""

    def __init__(self, uri, sock):
        super().__init__(uri, games=10**9, max_instructions=10**9, verbose=False)
        self.sock = sock
        self.events = 0
        self.updates = 0
        self.orbs_seen = 0

    def on_event(self, event, text):
        self.events += 1
        if event["OpCode"] == example.UPDATE:
            self.updates += 1
            self.orbs_seen += sum(1 for o in event["Orbs"] if o["State"] == example.ACTIVE)

    async def play_until_closed(self):
        try:
            ws = await example.websockets.connect(self.uri, sock=self.sock)
        finally:
            self.sock.resume()  # in case the request went out another way
        try:
            await self.play_games(ws)
        except example.websockets.exceptions.ConnectionClosed:
            pass  # the program ended its run


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?", default=os.path.join(HERE, "..", "build", "orbmerge"))
    parser.add_argument("--seconds", type=float, default=300, help="game seconds to simulate")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as data, tempfile.TemporaryFile("w+") as log:
        game = subprocess.Popen(
            [args.program, "--headless", "--scene", "Main", "--fast", "--port", "0", "--seed", "1",
             "--seconds", f"{args.seconds:g}", "--data-dir", data, "--log"],
            stdout=subprocess.PIPE, stderr=log)
        try:
            deadline = time.monotonic() + PATIENCE
            uri = None
            while uri is None and time.monotonic() < deadline:
                line = game.stdout.readline()
                if not line:
                    break
                m = ANNOUNCEMENT.search(line)
                if m:
                    game.send_signal(signal.SIGSTOP)
                    uri = m.group(1).decode()
            if uri is None:
                print("the program did not announce its server", file=sys.stderr)
                return 1
            host, port = uri[len("ws://"):].split(":")
            sock = socket.create_connection((host, int(port)), timeout=PATIENCE)
            sock.setblocking(False)
            resumed = []

            def resume():
                if not resumed:
                    resumed.append(True)
                    game.send_signal(signal.SIGCONT)

            player = CountingBot(uri, ResumingSocket(sock, resume))
            asyncio.run(player.play_until_closed())
            code = game.wait(timeout=PATIENCE)
        finally:
            if game.poll() is None:
                game.kill()
                game.wait()
        log.seek(0)
        totals = TOTALS.findall(log.read())
    if not totals:
        print("the program logged no physics totals", file=sys.stderr)
        return 1
    steps, real, box2d = int(totals[-1][0]), float(totals[-1][1]), float(totals[-1][2])
    print(json.dumps({
        "steps": steps, "game_seconds": steps * STEP, "real_seconds": real, "box2d_seconds": box2d, "exit": code,
        "mean_orbs": player.orbs_seen / max(player.updates, 1), "events": player.events,
        "updates": player.updates, "instructions": player.sent, "games": len(player.scores),
    }))
    return 0 if code == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
