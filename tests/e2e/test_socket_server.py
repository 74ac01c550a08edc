"""The game's WebSocket server as its clients meet it: the built program on 127.0.0.1:3141 with
sockets switched on in its settings file, and real clients (python3-websockets, websocket-client,
node-ws and raw sockets) connecting, talking, pinging, leaving and misbehaving.

The port is fixed, so everything that starts the program with sockets on lives in this one
script and runs one game at a time; a game that finds the port taken by a program started by
someone else waits for it and tries again.
"""
import asyncio
import json
import os
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import unittest

import websocket  # websocket-client
import websockets

from orbgame import BUSY, CLOSED, LISTENING, OPENED, PORT, SENT, TIMEOUT, Game, sanitized

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
URL = f"ws://127.0.0.1:{PORT}/"
SUMMARY = " more messages within a second; they were not logged one by one."
STOPPED = "SocketException The listener was stopped"
# The play scene's preview is filled again a moment after the first orb moves to the hand: the
# scene is up and its frames run.
REFILLED = "InitializeFruit"
NODE_ENV = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH", "/usr/share/nodejs"))

REQUEST = (
    "GET / HTTP/1.1\r\nHost: 127.0.0.1:3141\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n{extra}\r\n"
)
REPLY_START = b"HTTP/1.1 101 Switching Protocols\r\n"


def profile_plain(path, key):
    """The profile file's content as the openssl tool decrypts it under `key`."""
    with open(path, "rb") as f:
        data = f.read()
    r = subprocess.run(["openssl", "enc", "-d", "-aes-128-cbc", "-K", key, "-iv", data[:16].hex()],
                       input=data[16:], capture_output=True, timeout=TIMEOUT)
    if r.returncode != 0:
        raise AssertionError(f"openssl cannot decrypt {path}: {r.stderr!r}")
    return json.loads(r.stdout)


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def listening_sockets(pid):
    """The TCP sockets the process `pid` listens on, as (address, port) pairs."""
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
        except OSError:
            continue
        if target.startswith("socket:["):
            inodes.add(target[8:-1])
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for row in f.readlines()[1:]:
                cols = row.split()
                if cols[3] == "0A" and cols[9] in inodes:  # 0A: LISTEN
                    address, port = cols[1].split(":")
                    found.append((address, int(port, 16)))
    return found


def raw_connect(receive_buffer=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    s.settimeout(TIMEOUT)
    s.connect(("127.0.0.1", PORT))
    return s


def read_reply(s):
    """The bytes up to the blank line that ends the server's reply; b'' when it closed first."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(4096)
        if not chunk:
            return data
        data += chunk
    return data


def upgrade(extra=""):
    s = raw_connect()
    s.sendall(REQUEST.format(extra=extra).encode())
    reply = read_reply(s)
    assert reply.startswith(REPLY_START), reply
    return s


def frame(opcode, payload=b"", fin=True, masked=True, announce=None):
    """A client frame; `announce` claims a payload length other than the real one."""
    n = len(payload) if announce is None else announce
    head = bytes([(0x80 if fin else 0) | opcode])
    bit = 0x80 if masked else 0
    if n <= 125:
        head += bytes([bit | n])
    elif n <= 0xFFFF:
        head += bytes([bit | 126]) + struct.pack(">H", n)
    else:
        head += bytes([bit | 127]) + struct.pack(">Q", n)
    if not masked:
        return head + payload
    key = b"\x37\xfa\x21\x3d"
    return head + key + bytes(b ^ key[i % 4] for i, b in enumerate(payload))


def read_frame(s):
    def exact(n):
        data = b""
        while len(data) < n:
            chunk = s.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data
    b0, b1 = exact(2)
    n = b1 & 0x7F
    if n == 126:
        n = struct.unpack(">H", exact(2))[0]
    elif n == 127:
        n = struct.unpack(">Q", exact(8))[0]
    return b0, exact(n)


def ends(s, timeout=TIMEOUT):
    """True when the server ends the connection (in order or by reset) within `timeout`.
    The socket is closed either way."""
    s.settimeout(timeout)
    try:
        while True:
            if not s.recv(65536):
                return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False
    finally:
        s.close()


def reset(s):
    """Goes away without a close frame, the kernel resetting the connection."""
    s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()


def pong(ws, payload, texts=None):
    """Pings and reads up to the pong, keeping the event texts that arrive before it."""
    ws.ping(payload)
    while True:
        opcode, data = ws.recv_data(control_frame=True)
        if opcode == websocket.ABNF.OPCODE_PONG:
            return data
        if opcode != websocket.ABNF.OPCODE_TEXT:
            raise AssertionError(f"unexpected frame {opcode} {data!r}")
        if texts is not None:
            texts.append(data.decode())


def op(text):
    return json.loads(text)["OpCode"]


class Pinger(threading.Thread):
    """A websocket-client connection that pings every 20 ms, checks each pong and keeps the game's
    events, so that a test can tell the server kept serving it while other clients misbehaved."""

    def __init__(self):
        super().__init__(daemon=True)
        self.ws = websocket.create_connection(URL, timeout=TIMEOUT)
        self.running = True
        self.pongs = 0
        self.events = []
        self.failure = None

    def run(self):
        try:
            while self.running:
                payload = struct.pack(">I", self.pongs)
                answer = pong(self.ws, payload, self.events)
                if answer != payload:
                    raise AssertionError(f"expected the pong {payload!r}, got {answer!r}")
                self.pongs += 1
                time.sleep(0.02)
        except Exception as e:  # noqa: BLE001 - reported by finish()
            self.failure = e

    def finish(self):
        """Stops the pings (the one under way is read to its pong first); the failure, if any.
        Also the tear-down's last resort: closing the connection ends a thread still waiting."""
        self.running = False
        if self.is_alive():
            self.join(timeout=TIMEOUT)
        self.ws.close()
        return self.failure


class ServerTest(unittest.TestCase):
    def start(self, **kwargs):
        game = Game(BIN, **kwargs)
        self.addCleanup(game.stop)
        return game

    def listening(self, **kwargs):
        game = self.start(**kwargs)
        game.wait_listening()
        return game


class SwitchedOff(ServerTest):
    def test_nothing_listens_without_the_setting(self):
        for config in (None, {"SocketEnabled": False}):
            with self.subTest(config=config):
                game = self.start(config=config)
                # With the setting on, the server listens before the preview is refilled: once
                # the scene has got that far, nothing listens and nothing will.
                self.assertTrue(game.wait_line(REFILLED, times=2), game.lines[-20:])
                self.assertTrue(game.alive())
                self.assertEqual(listening_sockets(game.proc.pid), [])
                self.assertEqual(game.count(LISTENING), 0)
                game.stop()
        # And with it on, that same look finds the loopback listener.
        game = self.listening()
        self.assertEqual(listening_sockets(game.proc.pid), [("0100007F", PORT)])


class Clients(ServerTest):
    def setUp(self):
        self.game = self.listening()

    def test_python_websockets_client_sends_pings_and_closes(self):
        async def talk():
            # The close waits for the server to end the connection, which it does at once.
            async with websockets.connect(URL, open_timeout=TIMEOUT, close_timeout=TIMEOUT) as ws:
                await ws.send('{"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":2,"Delay":0.8}]}')
                await ws.send("not an instruction")
                pong = await ws.ping(b"\x01\x02\x03\x04")
                await asyncio.wait_for(pong, TIMEOUT)
                return ws
        ws = asyncio.run(talk())
        # No close frame comes back: the server ends the TCP connection.
        self.assertEqual(ws.close_code, 1006)
        g = self.game
        self.assertTrue(g.wait_line(CLOSED))
        self.assertEqual(g.count(OPENED), 1)
        self.assertEqual(g.count(SENT + '{"OpCode":1,"Arguments":[2.3,1],"Children":[{"OpCode":2,"Delay":0.8}]}'), 1)
        self.assertEqual(g.count(SENT + "not an instruction"), 1)
        # A text is logged as received, and one that is no instruction with its reason; nothing
        # else is said about it.
        self.assertFalse([line for line in g.lines if "exception" in line.lower() or "failed" in line])

    def test_websocket_client_origins(self):
        upgraded = ["http://127.0.0.1:3141", "http://localhost:8080", "https://[::1]:3000", "http://absolute",
                    "HTTP://LOCALHOST"]
        refused = ["null", "http://example.com", "http://localhost.example.com", "http://127.0.0.1.example.com",
                   "file://", "http://127.0.0.1:99999"]
        for origin in upgraded:
            with self.subTest(origin=origin):
                ws = websocket.create_connection(URL, timeout=TIMEOUT, origin=origin)
                ws.send(f"from {origin}")
                self.assertTrue(self.game.wait_line(SENT + f"from {origin}"))
                ws.close()
        with self.subTest(origin="none"):
            ws = websocket.create_connection(URL, timeout=TIMEOUT, suppress_origin=True)
            ws.send("without an origin")
            self.assertTrue(self.game.wait_line(SENT + "without an origin"))
            ws.close()
        for origin in refused:
            with self.subTest(origin=origin):
                with self.assertRaises(websocket.WebSocketException):
                    websocket.create_connection(URL, timeout=TIMEOUT, origin=origin)
                self.assertTrue(self.game.wait_line(
                    f"Request comes from an origin that is not on this device: {origin}"))
        # The default origin websocket-client sends is this device's.
        ws = websocket.create_connection(URL, timeout=TIMEOUT)
        ws.close()
        self.assertTrue(self.game.wait_line(CLOSED, times=len(upgraded) + 2))
        self.assertEqual(self.game.count(OPENED), len(upgraded) + 2)

    def test_node_ws_client(self):
        script = r"""
const WebSocket = require('ws');
const ws = new WebSocket('ws://127.0.0.1:3141/game');
ws.on('open', () => { console.log('open'); ws.send('{"OpCode":3}'); ws.ping(Buffer.from([1, 2, 3, 4])); });
ws.on('pong', (data) => { console.log('pong ' + data.toString('hex')); ws.close(1000); });
ws.on('close', (code) => { console.log('closed ' + code); process.exit(0); });
ws.on('error', (e) => { console.log('error ' + e.message); process.exit(1); });
setTimeout(() => { console.log('timeout'); process.exit(2); }, %d);
""" % (TIMEOUT * 1000)
        r = subprocess.run(["node", "-e", script], env=NODE_ENV, capture_output=True, timeout=TIMEOUT + 30)
        out = r.stdout.decode().split("\n")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(out[:3], ["open", "pong 01020304", "closed 1006"])
        self.assertTrue(self.game.wait_line(SENT + '{"OpCode":3}'))
        self.assertTrue(self.game.wait_line(CLOSED))

    def test_two_clients_at_once(self):
        a = websocket.create_connection(URL, timeout=TIMEOUT)
        b = websocket.create_connection(URL, timeout=TIMEOUT)
        self.assertTrue(self.game.wait_line(OPENED, times=2))
        heard = {"a": [], "b": []}
        for i in range(5):
            a.send(f"a{i}")
            b.send(f"b{i}")
        for ws, name in ((a, "a"), (b, "b")):
            self.assertEqual(pong(ws, name.encode(), heard[name]), name.encode())
        for i in range(5):
            self.assertTrue(self.game.wait_line(SENT + f"a{i}"))
            self.assertTrue(self.game.wait_line(SENT + f"b{i}"))

        # Both hear the game: the same events in the same order, update snapshots among them.
        def common():
            """How many events b heard that a heard too, in a row from b's first."""
            if not heard["b"] or heard["b"][0] not in heard["a"]:
                return 0
            start = heard["a"].index(heard["b"][0])
            return min(len(heard["a"]) - start, len(heard["b"]))
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline and not (common() > 3 and 4 in [op(t) for t in heard["b"]]):
            for ws, name in ((a, "a"), (b, "b")):
                pong(ws, b"sync", heard[name])
        self.assertTrue(heard["b"])
        self.assertIn(heard["b"][0], heard["a"])
        start = heard["a"].index(heard["b"][0])
        self.assertGreater(common(), 3)
        self.assertEqual(heard["a"][start:start + common()], heard["b"][:common()])
        self.assertIn(4, [op(t) for t in heard["b"]])

        # A drop sent by either is executed, and the next orb in the hand is announced to both.
        for sender in (a, b):
            seen = {"a": [], "b": []}
            sender.send('{"OpCode":2}')
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and not all(3 in [op(t) for t in seen[n]] for n in seen):
                for ws, name in ((a, "a"), (b, "b")):
                    pong(ws, b"wait", seen[name])
            for name in seen:
                self.assertIn(3, [op(t) for t in seen[name]], name)

        a.close()
        self.assertTrue(self.game.wait_line(CLOSED))
        # The other one is untouched by its neighbour leaving.
        b.send("b after a left")
        self.assertTrue(self.game.wait_line(SENT + "b after a left"))
        self.assertEqual(pong(b, b"still"), b"still")
        b.close()

    def test_a_restart_instruction_keeps_the_server_and_every_client(self):
        a = websocket.create_connection(URL, timeout=TIMEOUT)
        b = websocket.create_connection(URL, timeout=TIMEOUT)
        self.assertTrue(self.game.wait_line(OPENED, times=2))
        a.send('{"OpCode":4}')
        # The new game's first orb arrives in the hand: both hear it on their old connections.
        for ws in (a, b):
            heard = []
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline and 3 not in [op(t) for t in heard]:
                pong(ws, b"r", heard)
            self.assertIn(3, [op(t) for t in heard])
        self.assertEqual(self.game.count(CLOSED), 0)
        self.assertEqual(self.game.count(LISTENING), 1)
        self.assertEqual(self.game.count(STOPPED), 0)
        b.send("still heard after the restart")
        self.assertTrue(self.game.wait_line(SENT + "still heard after the restart"))
        c = websocket.create_connection(URL, timeout=TIMEOUT)
        self.assertTrue(self.game.wait_line(OPENED, times=3))
        for ws in (a, b, c):
            ws.close()

    def test_clients_that_vanish_without_a_close_frame_are_closed(self):
        # A client process killed outright, a socket closed in order and one reset. The client
        # process holds its connection until it is killed (or its standard input ends with us).
        killed = subprocess.Popen([sys.executable, "-c", (
            "import websocket, sys\n"
            f"ws = websocket.create_connection('{URL}', timeout={TIMEOUT})\n"
            "print('open', flush=True)\n"
            "sys.stdin.read()\n")], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

        def end_client():
            killed.kill()
            killed.wait()
            killed.stdin.close()
            killed.stdout.close()
        self.addCleanup(end_client)
        self.assertEqual(killed.stdout.readline(), b"open\n")
        ordered = upgrade()
        resets = upgrade()
        self.assertTrue(self.game.wait_line(OPENED, times=3))
        killed.kill()
        killed.wait()
        ordered.close()
        reset(resets)
        self.assertTrue(self.game.wait_line(CLOSED, times=3))


class OrderlyExit(ServerTest):
    def test_clients_see_the_end_when_the_run_is_over(self):
        # A run of a few seconds and a client served in it. A slow machine may spend a run's
        # seconds starting up, before the client is served: then a run twice as long follows.
        seconds, deadline = 3, time.monotonic() + TIMEOUT
        while True:
            game = self.start(seconds=seconds)
            opcodes = self.frames_to_the_end(game)
            if opcodes is not None:
                break
            self.assertLess(time.monotonic(), deadline, "no run lasted until a client was served")
            game.stop()
            seconds *= 2
        # Events until the end, and no close frame: the connection just ends.
        self.assertEqual(opcodes, {0x81})
        self.assertEqual(game.proc.wait(timeout=TIMEOUT), 0)
        self.assertTrue(game.wait_line(STOPPED))

    def frames_to_the_end(self, game):
        """The opcodes of the frames a client reads from its upgrade until the connection ends;
        None when the run was over before the client was opened and heard an event."""
        if not game.listens():
            return None
        try:
            raw = upgrade()
        except (OSError, AssertionError):
            # Refused or cut off in the handshake: only because the run is over.
            game.proc.wait(timeout=TIMEOUT)
            return None
        opcodes = set()
        with raw:
            try:
                while True:
                    opcodes.add(read_frame(raw)[0])
            except (EOFError, ConnectionResetError):
                pass
        if not game.wait_line(OPENED) or not opcodes:
            return None
        return opcodes


class QuitSignals(ServerTest):
    KEY = "000102030405060708090a0b0c0d0e0f"

    def test_a_quit_signal_saves_the_best_score_closes_the_clients_and_exits_with_zero(self):
        # Merges come in bursts, and the profile is written at most once a second: the signal,
        # sent the moment a merge is heard, often finds the newest best score still waiting to be
        # saved.
        game = self.listening(env={"ORBMERGE_PROFILE_KEY": self.KEY})
        score = asyncio.run(self.merge_then_signal(game, signal.SIGTERM))
        self.assertEqual(game.proc.wait(timeout=TIMEOUT), 0)
        self.assertTrue(game.wait_line("Received SIGTERM; quitting."))
        saved = profile_plain(os.path.join(game.folder.name, "profile.json"), self.KEY)
        self.assertGreaterEqual(saved["Highscore"], score)
        self.assertTrue(game.wait_line(STOPPED))

    def test_interrupts_and_hangups_end_the_run_the_same_way(self):
        for number in (signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name):
                game = self.start(config={"SocketEnabled": False}, wait_for_port=False)
                self.assertTrue(game.wait_line(REFILLED))
                game.proc.send_signal(number)
                self.assertEqual(game.proc.wait(timeout=TIMEOUT), 0)
                self.assertTrue(game.wait_line(f"Received {number.name}; quitting."))
                game.stop()

    @staticmethod
    async def merge_then_signal(game, number, merges=2):
        """Drops an orb each time one is in the hand until `merges` merges were heard, then sends
        the signal and reads until the server ends the connection. The last score heard."""
        async with websockets.connect(URL, open_timeout=TIMEOUT, close_timeout=TIMEOUT) as ws:
            scores = []
            while len(scores) < merges:
                event = json.loads(await asyncio.wait_for(ws.recv(), TIMEOUT))
                if event["OpCode"] == 3:
                    await ws.send('{"OpCode":2}')
                elif event["OpCode"] == 1:
                    scores.append(event["Score"])
                elif event["OpCode"] == 5:
                    await ws.send('{"OpCode":4}')
            game.proc.send_signal(number)
            try:
                while True:
                    await asyncio.wait_for(ws.recv(), TIMEOUT)
            except websockets.ConnectionClosed:
                pass
            return scores[-1]


class BusyPort(ServerTest):
    def test_a_second_game_logs_the_taken_port_and_goes_on(self):
        first = self.listening()
        # The second runs a few seconds; should it end before its scene got to the port (a slow
        # machine's start), a run twice as long follows.
        seconds, deadline = 3, time.monotonic() + TIMEOUT
        while True:
            second = self.start(seconds=seconds, wait_for_port=False)
            if second.wait_line(BUSY):
                break
            self.assertFalse(second.alive(), "the second game neither ended nor logged the taken port")
            self.assertLess(time.monotonic(), deadline, "no run of the second game got to the port")
            second.stop()
            seconds *= 2
        self.assertEqual(second.proc.wait(timeout=TIMEOUT), 0)
        self.assertEqual(second.count(LISTENING), 0)
        # The first still serves.
        ws = websocket.create_connection(URL, timeout=TIMEOUT)
        ws.send("to the first")
        self.assertTrue(first.wait_line(SENT + "to the first"))
        ws.close()


class HostileClients(ServerTest):
    """Misbehaving raw clients, each dropped on its own, while a real client keeps being served."""

    def setUp(self):
        self.game = self.listening()
        self.pinger = Pinger()
        self.addCleanup(self.pinger.finish)  # also when a check below fails
        self.pinger.start()
        self.assertTrue(self.game.wait_line(OPENED))

    def tearDown(self):
        # An update snapshot comes every 30 physics steps: the pinger hears one soon, unless it
        # has failed.
        deadline = time.monotonic() + TIMEOUT
        while (time.monotonic() < deadline and self.pinger.is_alive()
               and 4 not in [op(t) for t in list(self.pinger.events)]):
            time.sleep(0.05)
        failure = self.pinger.finish()
        self.assertIsNone(failure)
        self.assertGreater(self.pinger.pongs, 0)
        # It heard the game all along.
        self.assertIn(4, [op(t) for t in self.pinger.events])
        # The main loop still runs: a new client is opened and heard.
        ws = websocket.create_connection(URL, timeout=TIMEOUT)
        ws.send("after the hostile ones")
        # Behind whatever the hostile ones left queued, which a sanitizer build reads slowly.
        self.assertTrue(self.game.wait_line(SENT + "after the hostile ones", timeout=2 * TIMEOUT))
        ws.close()
        self.assertTrue(self.game.alive())

    def refused(self, data):
        """Sends `data` on a fresh connection; True when the server closes it without a reply."""
        s = raw_connect()
        s.sendall(data)
        try:
            reply = read_reply(s)
        except ConnectionResetError:
            reply = b""
        s.close()
        return reply == b""

    def test_a_silent_client_does_not_hold_up_the_next_and_is_dropped_after_five_seconds(self):
        silent = raw_connect()
        started = time.monotonic()
        served = SENT + "served while another says nothing"
        dropped = "Client did not complete its upgrade request within 5000 ms."
        ws = websocket.create_connection(URL, timeout=TIMEOUT)
        ws.send("served while another says nothing")
        self.assertTrue(self.game.wait_line(served))
        ws.close()
        self.assertTrue(ends(silent))
        self.assertGreaterEqual(time.monotonic() - started, 4.5)
        self.assertTrue(self.game.wait_line(dropped))
        # The next client was served while the silent one still held its place, not after.
        self.assertLess(self.game.lines.index(served), self.game.lines.index(dropped))

    def test_bad_requests_are_refused_and_the_listener_goes_on(self):
        cases = [
            ("repeated header", REQUEST.format(extra="Host: elsewhere\r\n").encode(),
             "Request repeats the header Host."),
            ("not http", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", "Request does not begin with GET."),
            ("post", REQUEST.replace("GET", "POST").format(extra="").encode(), "Request does not begin with GET."),
            ("too long", b"GET / HTTP/1.1\r\nX: " + b"a" * 20000, "Client sent an upgrade request longer than 16384 bytes."),
        ]
        for opened, (name, data, line) in enumerate(cases, start=2):
            with self.subTest(name):
                before = self.game.count(line)
                self.assertTrue(self.refused(data))
                self.assertTrue(self.game.wait_line(line, times=before + 1))
                # The next client is served; by then the refusal has had one line, not more.
                ws = websocket.create_connection(URL, timeout=TIMEOUT)
                self.assertTrue(self.game.wait_line(OPENED, times=opened))
                ws.close()
                self.assertEqual(self.game.count(line), before + 1)

    def test_a_frame_announcing_more_than_a_mebibyte_closes_that_connection(self):
        for announced in (1048577, 2 ** 63 + 5):
            with self.subTest(announced=announced):
                s = upgrade()
                s.sendall(frame(0x1, b"", announce=announced))
                self.assertTrue(ends(s))
                self.assertTrue(self.game.wait_line(
                    f"Client announced a frame of {announced} bytes, more than 1048576; closing the connection."))
        # Exactly a mebibyte is still taken; the log shows its beginning and its length.
        s = upgrade()
        s.sendall(frame(0x1, b"m" * 1048576))
        self.assertTrue(self.game.wait_line(SENT + "m" * 200 + "... (1048576 characters)"))
        s.close()

    def test_unexpected_frames_are_logged_and_the_connection_stays(self):
        s = upgrade()
        s.sendall(frame(0x1, b'{"OpCode":', fin=False) + frame(0x0, b"2}"))
        self.assertTrue(self.game.wait_line("Received unhandled Opcode: Continuation"))
        s.sendall(frame(0x2, b"\x00\x01"))
        self.assertTrue(self.game.wait_line("Received unhandled Opcode: Binary"))
        s.sendall(frame(0x3, b""))
        self.assertTrue(self.game.wait_line("Received unhandled Opcode: 3"))
        s.sendall(frame(0x1, b"unmasked", masked=False))
        self.assertTrue(self.game.wait_line(SENT))
        s.sendall(frame(0x1, b"bad \xff\xfe utf-8"))
        self.assertTrue(self.game.wait_line(SENT + "bad \ufffd\ufffd utf-8"))
        s.sendall(frame(0x9, b"still"))
        self.assertEqual(read_frame(s), (0x8A, b"still"))
        self.assertEqual(self.game.count(SENT + '{"OpCode":2}'), 0)
        s.close()

    def test_clients_that_reset_under_a_pong_raise_no_signal(self):
        for _ in range(20):
            s = upgrade()
            s.sendall(frame(0x9, b"x" * 125) * 50)
            reset(s)
        self.assertTrue(self.game.wait_line(CLOSED, times=20))

    def test_a_client_sending_faster_than_the_game_reads_does_not_fill_its_memory(self):
        # Mebibyte texts that are valid JSON (so each is read whole) as fast as the socket takes
        # them: the client is made to wait, and the game's memory stays near its usual size.
        # The game logs each text as it reads it, so what was sent and not yet read is known: it
        # never exceeds what the game may queue (8 MiB) and hold in hand, and the two sockets'
        # buffers. Unbounded reading would run far ahead of the log within the first texts.
        s = upgrade()
        big = frame(0x1, b"[" + b"1," * 524286 + b"1]")  # just under the largest frame
        read_prefix = SENT + "[1,1,1,1"
        buffered = 0
        for name in ("tcp_rmem", "tcp_wmem"):  # minimum, default, maximum
            with open(f"/proc/sys/net/ipv4/{name}") as f:
                buffered += int(f.read().split()[2])
        may_be_unread = 16 + buffered // len(big)
        # Freed texts stay resident for a while under AddressSanitizer (its quarantine).
        may_grow_kib = (256 + (512 if sanitized(BIN) else 0)) * 1024
        base = resident_kib(self.game.proc.pid)
        sent = 0
        sending = threading.Event()
        sending.set()

        def send():
            nonlocal sent
            try:
                while sending.is_set():
                    s.sendall(big)
                    sent += 1
            except OSError:
                pass
        sender = threading.Thread(target=send, daemon=True)
        try:
            sender.start()
            # Until the game has read twice what it may queue: the client has had to wait.
            deadline = time.monotonic() + TIMEOUT
            largest, unread, read = base, 0, 0
            while read < 16 and time.monotonic() < deadline:
                done = sent  # before the log is counted: an unread count never too high
                read = self.game.count_starting(read_prefix)
                unread = max(unread, done - read)
                largest = max(largest, resident_kib(self.game.proc.pid))
                time.sleep(0.05)
        finally:
            sending.clear()
            # A reset, so that what still waits in the game's receive buffer is thrown away;
            # the texts already queued are read in the next frames.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.shutdown(socket.SHUT_RDWR)
            sender.join(timeout=TIMEOUT)
            s.close()
        self.assertGreaterEqual(read, 16)
        self.assertLessEqual(unread, may_be_unread)
        self.assertLess(largest - base, may_grow_kib)
        self.assertTrue(self.game.alive())

    def test_clients_that_do_not_read_are_dropped_and_a_reading_one_hears_every_update(self):
        # Clients that ping and never read what comes back: their frames, pongs and events
        # alike, wait in their own queues until a frame is not taken within a second. The game
        # never waits for them; a reading client hears every update snapshot meanwhile.
        stuck = []
        for _ in range(20):
            s = raw_connect(receive_buffer=4096)
            s.sendall(REQUEST.format(extra="").encode())
            self.assertTrue(read_reply(s).startswith(REPLY_START))
            stuck.append(s)
        reader = websocket.create_connection(URL, timeout=TIMEOUT)
        self.addCleanup(reader.close)
        self.assertTrue(self.game.wait_line(OPENED, times=2 + len(stuck)))
        dropped = "Client did not take a frame within 1000 ms; closing the connection."
        pinging = threading.Event()
        pinging.set()

        def ping(s):
            s.setblocking(False)
            pings = frame(0x9, b"p" * 125) * 64
            while pinging.is_set():
                try:
                    s.send(pings)
                except BlockingIOError:
                    time.sleep(0.01)
                except OSError:
                    return
        threads = [threading.Thread(target=ping, args=(s,), daemon=True) for s in stuck]
        for t in threads:
            t.start()
        updates, arrivals = 0, []
        # The game's send buffer takes some 4 MiB of pongs, at its thousand frames a second from
        # one client: about 25 seconds on any machine, however fast, before a frame waits.
        deadline = time.monotonic() + 2 * TIMEOUT
        try:
            while self.game.count(dropped) < len(stuck) or updates < 5:
                self.assertLess(time.monotonic(), deadline, "the stuck clients were never dropped")
                if op(reader.recv()) == 4:
                    updates += 1
                    arrivals.append(time.monotonic())
        finally:
            pinging.clear()
            for t in threads:
                t.join(timeout=TIMEOUT)
        self.assertTrue(self.game.wait_line(CLOSED, times=len(stuck)))
        for s in stuck:
            s.setblocking(True)
            self.assertTrue(ends(s))
        # For the record, not a check (a busy machine decides it): the reader's longest wait
        # between two updates, which come every 0.6 s of game time.
        gaps = [b - a for a, b in zip(arrivals, arrivals[1:])]
        print(f"\nlongest wait between updates beside {len(stuck)} stuck clients: {max(gaps):.2f} s", file=sys.stderr)

    def test_a_flood_of_empty_texts_from_63_clients_slows_only_them(self):
        flooders = [upgrade() for _ in range(62)]  # with the pinger and the good client: 64
        good = websocket.create_connection(URL, timeout=TIMEOUT)
        self.addCleanup(good.close)
        self.assertTrue(self.game.wait_line(OPENED, times=64))
        flooding = threading.Event()
        flooding.set()
        burst = frame(0x1, b"") * 512

        def flood(s):
            try:
                while flooding.is_set():
                    s.sendall(burst)
            except OSError:
                pass
        threads = [threading.Thread(target=flood, args=(s,), daemon=True) for s in flooders]
        for t in threads:
            t.start()
        try:
            # Until every flooder sends more than its log lines show.
            with self.game.changed:
                self.assertTrue(self.game.changed.wait_for(
                    lambda: sum(SUMMARY in line for line in self.game.lines) >= len(flooders), TIMEOUT))
            for i in range(5):
                good.send(f"good {i}")
                self.assertTrue(self.game.wait_line(SENT + f"good {i}"))
            # The flooders are slowed down, not dropped.
            self.assertEqual(self.game.count(CLOSED), 0)
        finally:
            flooding.clear()
            for s in flooders:
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                s.shutdown(socket.SHUT_RDWR)
            for t in threads:
                t.join(timeout=TIMEOUT)
            for s in flooders:
                s.close()
        self.assertTrue(self.game.wait_line(CLOSED, times=len(flooders)))

    def test_silent_sockets_cannot_lock_a_bot_out(self):
        silent = [raw_connect() for _ in range(64)]
        self.addCleanup(lambda: [s.close() for s in silent])
        line = "Too many clients in their handshake (16); the one waiting longest was dropped."
        # One line each, up to twenty a second; what is beyond is summed up in a line of its own.
        self.assertTrue(self.game.wait_line(line))
        for s in silent[:64 - 16 - 1]:
            self.assertTrue(ends(s, timeout=TIMEOUT))

        async def bot():
            async with websockets.connect(URL, open_timeout=TIMEOUT, close_timeout=TIMEOUT) as ws:
                return json.loads(await asyncio.wait_for(ws.recv(), TIMEOUT))["OpCode"]
        self.assertIn(asyncio.run(bot()), (1, 2, 3, 4, 5))
        self.assertTrue(self.game.wait_line(OPENED, times=2))
        # The oldest silent ones were let go to make room.
        self.assertTrue(ends(silent[64 - 16 - 1]))
        self.assertLessEqual(self.game.count(line), 64 - 16)

    def test_at_most_sixty_four_connections(self):
        clients = [upgrade() for _ in range(63)]  # and the pinger
        self.assertTrue(self.game.wait_line(OPENED, times=64))
        extra = raw_connect()
        extra.sendall(REQUEST.format(extra="").encode())
        self.assertEqual(read_reply(extra), b"")
        self.assertTrue(self.game.wait_line("Too many connections (64); a new client was refused."))
        extra.close()
        clients.pop().close()
        self.assertTrue(self.game.wait_line(CLOSED))
        # A closed one makes room: the tear-down of this test opens a new client.
        for c in clients:
            c.close()
        self.assertTrue(self.game.wait_line(CLOSED, times=63))


if __name__ == "__main__":
    unittest.main()
