"""The overlay page (examples/overlay) in headless Chromium against the built program on its fixed
port 3141: served from localhost it says plainly when no game runs, connects when one starts,
reconnects after the game restarts, and draws what a bot playing the game hears (the score and
best as text, every orb of the last update at its place in its level's colour); in its fast mode
it draws at most once per display frame. Served under another host name, the game refuses it
and the page says so.

Chromium is driven through its DevTools protocol over python3-websockets. Debian's chromium is
installed by scripts/setup; CHROMIUM names another browser binary.
"""
import asyncio
import base64
import functools
import http.server
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import websockets

from orbgame import OPENED, PORT, SOURCE, Game, LosingBot, bot, port_free

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
PAGE_DIR = os.path.join(SOURCE, "examples", "overlay")
# Screenshots go to the build folder; docs/images keeps a copy that a person chose.
SHOTS = os.path.join(os.getcwd(), "screenshots")
PATIENCE = 60  # seconds: every wait is for a condition, this only bounds it
# Other programs on this machine may hold the game's port for a while: waits for it to be free
# are longer.
PORT_PATIENCE = 240
PALETTE = ["#F25F7A", "#FF9F43", "#9B6BE6", "#FFD54A", "#3EC1D3", "#FF6B6B",
           "#7BD88F", "#5B8DEF", "#F78FD0", "#B7E35A", "#FFC23A"]
CANNOT = f"Cannot connect to the game at ws://127.0.0.1:{PORT}"
CONNECTED = f"Connected to the game at ws://127.0.0.1:{PORT}"
REFUSED = "Request comes from an origin that is not on this device: "


def chromium_binary():
    found = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not found:
        raise AssertionError("Chromium is not installed: scripts/setup installs Debian's chromium "
                             "(or set CHROMIUM to a browser binary)")
    return found


class PageServer:
    """examples/overlay served over HTTP on a free port of 127.0.0.1, as python3 -m http.server
    serves it for a user."""

    def __init__(self):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Quiet, directory=PAGE_DIR))
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Browser:
    """Headless Chromium with a fresh profile, driven over the DevTools protocol. The host name
    overlay.example leads to 127.0.0.1."""

    async def start(self):
        self.profile = tempfile.TemporaryDirectory()
        args = [chromium_binary(), "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={self.profile.name}", "--remote-debugging-port=0",
                "--host-resolver-rules=MAP overlay.example 127.0.0.1", "--window-size=1280,720", "about:blank"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # Chromium will not start as root without it
        self.log = open(os.path.join(self.profile.name, "chromium.log"), "w+")
        # A session of its own, so that its helper processes end with it.
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        deadline = time.monotonic() + PATIENCE
        while not (address := self._devtools_address()):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.log.seek(0)
                raise AssertionError("Chromium did not start: " + self.log.read()[-2000:])
            await asyncio.sleep(0.05)
        port, path = address
        # No keep-alive pings: the test blocks its loop while it waits for the game's port.
        self.ws = await websockets.connect(f"ws://127.0.0.1:{port}{path}", max_size=None, ping_interval=None)
        self.next_id, self.waiting = 0, {}
        self.reader = asyncio.create_task(self._read())

    def _devtools_address(self):
        """The port and path Chromium's DevTools listen on, once it has written them down."""
        try:
            with open(os.path.join(self.profile.name, "DevToolsActivePort")) as f:
                words = f.read().split()
        except FileNotFoundError:
            return None
        return words if len(words) == 2 else None

    async def _read(self):
        async for text in self.ws:
            message = json.loads(text)
            future = self.waiting.pop(message.get("id"), None)
            if future and not future.done():
                future.set_result(message)

    async def send(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        future = asyncio.get_running_loop().create_future()
        self.waiting[self.next_id] = future
        await self.ws.send(json.dumps(message))
        reply = await asyncio.wait_for(future, PATIENCE)
        if "error" in reply:
            raise AssertionError(f"{method}: {reply['error']}")
        return reply["result"]

    async def open(self, url):
        # A window of its own for each page, so that every page is in front and gets frames.
        target = (await self.send("Target.createTarget", url="about:blank", newWindow=True))["targetId"]
        session = (await self.send("Target.attachToTarget", targetId=target, flatten=True))["sessionId"]
        page = Page(self, session)
        await self.send("Emulation.setDeviceMetricsOverride", session, width=1280, height=720,
                        deviceScaleFactor=1, mobile=False)
        await self.send("Page.navigate", session, url=url)
        return page

    async def stop(self):
        await self.ws.close()
        self.reader.cancel()
        self._signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        # Its helpers write to the profile until they are gone.
        deadline = time.monotonic() + 10
        while self._signal(signal.SIGTERM if time.monotonic() < deadline else signal.SIGKILL):
            await asyncio.sleep(0.05)
        self.log.close()
        self.profile.cleanup()

    def _signal(self, number):
        """Sends `number` to the browser's processes; False once none is left."""
        try:
            os.killpg(self.proc.pid, number)
            return True
        except ProcessLookupError:
            return False


class Page:
    def __init__(self, browser, session):
        self.browser, self.session = browser, session

    async def evaluate(self, expression):
        result = await self.browser.send("Runtime.evaluate", self.session, expression=expression,
                                         returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise AssertionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    async def wait_for(self, expression, what, timeout=PATIENCE):
        """The expression's value once it is truthy."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = await self.evaluate(expression)
            except AssertionError:
                value = None  # the page is still loading
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError(f"the page never showed {what}; it says: {await self.text('status')!r}")
            await asyncio.sleep(0.1)

    async def text(self, element_id):
        return await self.evaluate(f"document.getElementById({element_id!r})?.textContent ?? ''")

    async def status_has(self, words, timeout=PATIENCE):
        await self.wait_for(f"document.getElementById('status')?.textContent.includes({words!r})", repr(words), timeout)

    async def screenshot(self, path):
        data = (await self.browser.send("Page.captureScreenshot", self.session, format="png"))["data"]
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))


class Listener:
    """A client that only listens, as the pages do, and stays connected after the loss: the
    events of the loss's own physics step (its update, its merges) can still follow the loss
    event, and a bot that stops reading at the loss never hears them. Keeps what it heard last."""

    def __init__(self):
        self.last_update = self.loss = self.score = None
        self.messages = self.after_loss = 0

    async def start(self):
        self.ws = await websockets.connect(f"ws://127.0.0.1:{PORT}", max_size=None)
        self.reader = asyncio.create_task(self._read())

    async def _read(self):
        try:
            async for text in self.ws:
                event = json.loads(text)
                self.messages += 1
                self.after_loss += self.loss is not None
                self.score = event.get("Score", self.score)
                if event["OpCode"] == bot.UPDATE:
                    self.last_update = event
                elif event["OpCode"] == bot.LOOSE:
                    self.loss = event
        except websockets.ConnectionClosed:
            pass  # the game answers a close frame by closing the stream, without one of its own

    async def stop(self):
        await self.ws.close()
        await self.reader


def nearest_level(rgb):
    def distance(hex_colour):
        c = [int(hex_colour[i:i + 2], 16) for i in (1, 3, 5)]
        # A point of the body lies between the level's colour and its darker rim: compare with
        # the colour scaled to the point's shade.
        scale = sum(rgb) / max(1, sum(c))
        return sum((a - b * scale) ** 2 for a, b in zip(rgb, c))
    return 1 + min(range(len(PALETTE)), key=lambda i: distance(PALETTE[i]))


def sample_points(orbs):
    """For each orb in drawing order that shows its point, the orb and the point: a spot of its
    body away from its face and gloss. Orbs pressed together at the loss overlap a little, and an
    orb drawn later covers what lies within its shadow (its glow, at level 11): such a point shows
    the other orb's colour and is left out."""
    found = []
    for i, o in enumerate(orbs):
        x, y = o["Location"]["X"] + 0.35 * o["Radius"], o["Location"]["Y"] - 0.45 * o["Radius"]
        if not any(math.hypot(x - c["Location"]["X"], y - c["Location"]["Y"]) < c["Radius"] * (1.45 if c["Index"] == 11 else 1.1)
                   for c in orbs[i + 1:]):
            found.append((o, (x, y)))
    return found


class Overlay(unittest.IsolatedAsyncioTestCase):
    async def asyncSetUp(self):
        asyncio.get_running_loop().set_debug(False)  # its slow-step warnings would drown the output
        self.server = PageServer()
        self.browser = Browser()
        await self.browser.start()
        self.games = []

    async def asyncTearDown(self):
        await self.browser.stop()
        self.server.stop()
        for game in self.games:
            game.stop()

    def game(self, **kw):
        game = Game(BIN, **kw)
        self.games.append(game)
        game.wait_listening()
        return game

    def url(self, host="localhost", query=""):
        return f"http://{host}:{self.server.port}/{query}"

    async def test_says_when_it_cannot_connect_and_reconnects_after_the_game_restarts(self):
        port_free(timeout=PORT_PATIENCE)
        page = await self.browser.open(self.url())
        await page.status_has(CANNOT, PORT_PATIENCE)
        self.assertIn("Is orbmerge running", await page.text("status"))

        for run in range(2):
            with self.subTest(run=run):
                game = self.game()
                # Our game hears the page connect, and the page hears the game's updates.
                self.assertTrue(game.wait_line(OPENED, timeout=PATIENCE), game.tail())
                await page.status_has(CONNECTED)
                updates = await page.evaluate("orbOverlay.stats.updates")
                await page.wait_for(f"orbOverlay.stats.updates > {updates}", "a new update")
                self.assertEqual(await page.text("score"), "0")
                game.stop()
                self.games.remove(game)
                await page.status_has(CANNOT, PORT_PATIENCE)

    async def test_draws_what_the_bot_hears(self):
        game = self.game(fast=True, seconds=None)
        calm = await self.browser.open(self.url())
        quick = await self.browser.open(self.url(query="?fast=1"))
        for page in (calm, quick):
            await page.status_has(CONNECTED)
        self.assertTrue(game.wait_line(OPENED, times=2, timeout=PATIENCE), game.tail())
        # The listener hears every event the pages hear once the game has taken it in, which its
        # first event shows (the game sends an update every 30 steps). The game's count of opened
        # connections says nothing of it: other programs on this machine connect to the fixed
        # port too (a bot that waits for a game), and a page that reads nothing for a second is
        # closed by the game and connects again. The wait leaves the loop free to read what the
        # fast game sends.
        listener = Listener()
        await listener.start()
        deadline = time.monotonic() + PATIENCE
        while not listener.messages and time.monotonic() < deadline:
            await asyncio.sleep(0.05)
        self.assertTrue(listener.messages, game.tail())
        # Display frames counted beside the page's own drawing, from here on.
        await quick.evaluate("window.frames_seen = 0; (function count() { frames_seen++; requestAnimationFrame(count); })();"
                             "window.draws_before = orbOverlay.stats.draws; window.messages_before = orbOverlay.stats.messages;")

        player = LosingBot(fair=30, games=1, max_instructions=400, verbose=False)

        async def picture_in_play():
            # Once the bot has played fairly for a while: a jar well filled, an orb in the hand.
            while len(player.orbs_this_game) < player.fair and not listener.loss:
                await asyncio.sleep(0.02)
            await calm.screenshot(os.path.join(SHOTS, "overlay.png"))

        picture = asyncio.create_task(picture_in_play())
        await asyncio.wait_for(player.run(), timeout=240)
        await picture
        deadline = time.monotonic() + PATIENCE
        while not listener.loss and time.monotonic() < deadline:
            await asyncio.sleep(0.05)
        self.assertIsNotNone(listener.loss, "the bot lost its game")
        # Connections the game closed, with the reasons it logged.
        dropped = [line for line in game.lines if "closing the connection" in line]
        for page in (calm, quick):
            with self.subTest(page=page is quick and "fast" or "calm", dropped=dropped):
                await self.shows_what_was_heard_last(page, listener, sample=page is quick)
        await listener.stop()

        # The fast page drew at most once a frame, and so took in more messages than it drew (a
        # fast game sends far more than a display shows: about ten a frame here).
        stats = await quick.evaluate("({frames: frames_seen, draws: orbOverlay.stats.draws - draws_before,"
                                     " messages: orbOverlay.stats.messages - messages_before})")
        print(f"fast page: {stats['messages']} messages, {stats['draws']} draws, {stats['frames']} display frames; "
              f"listener: {listener.messages} messages, {listener.after_loss} after the loss", file=sys.stderr)
        self.assertLessEqual(stats["draws"], stats["frames"] + 1, stats)
        self.assertGreater(stats["messages"], stats["draws"], stats)
        await calm.screenshot(os.path.join(SHOTS, "overlay-lost.png"))

    async def shows_what_was_heard_last(self, page, listener, sample):
        """Waits until the page's picture shows the score, best and every orb of the last update
        that `listener` heard, and the loss. Game time stands still after the loss, so both end
        with the same events; until then either may be ahead. With `sample`, the picture must
        show each orb at its place in its level's colour (see sample_points)."""
        deadline = time.monotonic() + PATIENCE
        while True:
            heard, last, loss, score = listener.messages, listener.last_update, listener.loss, listener.score
            in_jar = [o for o in last["Orbs"] if o["State"] == 3]
            best = max(loss["Highscore"], score)
            points = sample_points(in_jar) if sample else []
            # In one go, so that the page takes in nothing between its state and its picture.
            shown = await page.evaluate(
                "(() => { const c = document.getElementById('jar').getContext('2d'), text = (id) => document.getElementById(id).textContent;"
                " return { drawn: orbOverlay.stats.drawn === orbOverlay.stats.messages, score: text('score'), best: text('best'),"
                " count: text('orb-count'), banner: text('banner'), orbs: document.getElementById('jar').dataset.orbs,"
                " jar: orbOverlay.state.orbs.map(o => [o.Id, o.Location.X, o.Location.Y]),"
                f" samples: {json.dumps([xy for _, xy in points])}.map(([x, y]) => {{ const p = orbOverlay.pixelOf(x, y);"
                " return Array.from(c.getImageData(Math.round(p.x), Math.round(p.y), 1, 1).data); }) }; })()")
            caught_up = (shown["drawn"] and listener.messages == heard and shown["score"] == str(score)
                         and shown["best"] == str(best) and shown["orbs"] == str(len(in_jar))
                         and shown["jar"] == [[o["Id"], o["Location"]["X"], o["Location"]["Y"]] for o in in_jar])
            if caught_up:
                break
            if time.monotonic() > deadline:
                raise AssertionError(f"the page never showed score {score}, best {best} and the {len(in_jar)} orbs of "
                                     f"the last update; it says: {await page.text('status')!r} and shows score "
                                     f"{shown['score']}, best {shown['best']} and {shown['orbs']} orbs")
            await asyncio.sleep(0.1)
        self.assertEqual(shown["count"], f"{len(in_jar)} orbs in the jar")
        self.assertEqual(shown["banner"], f"GAME OVER · {loss['Score']}")
        if sample:
            # A full jar at the loss leaves most orbs' points in sight.
            self.assertGreater(len(points), len(in_jar) // 2, in_jar)
        levels = [nearest_level(rgba[:3]) for rgba in shown["samples"]]
        self.assertEqual(levels, [o["Index"] for o, _ in points],
                         {"samples": shown["samples"], "orbs (level, x, y, radius)": [
                             (o["Index"], o["Location"]["X"], o["Location"]["Y"], o["Radius"]) for o in in_jar]})
        self.assertTrue(all(rgba[3] == 255 for rgba in shown["samples"]), shown["samples"])

    async def test_the_lost_games_late_events_keep_the_loss_on_show_until_a_new_game(self):
        """After a loss the lost game still speaks: the rest of its last frame (here a new preview
        orb, a merge and the step's update) and, after a restart, its frames until the new game has
        loaded. A server of our own plays that to the page on a free port."""
        def orb(id, level, x, y, state=3):
            return {"Id": id, "Index": level, "State": state, "Location": {"X": x, "Y": y},
                    "Velocity": {"X": 0.0, "Y": 0.0}, "Radius": 0.3 + 0.1 * level}

        def update(score, orbs):
            return {"Preview": orb("p", 2, 4.3, 4.3, 1), "Player": {"Location": 0.0, "Orb": None}, "Orbs": orbs,
                    "Score": score, "Charge": 0.0, "OpCode": bot.UPDATE}

        lost_jar = [orb("a", 3, -1.0, -4.0), orb("b", 5, 1.0, -3.8)]
        merged = [orb("d", 2, 2.0, -4.2, 4), orb("e", 2, 2.0, -3.6, 4)]
        phases = [
            # (events, the score, orbs and banner the page shows after them)
            ([update(40, lost_jar + merged), {"Score": 40, "Highscore": 40, "OpCode": bot.LOOSE},
              {"Orb": orb("p2", 1, 4.3, 4.3, 1), "OpCode": bot.PREVIEW},
              {"Mergers": merged, "Score": 43, "Charge": 3.0, "OpCode": bot.COMBINATION},
              update(43, lost_jar + [orb("c", 3, 2.0, -3.9)])],
             "43", "3", "GAME OVER · 40"),
            # The restart: the lost game's last frames, then the new game's preview and update.
            ([update(43, lost_jar + [orb("c", 3, 2.1, -4.0)]), {"Orb": orb("p3", 2, 4.3, 4.3, 1), "OpCode": bot.PREVIEW},
              update(0, [])],
             "0", "0", None),
        ]
        go = asyncio.Queue()

        async def play(ws, path=None):
            while (events := await go.get()) is not None:
                for event in events:
                    await ws.send(json.dumps(event, separators=(",", ":")))

        async with websockets.serve(play, "127.0.0.1", 0) as server:
            port = server.sockets[0].getsockname()[1]
            page = await self.browser.open(self.url(query=f"?fast=1&port={port}"))
            await page.status_has(f"Connected to the game at ws://127.0.0.1:{port}")
            sent = 0
            for events, score, orbs, banner in phases:
                with self.subTest(score=score, banner=banner):
                    await go.put(events)
                    sent += len(events)
                    await page.wait_for(f"orbOverlay.stats.drawn === {sent}", f"a picture of all {sent} messages")
                    self.assertEqual(await page.text("score"), score)
                    self.assertEqual(await page.evaluate("document.getElementById('jar').dataset.orbs"), orbs)
                    self.assertEqual(await page.evaluate("document.getElementById('banner').hidden"), banner is None)
                    if banner:
                        self.assertEqual(await page.text("banner"), banner)
            self.assertEqual(await page.evaluate("orbOverlay.state.feed[0].note"), "New game")
            await go.put(None)

    async def test_pages_from_another_host_or_a_file_are_refused_and_say_so(self):
        game = self.game()
        port = self.server.port
        cases = [
            # (address, origin the browser sends, what the page says)
            (self.url(host="overlay.example"), f"http://overlay.example:{port}",
             f"the game refuses pages from http://overlay.example:{port}: it accepts only pages served on this "
             f"machine (localhost, 127.0.0.1) and streaming programs' browser sources. Open "
             f"http://localhost:{port}/ instead"),
            ("file://" + os.path.join(PAGE_DIR, "index.html"), "null",
             "the game refuses pages opened from a file (they send Origin: null). Serve this folder instead: "
             "run python3 -m http.server --bind 127.0.0.1 in examples/overlay and open http://localhost:8000/"),
        ]
        for address, origin, words in cases:
            with self.subTest(origin=origin):
                page = await self.browser.open(address)
                await page.status_has(CANNOT)
                await page.status_has(words)
                # The refusal is the game's: it logged the page's origin, again at each try.
                deadline = time.monotonic() + PATIENCE
                while game.count(REFUSED + origin) < 2 and time.monotonic() < deadline:
                    await asyncio.sleep(0.1)
                self.assertGreaterEqual(game.count(REFUSED + origin), 2, game.tail())
                # Never let in: the page heard nothing. (The game's count of opened connections
                # would say nothing of it: other programs on this machine may connect to the
                # fixed port.)
                self.assertEqual(await page.evaluate("orbOverlay.stats.messages"), 0, "no refused page was let in")


if __name__ == "__main__":
    unittest.main()
