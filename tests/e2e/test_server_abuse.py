"""The server under abuse, against the built program: a lock-step bot beside 63 clients flooding
it with texts, a bot connecting while another process connects and closes as fast as it can,
every connection taken by clients that went quiet, and a client that stops inside a frame.

Every game here picks a free port (--port 0), so this script runs beside the others. Nothing is
timed against a figure of speed: each check waits for a behaviour, with a deadline far beyond
what a slow, busy machine needs.
"""
import asyncio
import json
import os
import re
import select
import selectors
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import websockets

BIN = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 and not sys.argv[1].startswith("--") else "build/orbmerge")
ANNOUNCE = re.compile(r"^orbmerge listening on ws://127\.0\.0\.1:(\d+)\n$")
PATIENCE = 90
AVAILABLE, UPDATE, LOOSE = 3, 4, 5
REQUEST = ("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n")
REPLY_START = b"HTTP/1.1 101 Switching Protocols\r\n"
CLOSED = "Client closed a connection"


def frame(payload=b"", opcode=0x1):
    """A masked client frame; the zero mask leaves the payload as it is."""
    n = len(payload)
    head = bytes([0x80 | opcode])
    if n <= 125:
        head += bytes([0x80 | n])
    else:
        head += bytes([0x80 | 126]) + struct.pack(">H", n)
    return head + b"\0\0\0\0" + payload


class Program:
    """One headless run on a free port, its log in a file."""

    def __init__(self, *args):
        self.folder = tempfile.TemporaryDirectory(prefix="orb-abuse-")
        self.log = open(os.path.join(self.folder.name, "game.log"), "w+")
        self.proc = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", "--", BIN, "--headless", "--scene", "Main", "--data-dir",
             self.folder.name, "--log", "--port", "0", *args],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=self.log)
        line = self.proc.stdout.readline().decode()
        match = ANNOUNCE.match(line)
        if not match:
            raise AssertionError(f"no announcement, got {line!r}")
        self.port = int(match.group(1))
        self.url = f"ws://127.0.0.1:{self.port}/"

    def lines(self):
        self.log.flush()
        with open(self.log.name) as f:
            return [re.sub(r"^\[\w+\] ", "", line.rstrip("\n")) for line in f]

    def count(self, text):
        return sum(text in line for line in self.lines())

    def wait_line(self, text, times=1, timeout=PATIENCE):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.count(text) >= times:
                return True
            time.sleep(0.05)
        return False

    def stop(self):
        self.proc.kill()
        self.proc.wait()
        self.log.close()
        self.folder.cleanup()


def upgrade(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=PATIENCE)
    s.sendall(REQUEST.encode())
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(4096)
        if not chunk:
            raise AssertionError("the upgrade was refused")
        data += chunk
    assert data.startswith(REPLY_START), data
    return s


class Readers(threading.Thread):
    """Reads and throws away whatever comes to the sockets, so that none of them is a client
    that does not read."""

    def __init__(self, socks):
        super().__init__(daemon=True)
        self.selector = selectors.DefaultSelector()
        for s in socks:
            s.setblocking(False)
            self.selector.register(s, selectors.EVENT_READ)
        self.running = True
        self.ended = 0  # connections the other side ended
        self.start()

    def run(self):
        while self.running and self.selector.get_map():
            for key, _ in self.selector.select(0.1):
                try:
                    if not key.fileobj.recv(1 << 20):
                        self.selector.unregister(key.fileobj)
                        self.ended += 1
                except BlockingIOError:
                    pass
                except OSError:
                    self.selector.unregister(key.fileobj)
                    self.ended += 1

    def finish(self):
        self.running = False
        self.join(PATIENCE)


def connect_and_close(port):
    """Another process's flood of connections that close at once (this script with
    --connect-flood), until it is ended. It says "flooding" on standard output once a thousand
    connections have been made."""
    made = 0
    while True:
        try:
            socket.create_connection(("127.0.0.1", port)).close()
            made += 1
            if made == 1000:
                print("flooding", flush=True)
        except OSError:
            time.sleep(0.001)  # a refused connect: try again, without spinning


async def first_event(url):
    """A bot's upgrade and the first event it hears (the state the game sends it)."""
    async with websockets.connect(url, open_timeout=10, ping_interval=None) as ws:
        return json.loads(await asyncio.wait_for(ws.recv(), 10))["OpCode"]


def flood(port, clients):
    """`clients` upgraded connections, each sending bursts of empty texts as fast as the game
    lets it and reading whatever comes back. Runs as a process of its own (this script with
    --flood), so that the bot's interpreter is its own: it says "ready" on standard output once
    every connection is upgraded, floods until its standard input closes, and then prints how many
    of its connections the game closed."""
    socks = [upgrade(port) for _ in range(clients)]
    readers = Readers(socks)
    burst = frame() * 512
    stop = threading.Event()

    def send(s):
        while not stop.is_set():
            try:
                s.send(burst)
            except BlockingIOError:
                # Until the game has read enough to take more.
                select.select([], [s], [], 1)
            except OSError:
                return
    threads = [threading.Thread(target=send, args=(s,), daemon=True) for s in socks]
    for t in threads:
        t.start()
    print("ready", flush=True)
    sys.stdin.read()
    stop.set()
    readers.finish()
    print(readers.ended, flush=True)


class Flooder:
    """The flooding process, with a deadline on every wait: a flooder that fails or hangs ends
    the test with what it said instead of holding it up."""

    def __init__(self, port, clients):
        self.proc = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--flood", str(port), str(clients)],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.ready = threading.Event()
        self.lines = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.append(line.strip())
            if line.strip() == "ready":
                self.ready.set()

    def stop(self):
        """How many of the flood's connections the game closed (None if the flooder said nothing)."""
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
                self.proc.wait(PATIENCE)
            except (subprocess.TimeoutExpired, OSError):
                self.proc.kill()
                self.proc.wait()
        counts = [line for line in self.lines if line.isdigit()]
        return int(counts[-1]) if counts else None


class LockStepBesideAFlood(unittest.TestCase):
    def test_a_bot_beside_63_flooding_clients_gets_each_of_its_batches_answered(self):
        game = Program("--lockstep", "--fast", "--seed", "3")
        self.addCleanup(game.stop)
        flooders = []

        async def play(rounds):
            async with websockets.connect(game.url, max_size=None, ping_interval=None) as ws:
                while json.loads(await asyncio.wait_for(ws.recv(), PATIENCE))["OpCode"] != UPDATE:
                    pass
                flooders.append(Flooder(game.port, 63))
                self.assertTrue(flooders[0].ready.wait(PATIENCE), "the flood's connections were upgraded")
                heard, orbs, tree = [], [], '{"OpCode":2}'
                for _ in range(rounds):
                    await ws.send(tree)
                    # The flood's batches end with updates too; this drop's is the first after
                    # its orb in the hand (or its loss), which nothing else raises. An event's
                    # operation code is its last member.
                    seen, others = None, 0
                    while True:
                        text = await asyncio.wait_for(ws.recv(), PATIENCE)
                        code = int(text[text.rindex(":") + 1:-1])
                        if code == UPDATE and seen:
                            break
                        if code == UPDATE:
                            others += 1
                        if code in (AVAILABLE, LOOSE):
                            seen = code
                    heard.append(others)
                    if seen == AVAILABLE:
                        orbs.append(json.loads(text)["Player"]["Orb"]["Id"])
                    tree = '{"OpCode":4}' if seen == LOOSE else '{"OpCode":2}'
                return heard, orbs

        try:
            heard, orbs = asyncio.run(play(20))
        finally:
            dropped = flooders[0].stop() if flooders else None
        # Every drop was answered with the update of its own batch: a new orb in the hand each time.
        self.assertEqual(len(heard), 20)
        self.assertGreater(len(orbs), 0)
        self.assertEqual(len(set(orbs)), len(orbs))
        # The flooders were slowed down, not dropped.
        self.assertEqual(dropped, 0)
        print(f"\nother batches' updates between a drop and its own: at most {max(heard)}, "
              f"median {sorted(heard)[len(heard) // 2]}", file=sys.stderr)


class Connections(unittest.TestCase):
    def setUp(self):
        self.game = Program()
        self.addCleanup(self.game.stop)

    def test_a_bot_gets_in_and_hears_its_state_under_a_connect_and_close_flood(self):
        flood = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--connect-flood", str(self.game.port)],
                                 stdout=subprocess.PIPE, text=True)
        try:
            # The flood in full swing before the bot comes.
            ready, _, _ = select.select([flood.stdout], [], [], PATIENCE)
            self.assertTrue(ready and flood.stdout.readline().strip() == "flooding", "the flood began")
            for _ in range(5):
                # Within ten seconds. A newcomer beyond the 16 clients in their handshake drops
                # the one that has waited longest, which on a starved machine may be the bot
                # before its request is read: it connects again, as a bot would.
                deadline = time.monotonic() + 10
                while True:
                    try:
                        self.assertIn(asyncio.run(first_event(self.game.url)), (1, 2, 3, 4, 5))
                        break
                    except (OSError, EOFError, asyncio.TimeoutError, websockets.exceptions.WebSocketException):
                        if time.monotonic() > deadline:
                            raise
        finally:
            flood.kill()
            flood.wait(PATIENCE)

    def test_a_newcomer_takes_the_place_of_a_connection_idle_past_the_limit(self):
        started = time.monotonic()  # before any of them has said its last word
        quiet = [upgrade(self.game.port) for _ in range(64)]
        readers = Readers(quiet)
        self.addCleanup(readers.finish)
        refused = "Too many connections (64); a new client was refused."
        with self.assertRaises(Exception):
            upgrade(self.game.port)
        self.assertTrue(self.game.wait_line(refused))
        # Past the 30 seconds a connection may go without a frame, the next one gets in, and not
        # before: a newcomer is refused until then, so it tries again until it is let in.
        deadline = started + 30 + PATIENCE
        while True:
            try:
                event = asyncio.run(first_event(self.game.url))
                break
            except (OSError, EOFError, asyncio.TimeoutError, websockets.exceptions.WebSocketException):
                self.assertLess(time.monotonic(), deadline, "a newcomer got in past the idle limit")
                self.game.wait_line(refused, times=self.game.count(refused) + 1, timeout=1.0)
        self.assertGreaterEqual(time.monotonic() - started, 30)
        self.assertIn(event, (1, 2, 3, 4, 5))
        self.assertTrue(self.game.wait_line("Every connection is taken; the one idle longest ("))
        self.assertTrue(self.game.wait_line(CLOSED))
        for s in quiet:
            s.close()

    def test_a_client_that_stops_inside_a_frame_is_dropped_after_five_seconds(self):
        stuck = upgrade(self.game.port)
        started = time.monotonic()
        stuck.sendall(frame(b'{"OpCode":2}')[:5])
        dropped = "Client did not complete a frame within 5000 ms; closing the connection."
        # Others are served meanwhile.
        self.assertIn(asyncio.run(first_event(self.game.url)), (1, 2, 3, 4, 5))
        self.assertTrue(self.game.wait_line(dropped))
        self.assertGreaterEqual(time.monotonic() - started, 4.5)
        stuck.settimeout(PATIENCE)
        try:
            while stuck.recv(65536):
                pass
        except ConnectionResetError:
            pass
        stuck.close()


if __name__ == "__main__":
    if sys.argv[1:2] == ["--flood"]:
        flood(int(sys.argv[2]), int(sys.argv[3]))
    elif sys.argv[1:2] == ["--connect-flood"]:
        connect_and_close(int(sys.argv[2]))
    else:
        unittest.main()
