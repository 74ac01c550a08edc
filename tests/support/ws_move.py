#!/usr/bin/python3
"""A bot that sends one move to the game's WebSocket API and then listens until it is stopped.

    ws_move.py X [SPEED [PORT]]

Prints "connected" once the connection stands and one line per event the game sends, so that a
test can wait for the bot to be there and see the game answer."""
import asyncio
import json
import sys

import websockets


async def main(x, speed, port):
    for _ in range(600):  # the game's server may still be starting
        try:
            async with websockets.connect(f"ws://127.0.0.1:{port}") as ws:
                print("connected", flush=True)
                await ws.send(json.dumps({"OpCode": 1, "Arguments": [x, speed]}))
                async for message in ws:
                    print(message, flush=True)
                return
        except OSError:
            await asyncio.sleep(0.1)
    print("no server", flush=True)


asyncio.run(main(float(sys.argv[1]), float(sys.argv[2]) if len(sys.argv) > 2 else 1.0,
                 int(sys.argv[3]) if len(sys.argv) > 3 else 3141))
