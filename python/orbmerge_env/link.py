"""A client connection to a lock-step game, on a plain blocking socket: the WebSocket upgrade,
text frames out, the game's frames in, and a batch read from many games at once.

An environment step is one message out and one batch of a few small events back, so what the
client pays per step is its own overhead; an asyncio loop and a general WebSocket library cost
several times the step's real work (about 16 turns of the loop for one game's batch). Here a
step is one `send` per game and, for all the games together, a `poll` and a `recv` per
readable game until every batch has its update (or, for the asynchronous mode, until the first
k have theirs: the others keep what they have read for the next call).
"""
import base64
import hashlib
import json
import os
import select
import socket
import struct
import time
import urllib.parse

from .game import FRAME, OrbmergeError, UPDATE

_GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"  # the WebSocket protocol's own
TEXT, BINARY, CLOSE, PING, PONG, CONTINUATION = 0x1, 0x2, 0x8, 0x9, 0xA, 0x0
_HEAD = struct.Struct("!BB")
_SHORT = struct.Struct("!H")
_LONG = struct.Struct("!Q")
_READ = 1 << 16
# The JSON decoder's scanner itself: json.loads would check the text's encoding and skip
# whitespace around it, a few Python calls per event, and the game's events are plain UTF-8
# objects with none.
_scan = json.JSONDecoder().scan_once


def _parsed(payload):
    return _scan(payload.decode("utf-8"), 0)[0]


def _masked(payload, key):
    """The payload masked with the 4-byte key, as a client frame carries it (one XOR of two
    integers: messages are a few hundred bytes)."""
    n = len(payload)
    if n == 0:
        return payload
    pad = (key * (n // 4 + 1))[:n]
    return (int.from_bytes(payload, "little") ^ int.from_bytes(pad, "little")).to_bytes(n, "little")


def _frame(opcode, payload):
    n = len(payload)
    if n < 126:
        head = _HEAD.pack(0x80 | opcode, 0x80 | n)
    elif n < 1 << 16:
        head = _HEAD.pack(0x80 | opcode, 0x80 | 126) + _SHORT.pack(n)
    else:
        head = _HEAD.pack(0x80 | opcode, 0x80 | 127) + _LONG.pack(n)
    key = os.urandom(4)
    return head + key + _masked(payload, key)


class FrameReader:
    """The game's side of the stream, as it arrives: bytes in (`buffer`, grown by `feed`),
    whole messages out (`messages`), whatever the reads cut it into. Messages taken but not
    used go back with `put_back`, to come first next time."""

    def __init__(self):
        self.buffer = bytearray()
        self._queue = []
        self._partial = None

    def feed(self, data):
        self.buffer += data

    def put_back(self, messages):
        self._queue = list(messages) + self._queue

    def messages(self):
        """The whole messages read so far, taken out of the buffer: (opcode, payload) each."""
        buf = self.buffer
        at, end, out = 0, len(buf), self._queue
        self._queue = []
        while end - at >= 2:
            b0, b1 = buf[at], buf[at + 1]
            n, head = b1 & 0x7F, 2
            if n == 126:
                if end - at < 4:
                    break
                n, head = _SHORT.unpack_from(buf, at + 2)[0], 4
            elif n == 127:
                if end - at < 10:
                    break
                n, head = _LONG.unpack_from(buf, at + 2)[0], 10
            if b1 & 0x80:
                raise OrbmergeError("the game sent a masked frame")
            if end - at < head + n:
                break
            payload = bytes(buf[at + head:at + head + n])
            at += head + n
            opcode, fin = b0 & 0x0F, b0 & 0x80
            if opcode == CONTINUATION or not fin:  # a message in pieces (the game sends none)
                if opcode != CONTINUATION:
                    self._partial = (opcode, payload)
                elif self._partial is not None:
                    self._partial = (self._partial[0], self._partial[1] + payload)
                if fin and self._partial is not None:
                    out.append(self._partial)
                    self._partial = None
                continue
            out.append((opcode, payload))
        del buf[:at]
        return out


class Link:
    """One connection to a lock-step game. `exchange(message)` sends a message (a dict, or a
    text as is) and returns the batch it made: the events in order (parsed), ending with the
    batch's update, and the binary messages that came with it."""

    def __init__(self, url, timeout=60.0):
        parts = urllib.parse.urlsplit(url)
        if parts.scheme != "ws" or not parts.hostname:
            raise OrbmergeError(f"not a ws:// address: {url!r}")
        self.timeout = timeout
        self._in = FrameReader()
        self._events, self._frames = [], []
        self._closed = False
        deadline = time.monotonic() + timeout
        try:
            self.sock = socket.create_connection((parts.hostname, parts.port or 80), timeout=timeout)
        except OSError as error:
            raise OrbmergeError(f"cannot connect to {url}: {error}") from error
        try:
            self._upgrade(url, parts, deadline)
        except BaseException:
            self.sock.close()
            raise

    def _upgrade(self, url, parts, deadline):
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.sock.setblocking(False)
        key = base64.b64encode(os.urandom(16))
        host = parts.netloc
        self._send_all(f"GET {parts.path or '/'} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\n"
                       f"Connection: Upgrade\r\nSec-WebSocket-Key: {key.decode()}\r\n"
                       "Sec-WebSocket-Version: 13\r\n\r\n".encode("ascii"))
        while b"\r\n\r\n" not in self._in.buffer:
            self._wait(deadline)
            if not self._receive():
                raise OrbmergeError(f"{url} closed the connection during the upgrade")
        end = self._in.buffer.index(b"\r\n\r\n") + 4
        reply = bytes(self._in.buffer[:end]).decode("latin-1")
        del self._in.buffer[:end]
        accept = base64.b64encode(hashlib.sha1(key + _GUID).digest()).decode()
        lines = reply.split("\r\n")
        headers = {k.strip().lower(): v.strip() for k, _, v in (line.partition(":") for line in lines[1:] if line)}
        if " 101 " not in lines[0] + " " or headers.get("sec-websocket-accept") != accept:
            raise OrbmergeError(f"{url} did not upgrade the connection (it said {lines[0]!r})")

    def fileno(self):
        return self.sock.fileno()

    # --- sending ---

    def send(self, message):
        text = message if isinstance(message, str) else json.dumps(message, separators=(",", ":"))
        self._send_all(_frame(TEXT, text.encode("utf-8")))

    def _send_all(self, data):
        view = memoryview(data)
        deadline = None
        while view:
            try:
                sent = self.sock.send(view)
            except BlockingIOError:
                if deadline is None:
                    deadline = time.monotonic() + self.timeout
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([], [self.sock], [], left)[1]:
                    raise OrbmergeError(f"the game took no bytes in {self.timeout} s") from None
                continue
            except OSError as error:
                raise OrbmergeError(f"the game went away: {error!r}") from error
            view = view[sent:]

    # --- receiving ---

    def _wait(self, deadline):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([self.sock], [], [], left)[0]:
            raise OrbmergeError(f"no answer in {self.timeout} s")

    def _receive(self):
        """Reads what has arrived into the buffer; False at the end of the stream."""
        try:
            data = self.sock.recv(_READ)
        except BlockingIOError:
            return True
        except OSError as error:
            raise OrbmergeError(f"the game went away: {error!r}") from error
        if not data:
            self._closed = True
            return False
        self._in.feed(data)
        return True

    def _messages(self):
        return self._in.messages()

    def _take(self):
        """Moves the buffer's whole messages into the batch being read; True once the batch
        has its update."""
        done = False
        messages = self._messages()
        for k, (opcode, payload) in enumerate(messages):
            if opcode == TEXT:
                event = _parsed(payload)
                self._events.append(event)
                if event.get("OpCode") == UPDATE:
                    done = True
                    self._in.put_back(messages[k + 1:])  # the next batch's
                    break
            elif opcode == BINARY:
                self._frames.append(payload)
            elif opcode == PING:
                self._send_all(_frame(PONG, payload))
            elif opcode == CLOSE:
                self._closed = True
        if self._closed and not done:
            raise OrbmergeError("the game closed the connection")
        return done

    def _batch_taken(self):
        batch = self._events, self._frames
        self._events, self._frames = [], []
        return batch

    def read(self):
        """Reads on (no deadline) as far as what has arrived; True once the batch is whole."""
        if not self._receive() and not self._in.buffer:
            raise OrbmergeError("the game closed the connection")
        return self._take()

    def batch(self):
        """The events up to the update that ends the batch, and the binary messages among them."""
        return batch_all([self], self.timeout)[0]

    def exchange(self, message):
        self.send(message)
        return self.batch()

    def frame(self, width, height):
        """The board as the game draws it: width * height * 3 bytes of RGB, top row first, the
        answer to a Frame request (a game without frames answers with a batch and no picture)."""
        self.send({"OpCode": FRAME, "Arguments": [int(width), int(height)]})
        deadline = time.monotonic() + self.timeout
        while True:
            messages = self._messages()
            for k, (opcode, payload) in enumerate(messages):
                if opcode == BINARY:
                    self._in.put_back(messages[k + 1:])
                    if len(payload) != width * height * 3:
                        raise OrbmergeError(f"a frame of {len(payload)} bytes for {width} x {height}")
                    return payload
                if opcode == TEXT and _parsed(payload).get("OpCode") == UPDATE:
                    raise OrbmergeError("this game draws no frames on request (it is older than the Frame request)")
            self._wait(deadline)
            if not self._receive():
                raise OrbmergeError("the game closed the connection")

    def next_text(self):
        """The next text message as it came (for answers that are not a batch, such as the
        Geometry request's)."""
        deadline = time.monotonic() + self.timeout
        while True:
            messages = self._messages()
            for k, (opcode, payload) in enumerate(messages):
                if opcode == TEXT:
                    self._in.put_back(messages[k + 1:])
                    return payload.decode("utf-8")
            self._wait(deadline)
            if not self._receive():
                raise OrbmergeError("the game closed the connection")

    def close(self):
        """The closing handshake: a close frame, then the game ends the stream (it answers a
        close frame by closing, without one of its own)."""
        if self.sock.fileno() < 0:
            return
        try:
            if not self._closed:
                self._send_all(_frame(CLOSE, struct.pack("!H", 1000)))
                deadline = time.monotonic() + min(self.timeout, 5.0)
                while self._receive() and time.monotonic() < deadline:
                    self._in.buffer.clear()
                    left = deadline - time.monotonic()
                    if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                        break
        except OrbmergeError:
            pass
        finally:
            self.sock.close()


def batch_all(links, timeout, arrived=None):
    """The batch of every link (as Link.batch), read together: whichever game answers first is
    read first, and `arrived(i, batch)`, when given, is called as link i's batch is whole, so
    that the client works on it while the others still play."""
    batches = [None] * len(links)

    def kept(i, batch):
        batches[i] = batch
        if arrived:
            arrived(i, batch)

    batch_first(links, len(links), timeout, kept)
    return batches


def batch_first(links, k, timeout, arrived=None):
    """The first k batches to be whole among `links`, whichever games answer first: a list of
    (i, batch) in the order they became whole, i the link's place in `links`. `arrived(i,
    batch)`, when given, is called as each is whole. The other links keep what they have read
    of their batches (and any bytes after), so that a later call goes on from there: nothing is
    lost or taken out of order."""
    if not 0 <= k <= len(links):
        raise ValueError(f"{k} batches from {len(links)} links")
    out = []

    def whole(i):
        out.append((i, links[i]._batch_taken()))
        if arrived:
            arrived(i, out[-1][1])

    waiting = {}
    for i, link in enumerate(links):
        if len(out) == k:
            break
        if link._take():  # whole already (its bytes came with an earlier read)
            whole(i)
        else:
            waiting[link.fileno()] = i
    if len(out) == k:
        return out
    poller = select.poll()
    for fd in waiting:
        poller.register(fd, select.POLLIN)
    deadline = time.monotonic() + timeout
    while len(out) < k:
        left = deadline - time.monotonic()
        ready = poller.poll(max(0, left) * 1000) if left > 0 else []
        if not ready:
            raise OrbmergeError(f"no answer in {timeout} s")
        for fd, _ in ready:
            i = waiting[fd]
            if links[i].read():
                del waiting[fd]
                poller.unregister(fd)
                whole(i)
                if len(out) == k:
                    break
    return out
