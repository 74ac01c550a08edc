#!/usr/bin/python3
"""A small bot for orbmerge's local WebSocket API.

It plays whole games: it reads the game's events, picks a spot for each orb that arrives in the
dropper's hand, sends one instruction tree per orb (move there, then drop; the ability first
when the energy bar is full), and starts a new game after each loss.

    /usr/bin/python3 examples/bot.py --games 3

Needs Debian's python3-websockets (asyncio). The game must run with "SocketEnabled": true in its
config.json (or with Sockets switched on in the settings window) and show the play field.
"""
import argparse
import asyncio
import json
import sys
import time

import websockets

URI = "ws://127.0.0.1:3141"

# Event op codes (what the game sends).
COMBINATION, PREVIEW, AVAILABLE, UPDATE, LOOSE = 1, 2, 3, 4, 5
# Instruction op codes (what the bot sends).
MOVE, DROP, ABILITY, RESTART = 1, 2, 3, 4

TRAVEL = 2.9  # the dropper moves within -3 ... 3; stay a little inside so every move arrives
HELD, ACTIVE = 2, 3  # Orb.State of an orb in the dropper's hand, and of one in the container
RETRY = 3.0  # seconds after which an orb still in the hand gets a new tree
CONNECT_SECONDS = 10.0  # how long to keep trying while the game is still starting up


async def connect(uri, patience=CONNECT_SECONDS):
    """The connection to the game, trying again every fifth of a second while nothing listens
    yet: a bot started together with the game is usually up first."""
    deadline = time.monotonic() + patience
    while True:
        try:
            return await websockets.connect(uri)
        except OSError:  # refused: the game does not listen (yet)
            if time.monotonic() >= deadline:
                raise
            await asyncio.sleep(0.2)


def move_and_drop(x, use_ability=False):
    """A move to x at full speed; when it arrives, the ability (if asked for) and then the drop.

    Children without a "Delay" start when their parent completes, in order."""
    children = [{"OpCode": ABILITY}] if use_ability else []
    children.append({"OpCode": DROP})
    return {"OpCode": MOVE, "Arguments": [round(x, 2), 1], "Children": children}


def choose_position(orbs, held, here):
    """Where to drop the held orb: on an orb of the same level if one lies on top of a pile,
    otherwise where the pile is lowest, without burying smaller orbs. Ties go to the nearest."""
    best, best_score = here, None
    steps = 30
    for i in range(steps + 1):
        x = -TRAVEL + 2 * TRAVEL * i / steps
        # The orbs the held one would meet on the way down, and the top one among them.
        below = [o for o in orbs if abs(o["Location"]["X"] - x) < o["Radius"] + held["Radius"]]
        top = max(below, key=lambda o: o["Location"]["Y"] + o["Radius"], default=None)
        height = top["Location"]["Y"] + top["Radius"] if top else -10.0
        score = -height
        if top and top["Index"] == held["Index"]:
            score += 3  # lands on its twin: a merge
        elif top and top["Index"] < held["Index"]:
            score -= 0.5 * (held["Index"] - top["Index"])  # would bury a smaller orb
        score -= 0.01 * abs(x - here)
        if best_score is None or score > best_score:
            best, best_score = x, score
    return best


class Bot:
    """Plays `games` games over one connection, at most `max_instructions` trees in all."""

    def __init__(self, uri=URI, games=1, max_instructions=10_000, verbose=True, connect_seconds=CONNECT_SECONDS):
        self.uri = uri
        self.connect_seconds = connect_seconds
        self.games = games
        self.max_instructions = max_instructions
        self.verbose = verbose
        self.orbs = []           # the orbs in the container, from the latest update
        self.charge = 0.0        # the energy bar's fill, 0 ... 1, from the latest update
        self.sent = 0            # instruction trees sent
        self.merges = 0
        self.scores = []         # the final score of each game
        self.played = None       # the id of the orb the last tree was for, and when it was sent
        self.played_at = 0.0

    def say(self, *words):
        if self.verbose:
            print(*words, flush=True)

    def choose(self, held, here):
        """The x at which to drop; a subclass may play differently."""
        return choose_position(self.orbs, held, here)

    async def send(self, ws, tree):
        self.sent += 1
        await ws.send(json.dumps(tree, separators=(",", ":")))

    async def play(self, ws, held, here):
        self.played, self.played_at = held["Id"], time.monotonic()
        x = self.choose(held, here)
        ability = self.charge >= 1.0
        self.say(f"level {held['Index']} orb -> x = {x:.2f}" + (" with the ability" if ability else ""))
        await self.send(ws, move_and_drop(x, ability))
        if ability:
            self.charge = 0.0  # spent; the next update says so too

    def on_event(self, event, text):
        """Called with every event as it arrives (and its exact text); a hook for subclasses."""

    async def run(self):
        ws = await connect(self.uri, self.connect_seconds)
        try:
            self.say("connected to", self.uri)
            await self.play_games(ws)
        finally:
            await ws.close()
        return self.scores

    async def play_games(self, ws):
        while len(self.scores) < self.games and self.sent < self.max_instructions:
            text = await ws.recv()
            event = json.loads(text)
            self.on_event(event, text)
            code = event["OpCode"]
            if code == UPDATE:
                self.orbs = [o for o in event["Orbs"] if o["State"] == ACTIVE]
                self.charge = event["Charge"]
                # An orb in the hand that no tree was sent for (it arrived before the bot
                # connected), or one that a tree did not drop (local input takes over from
                # instructions): play it now.
                hand = event["Player"]["Orb"]
                if hand and hand["State"] == HELD and (
                        hand["Id"] != self.played or time.monotonic() - self.played_at > RETRY):
                    await self.play(ws, hand, event["Player"]["Location"])
            elif code == AVAILABLE:
                await self.play(ws, event["Player"]["Orb"], event["Player"]["Location"])
            elif code == COMBINATION:
                self.merges += 1
            elif code == LOOSE:
                self.scores.append(event["Score"])
                self.say(f"game {len(self.scores)} lost with {event['Score']} points "
                         f"(best {event['Highscore']})")
                self.orbs = []
                if len(self.scores) < self.games:
                    await self.send(ws, {"OpCode": RESTART})


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--uri", default=URI)
    parser.add_argument("--games", type=int, default=1, help="games to play (default 1)")
    parser.add_argument("--max-instructions", type=int, default=10_000)
    parser.add_argument("--quiet", action="store_true")
    parser.add_argument("--connect-seconds", type=float, default=CONNECT_SECONDS,
                        help=f"how long to keep trying to connect (default {CONNECT_SECONDS:g})")
    args = parser.parse_args()
    bot = Bot(args.uri, args.games, args.max_instructions, verbose=not args.quiet,
              connect_seconds=args.connect_seconds)
    try:
        scores = asyncio.run(bot.run())
    except (OSError, websockets.exceptions.WebSocketException) as error:
        print(f"cannot play at {args.uri}: {error}", file=sys.stderr)
        return 1
    print(f"{len(scores)} games, scores {scores}, {bot.merges} merges, {bot.sent} instructions")
    return 0


if __name__ == "__main__":
    sys.exit(main())
