"""Whole games played by the example bot against the built program on its fixed port 3141,
headless and fast, with sockets on: every event the game sends is checked for its exact JSON
form and for its order, merges and their triangular points are followed, the game is lost on
purpose, and a restart instruction starts a new game on the same connection.
"""
import asyncio
import json
import os
import re
import subprocess
import sys
import time
import unittest

from orbgame import BUSY, OPENED, TIMEOUT, Game, LosingBot, bot, port_free

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))

GUID = re.compile(r"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
# A float as the game writes it: a point or an exponent, never a bare integer.
FLOAT = re.compile(r"^-?\d+(\.\d+)?(E[+-]\d{2,})?$")
MEMBERS = {
    1: ["Mergers", "Score", "Charge", "OpCode"],
    2: ["Orb", "OpCode"],
    3: ["Player", "OpCode"],
    4: ["Preview", "Player", "Orbs", "Score", "Charge", "OpCode"],
    5: ["Score", "Highscore", "OpCode"],
}
ORB = ["Id", "Index", "State", "Location", "Velocity", "Radius"]


class Raw(str):
    """A number's text exactly as it stood in the message."""


def parse(text):
    """The message as nested (name, value) lists, numbers kept as their text."""
    return json.loads(text, object_pairs_hook=list, parse_float=Raw, parse_int=int)


def check_float(case, raw, what):
    case.assertIsInstance(raw, Raw, f"{what} is written as a float: {raw!r}")
    case.assertRegex(raw, FLOAT, what)


def check_vector(case, pairs, what):
    case.assertEqual([k for k, _ in pairs], ["X", "Y"], what)
    for _, v in pairs:
        check_float(case, v, what)


def check_orb(case, pairs, what):
    if pairs is None:
        return
    case.assertEqual([k for k, _ in pairs], ORB, what)
    orb = dict(pairs)
    case.assertRegex(orb["Id"], GUID, what)
    case.assertIsInstance(orb["Index"], int, what)
    case.assertIn(orb["State"], (1, 2, 3, 4), what)
    check_vector(case, orb["Location"], what)
    check_vector(case, orb["Velocity"], what)
    check_float(case, orb["Radius"], what)


def check_dropper(case, pairs, what):
    case.assertEqual([k for k, _ in pairs], ["Location", "Orb"], what)
    check_float(case, dict(pairs)["Location"], what)
    check_orb(case, dict(pairs)["Orb"], what)


def check_event(case, text):
    """The exact form of one event message: compact, ASCII, members in order, typed numbers."""
    case.assertTrue(text.isascii(), text)
    case.assertNotRegex(text, r"\s", "compact: no white space between tokens")
    pairs = parse(text)
    names = [k for k, _ in pairs]
    code = dict(pairs)["OpCode"]
    case.assertEqual(names, MEMBERS[code], text[:200])
    e = dict(pairs)
    if code == 1:
        case.assertEqual(len(e["Mergers"]), 2)
        for orb in e["Mergers"]:
            check_orb(case, orb, "merged orb")
            case.assertEqual(dict(orb)["State"], 4, "a merged orb is removed")
        case.assertIsInstance(e["Score"], int)
        check_float(case, e["Charge"], "combination charge")
    elif code == 2:
        check_orb(case, e["Orb"], "preview orb")
    elif code == 3:
        check_dropper(case, e["Player"], "dropper")
    elif code == 4:
        check_orb(case, e["Preview"], "preview")
        check_dropper(case, e["Player"], "dropper")
        for orb in e["Orbs"]:
            check_orb(case, orb, "orb in play")
        case.assertIsInstance(e["Score"], int)
        check_float(case, e["Charge"], "update charge")
    else:
        case.assertIsInstance(e["Score"], int)
        case.assertIsInstance(e["Highscore"], int)


def triangular(n):
    return n * (n + 1) // 2


class RecordingBot(LosingBot):
    """The losing bot, keeping every message by game."""

    def __init__(self, fair, **kw):
        super().__init__(fair, **kw)
        self.games_seen = [[]]  # the messages of each game, in arrival order
        # After a loss and the restart, the old scene runs on for the frames until the new one
        # has loaded (the loss popup closes when the change begins, so game time moves again):
        # a late update of the old game, or a merge of two of its orbs still touching, can still
        # arrive. The new game begins with its preview event; what comes before it is kept
        # apart, by the loss it follows.
        self.late = []
        self.between_games = False

    def on_event(self, event, text):
        super().on_event(event, text)
        if self.between_games:
            if event["OpCode"] != bot.PREVIEW:
                self.late.append((self.games_seen[-2][-1][0], event))
                return
            self.between_games = False
        self.games_seen[-1].append((event, text))
        if event["OpCode"] == bot.LOOSE:
            self.games_seen.append([])
            self.between_games = True


class BotGame(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.game = Game(BIN, fast=True, seconds=None)
        try:
            cls.game.wait_listening()
            # Both games are lost on purpose; the deadline alone guards against a game that
            # never ends (an instruction cap would also count the trees a slow machine resends).
            cls.bot = RecordingBot(fair=40, games=2, max_instructions=10**9, verbose=False)
            asyncio.run(asyncio.wait_for(cls.bot.run(), timeout=2 * TIMEOUT))
        except BaseException as error:
            tail = cls.game.tail()
            cls.game.stop()  # tearDownClass does not run after a failed setUpClass
            raise AssertionError(f"the bot could not play: {error!r}\n{tail}") from error

    @classmethod
    def tearDownClass(cls):
        cls.game.stop()

    def played(self):
        """The messages of the games that ended in a loss."""
        return [g for g in self.bot.games_seen if g and g[-1][0]["OpCode"] == bot.LOOSE]

    def test_two_games_each_end_in_a_loss_and_a_restart_starts_the_next(self):
        self.assertEqual(len(self.bot.scores), 2, self.game.tail())
        games = self.played()
        self.assertEqual(len(games), 2)
        # The restart's game began afresh, on the same connection: its first update has an
        # empty container. What came between the loss and that update belongs to the old game:
        # updates at the lost game's score, with no merge.
        second = games[1]
        first_update = next(e for e, _ in second if e["OpCode"] == bot.UPDATE)
        self.assertEqual(first_update["Score"], 0)
        self.assertLessEqual(len([o for o in first_update["Orbs"] if o["State"] == 3]), 1)
        # What came late is the old game's: updates and merges at or above its final score.
        for loss, event in self.bot.late:
            self.assertIn(event["OpCode"], (bot.UPDATE, bot.COMBINATION), event)
            self.assertGreaterEqual(event["Score"], loss["Score"], event)
        self.assertLessEqual(len(self.bot.late), 6, "the old scene runs on for a few frames only")
        self.assertGreater(self.bot.sent, 100, "a few hundred instructions in all")

    def test_every_event_has_the_exact_json_form(self):
        count = 0
        for game in self.bot.games_seen:
            for _, text in game:
                with self.subTest(text=text[:120]):
                    check_event(self, text)
                count += 1
        self.assertGreater(count, 100)

    def test_merges_score_triangular_points_in_order(self):
        for game in self.played():
            merges = [e for e, _ in game if e["OpCode"] == bot.COMBINATION]
            self.assertGreater(len(merges), 5, "the bot's fair drops merge")
            score = 0
            for m in merges:
                a, b = m["Mergers"]
                self.assertEqual(a["Index"], b["Index"], "equal orbs merge")
                self.assertNotEqual(a["Id"], b["Id"])
                score += triangular(a["Index"])
                self.assertEqual(m["Score"], score, "each merge adds the triangular number of its level")
            loss = game[-1][0]
            self.assertEqual(loss["Score"], score)
            self.assertGreaterEqual(loss["Highscore"], loss["Score"])

    def test_scores_and_orbs_follow_the_order_of_events(self):
        for number, game in enumerate(self.played()):
            score, previews, held = 0, [], set()
            for e, _ in game:
                code = e["OpCode"]
                if code in (bot.COMBINATION, bot.UPDATE, bot.LOOSE):
                    self.assertGreaterEqual(e["Score"], score, "scores never go back within a game")
                    score = e["Score"]
                if code == bot.PREVIEW:
                    previews.append(e["Orb"]["Id"])
                elif code == bot.AVAILABLE:
                    orb = e["Player"]["Orb"]
                    self.assertEqual(orb["State"], 2, "an orb in the hand is inactive")
                    held.add(orb["Id"])
                if code == bot.UPDATE:
                    self.assertGreaterEqual(e["Charge"], 0.0)
                    self.assertLessEqual(e["Charge"], 1.0)
                    for orb in e["Orbs"]:
                        self.assertIn(orb["State"], (3, 4))
            # Every orb that came to the hand was shown in the preview first. The first game's
            # first two orbs may have been shown before the bot connected: the one on its way to
            # the hand and the one in the preview; until the bot drops, no other comes.
            shown = set(previews)
            self.assertLessEqual(len(held - shown), 2 if number == 0 else 0)
            self.assertGreater(len(held), 20)


class JavaScriptBot(unittest.TestCase):
    """The node-ws example plays on a game of its own."""

    def test_plays_and_merges(self):
        game = Game(BIN, fast=True, seconds=None)
        try:
            game.wait_listening()
            env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
            run = subprocess.run(["node", os.path.join(SOURCE, "examples", "bot.js"), "--max-instructions", "60"],
                                 env=env, capture_output=True, text=True, timeout=TIMEOUT)
        finally:
            game.stop()
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(len([l for l in lines if re.match(r"^level \d+ orb -> x = -?\d\.\d\d", l)]), 60)
        summary = re.match(r"^0 games, scores \[\], (\d+) merges, 60 instructions$", lines[-1])
        self.assertTrue(summary, lines[-1])
        self.assertGreater(int(summary.group(1)), 5)


class BotsStartedFirst(unittest.TestCase):
    """A bot started together with the game, before the game listens, keeps trying until it
    does, as the README's commands run them."""

    def test_each_bot_waits_for_the_game(self):
        env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))
        commands = {
            "python": ["/usr/bin/python3", os.path.join(SOURCE, "examples", "bot.py")],
            "javascript": ["node", os.path.join(SOURCE, "examples", "bot.js")],
        }
        for name, command in commands.items():
            with self.subTest(name):
                self.assertEqual(self.bot_then_game(command, env), 0)

    def bot_then_game(self, command, env):
        """Starts the bot, then the game; the bot's exit code once it played against this game.
        Should another program take the port first, the bot may have played there: then both
        start again once the port is free."""
        deadline = time.monotonic() + 240
        while True:
            port_free(timeout=max(1, deadline - time.monotonic()))
            # Patience for a slow (sanitizer) build's start-up; a normal one listens in well
            # under the bots' default of ten seconds.
            player = subprocess.Popen(command + ["--max-instructions", "5", "--connect-seconds", "120"],
                                      env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            game = Game(BIN, fast=True, seconds=None, wait_for_port=False)
            try:
                out, err = player.communicate(timeout=2 * TIMEOUT)
                served, busy = game.count(OPENED) > 0, game.count(BUSY) > 0
            finally:
                if player.poll() is None:
                    player.kill()
                    player.wait()
                game.stop()
            if busy and time.monotonic() < deadline:
                continue
            self.assertTrue(served, "the bot played against this game")
            self.assertRegex(out.splitlines()[-1] if out else "", r"^0 games, scores \[\], \d+ merges, 5 instructions$",
                             err)
            return player.returncode


if __name__ == "__main__":
    unittest.main()
