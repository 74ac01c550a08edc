#!/usr/bin/env node
// A small bot for orbmerge's local WebSocket API, in JavaScript with the ws package.
//
// It plays whole games: it reads the game's events, picks a spot for each orb that arrives in the
// dropper's hand, sends one instruction tree per orb (move there, then drop; the ability first
// when the energy bar is full), and starts a new game after each loss.
//
//     NODE_PATH=/usr/share/nodejs node examples/bot.js --games 3
//
// Needs Debian's node-ws (or `npm install ws`). The game must run with "SocketEnabled": true in
// its config.json (or with Sockets switched on in the settings window) and show the play field.
'use strict';

const WebSocket = require('ws');

// Event op codes (what the game sends).
const COMBINATION = 1, PREVIEW = 2, AVAILABLE = 3, UPDATE = 4, LOOSE = 5;
// Instruction op codes (what the bot sends).
const MOVE = 1, DROP = 2, ABILITY = 3, RESTART = 4;

const TRAVEL = 2.9;  // the dropper moves within -3 ... 3; stay a little inside so every move arrives
const HELD = 2, ACTIVE = 3;  // Orb.State in the dropper's hand, and in the container
const RETRY_MS = 3000;  // an orb still in the hand this long after its tree gets a new one
const CONNECT_SECONDS = 10;  // how long to keep trying while the game is still starting up

// A move to x at full speed; when it arrives, the ability (if asked for) and then the drop.
// Children without a "Delay" start when their parent completes, in order.
function moveAndDrop(x, useAbility) {
  const children = useAbility ? [{ OpCode: ABILITY }] : [];
  children.push({ OpCode: DROP });
  return { OpCode: MOVE, Arguments: [Math.round(x * 100) / 100, 1], Children: children };
}

// Where to drop the held orb: on an orb of the same level if one lies on top of a pile,
// otherwise where the pile is lowest, without burying smaller orbs. Ties go to the nearest.
function choosePosition(orbs, held, here) {
  let best = here, bestScore = -Infinity;
  const steps = 30;
  for (let i = 0; i <= steps; i++) {
    const x = -TRAVEL + (2 * TRAVEL * i) / steps;
    // The orbs the held one would meet on the way down, and the top one among them.
    const below = orbs.filter((o) => Math.abs(o.Location.X - x) < o.Radius + held.Radius);
    let top = null;
    for (const o of below) if (!top || o.Location.Y + o.Radius > top.Location.Y + top.Radius) top = o;
    const height = top ? top.Location.Y + top.Radius : -10;
    let score = -height;
    if (top && top.Index === held.Index) score += 3;  // lands on its twin: a merge
    else if (top && top.Index < held.Index) score -= 0.5 * (held.Index - top.Index);  // buries a smaller orb
    score -= 0.01 * Math.abs(x - here);
    if (score > bestScore) { best = x; bestScore = score; }
  }
  return best;
}

// The connection to the game, trying again every fifth of a second while nothing listens yet:
// a bot started together with the game is usually up first.
function connect(uri, connectSeconds = CONNECT_SECONDS) {
  const deadline = Date.now() + connectSeconds * 1000;
  return new Promise((resolve, reject) => {
    const attempt = () => {
      const ws = new WebSocket(uri);
      const refused = (error) => {
        ws.removeAllListeners();
        if (error.code === 'ECONNREFUSED' && Date.now() < deadline) setTimeout(attempt, 200);
        else reject(error);
      };
      ws.once('error', refused);
      ws.once('open', () => {
        ws.removeListener('error', refused);
        resolve(ws);
      });
    };
    attempt();
  });
}

function play(options) {
  const { uri, games, maxInstructions, verbose, connectSeconds } = options;
  const say = (...words) => { if (verbose) console.log(...words); };
  const state = { orbs: [], charge: 0, sent: 0, merges: 0, scores: [], played: null, playedAt: 0 };

  return connect(uri, connectSeconds).then((ws) => new Promise((resolve, reject) => {
    const send = (tree) => { state.sent++; ws.send(JSON.stringify(tree)); };
    // Events keep arriving while the close completes; a finished bot leaves them unanswered.
    let finished = false;
    const finish = () => { finished = true; ws.close(); };

    const playOrb = (held, here) => {
      state.played = held.Id;
      state.playedAt = Date.now();
      const x = choosePosition(state.orbs, held, here);
      const ability = state.charge >= 1;
      say(`level ${held.Index} orb -> x = ${x.toFixed(2)}${ability ? ' with the ability' : ''}`);
      send(moveAndDrop(x, ability));
      if (ability) state.charge = 0;  // spent; the next update says so too
      if (state.sent >= maxInstructions) finish();
    };

    say('connected to', uri);
    ws.on('error', reject);
    ws.on('close', () => resolve(state));
    ws.on('message', (data) => {
      if (finished) return;
      const event = JSON.parse(data.toString());
      switch (event.OpCode) {
        case UPDATE: {
          state.orbs = event.Orbs.filter((o) => o.State === ACTIVE);
          state.charge = event.Charge;
          // An orb in the hand that no tree was sent for (it arrived before the bot connected),
          // or one that a tree did not drop (local input takes over from instructions).
          const hand = event.Player.Orb;
          if (hand && hand.State === HELD && (hand.Id !== state.played || Date.now() - state.playedAt > RETRY_MS))
            playOrb(hand, event.Player.Location);
          break;
        }
        case AVAILABLE:
          playOrb(event.Player.Orb, event.Player.Location);
          break;
        case COMBINATION:
          state.merges++;
          break;
        case LOOSE:
          state.scores.push(event.Score);
          say(`game ${state.scores.length} lost with ${event.Score} points (best ${event.Highscore})`);
          state.orbs = [];
          if (state.scores.length < games) send({ OpCode: RESTART });
          else finish();
          break;
        default:  // PREVIEW: the next orb; this bot does not plan ahead
          break;
      }
    });
  }));
}

function parseArguments(argv) {
  const options = {
    uri: 'ws://127.0.0.1:3141', games: 1, maxInstructions: 10000, verbose: true, connectSeconds: CONNECT_SECONDS,
  };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--uri') options.uri = argv[++i];
    else if (a === '--games') options.games = Number(argv[++i]);
    else if (a === '--max-instructions') options.maxInstructions = Number(argv[++i]);
    else if (a === '--quiet') options.verbose = false;
    else if (a === '--connect-seconds') options.connectSeconds = Number(argv[++i]);
    else throw new Error(`unknown option ${a}`);
  }
  return options;
}

if (require.main === module) {
  const options = parseArguments(process.argv.slice(2));
  play(options).then(
    (s) => console.log(`${s.scores.length} games, scores [${s.scores.join(', ')}], ${s.merges} merges, ${s.sent} instructions`),
    (error) => { console.error(`cannot play at ${options.uri}: ${error.message}`); process.exitCode = 1; });
}

module.exports = { choosePosition, connect, moveAndDrop, play };
