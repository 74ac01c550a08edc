'use strict';
// A live view of an orbmerge game for streams and for watching a headless bot game: it listens
// to the game's WebSocket events (docs/api.md) and draws the jar, the next orb, the score and
// best, the energy bar and the latest merges. It only listens; it never sends an instruction.
//
// Query parameters: ?port=N (the game's port, default 3141), ?fast=1 (a headless game at high
// speed: no easing, no merge bursts), ?transparent=1 (no background, over a streaming scene).
(function () {
  const COMBINATION = 1, PREVIEW = 2, AVAILABLE = 3, UPDATE = 4, LOOSE = 5;
  const IN_HAND = 2, IN_JAR = 3;

  // The levels' colours, 1 to 11, as the game draws its orbs.
  const PALETTE = ['#F25F7A', '#FF9F43', '#9B6BE6', '#FFD54A', '#3EC1D3', '#FF6B6B',
                   '#7BD88F', '#5B8DEF', '#F78FD0', '#B7E35A', '#FFC23A'];
  const INK = '#3B2A2E';
  const DROPPER_COLOUR = '#6EC6FF';

  // The play field in world units (y up), as the game lays it out.
  const FIELD = {
    innerHalfWidth: 3.6, floorY: -4.6, rimY: 3.3, wall: 0.3, corner: 0.25,
    lossLineY: 2.6, dropperY: 4.2, handOffset: -0.9,
  };
  // What the jar's canvas shows: the jar with its walls, and the dropper above it.
  const VIEW = { left: -4.3, right: 4.3, bottom: -5.15, top: 4.95 };

  const FEED_LENGTH = 7;
  const RETRY_MS = [500, 1000, 2000];
  const MAX_EASE_S = 0.7;

  // ---- settings from the address ------------------------------------------------------------

  const params = new URLSearchParams(location.search);
  const flag = (name) => params.has(name) && !/^(0|false|no|off)$/i.test(params.get(name));
  const port = (() => {
    const text = params.get('port');
    if (text === null) return 3141;
    const n = Number(text);
    return Number.isInteger(n) && n >= 1 && n <= 65535 ? n : 3141;
  })();
  const fast = flag('fast');
  const url = `ws://127.0.0.1:${port}`;
  if (flag('transparent')) document.body.classList.add('transparent');

  // The game accepts a page only from this machine (http or https on localhost, 127.0.0.1 or
  // [::1], any port) or from a streaming program's browser source (http://absolute). A page that
  // comes from anywhere else is refused; knowing that here lets the page say why it cannot
  // connect, since a browser reports every failed connection alike.
  function refusalOf(origin) {
    if (origin === 'null' || location.protocol === 'file:')
      return 'the game refuses pages opened from a file (they send Origin: null). Serve this folder ' +
             'instead: run python3 -m http.server --bind 127.0.0.1 in examples/overlay and open http://localhost:8000/';
    const m = /^https?:\/\/(localhost|127\.0\.0\.1|\[::1\])(:\d+)?$/i.exec(origin);
    if (m || origin.toLowerCase() === 'http://absolute') return null;
    const local = `${location.protocol}//localhost${location.port ? ':' + location.port : ''}` +
                  `${location.pathname}${location.search}`;
    return `the game refuses pages from ${origin}: it accepts only pages served on this machine ` +
           `(localhost, 127.0.0.1) and streaming programs' browser sources. Open ${local} instead`;
  }
  const refusal = refusalOf(location.origin);

  // ---- what the page knows of the game ------------------------------------------------------

  const bestKey = `orbmerge-overlay-best:${url}`;
  const state = {
    score: 0,
    best: readBest(),     // null until the game has told it
    charge: 0,            // the energy bar's fill, 0 ... 1
    orbs: [],             // the orbs in the jar at the latest update
    preview: null,
    dropperX: 0,
    held: null,
    lost: null,           // the loss event of the game on show, if it is lost
    feed: [],             // the latest merges, newest first
  };
  // Counters for whoever watches the page (and its test): messages taken in, pictures drawn,
  // and the messages the picture on show takes in (behind `messages` while a frame is due).
  const stats = { messages: 0, updates: 0, draws: 0, ignored: 0, drawn: 0 };
  window.orbOverlay = { state, stats, fast, url };

  function readBest() {
    try {
      const v = localStorage.getItem(bestKey);
      return v === null ? null : Number.parseInt(v, 10);
    } catch (_) {
      return null;  // storage switched off: the best is known from the next loss on
    }
  }
  function setBest(value) {
    state.best = value;
    try { localStorage.setItem(bestKey, String(value)); } catch (_) { /* see readBest */ }
  }
  function setScore(score) {
    state.score = score;
    // The game's best rises with the score as soon as the score passes it.
    if (state.best !== null && score > state.best) setBest(score);
  }

  // Orbs glide from their last drawn place to the newest one over about one update's interval,
  // so that a game in real time (one update every 0.6 s) moves smoothly. Keyed by the orb's id.
  const shown = new Map();
  let lastUpdateAt = 0, interval = 0.6;
  const bursts = [];       // merge bursts being drawn: {x, y, level, at}

  function easeOf(now) {
    if (fast || interval < 0.034) return 0;
    return Math.min(MAX_EASE_S, interval);
  }

  function place(item, now) {
    if (!item.dur) return { x: item.toX, y: item.toY };
    const t = Math.min(1, (now - item.at) / item.dur);
    const k = t * (2 - t);  // ease out
    return { x: item.fromX + (item.toX - item.fromX) * k, y: item.fromY + (item.toY - item.fromY) * k };
  }

  function newGame() {
    state.lost = null;
    shown.clear();
    bursts.length = 0;
    state.feed.unshift({ note: 'New game' });
    state.feed.length = Math.min(state.feed.length, FEED_LENGTH);
  }

  // After a loss the lost game can still speak: the rest of its last frame (an update, a merge, a
  // new preview orb) and, after a restart, its frames until the new game has loaded. Its updates
  // still hold its orbs; the new game's first update holds none of them.
  function isNewGame(e) {
    const lostJar = new Set(state.orbs.map((o) => o.Id));
    return !(e.Orbs || []).some((o) => o.State === IN_JAR && lostJar.has(o.Id));
  }

  function onUpdate(e, now) {
    stats.updates++;
    // Before a loss, a score that falls is a restart.
    if (state.lost ? isNewGame(e) : e.Score < state.score) newGame();
    if (lastUpdateAt) interval = 0.7 * interval + 0.3 * Math.max(0, (now - lastUpdateAt) / 1000);
    lastUpdateAt = now;
    setScore(e.Score);
    state.charge = Math.max(0, Math.min(1, Number(e.Charge) || 0));
    state.preview = e.Preview;
    state.orbs = (e.Orbs || []).filter((o) => o.State === IN_JAR);
    onDropper(e.Player, now);

    const dur = easeOf(now) * 1000;
    const seen = new Set();
    for (const o of state.orbs) {
      seen.add(o.Id);
      const old = shown.get(o.Id);
      const from = old ? place(old, now) : { x: o.Location.X, y: o.Location.Y };
      shown.set(o.Id, { fromX: from.x, fromY: from.y, toX: o.Location.X, toY: o.Location.Y, at: now, dur });
    }
    for (const id of shown.keys()) if (id !== 'dropper' && !seen.has(id)) shown.delete(id);
  }

  function onDropper(player, now) {
    if (!player) return;
    const old = shown.get('dropper');
    const from = old ? place(old, now).x : player.Location;
    shown.set('dropper', { fromX: from, fromY: 0, toX: player.Location, toY: 0, at: now, dur: easeOf(now) * 1000 });
    state.dropperX = player.Location;
    state.held = player.Orb && player.Orb.State === IN_HAND ? player.Orb : null;
  }

  function onCombination(e, now) {
    setScore(e.Score);
    const [a, b] = e.Mergers || [];
    if (!a || !b) return;
    state.feed.unshift({ level: a.Index, points: (a.Index * (a.Index + 1)) / 2 });
    state.feed.length = Math.min(state.feed.length, FEED_LENGTH);
    if (easeOf(now) > 0) {  // a burst a frame would be a blur at high speed
      bursts.push({ x: (a.Location.X + b.Location.X) / 2, y: (a.Location.Y + b.Location.Y) / 2,
                    level: Math.min(11, a.Index + 1), at: now });
    }
  }

  function onMessage(text) {
    stats.messages++;
    let e;
    try {
      e = JSON.parse(text);
    } catch (_) {
      stats.ignored++;
      return;
    }
    const now = performance.now();
    switch (e && e.OpCode) {
      case UPDATE: onUpdate(e, now); break;
      case COMBINATION: onCombination(e, now); break;
      case PREVIEW:
        state.preview = e.Orb;
        break;
      case AVAILABLE: onDropper(e.Player, now); break;
      case LOOSE:
        state.lost = e;
        state.score = e.Score;
        setBest(e.Highscore);  // the game's own word, even below what the page had kept
        break;
      default: stats.ignored++; return;
    }
    requestDraw();
  }

  // ---- the connection -----------------------------------------------------------------------

  const statusLine = document.getElementById('status');
  let failures = 0;

  function setStatus(text, problem) {
    statusLine.textContent = text;
    statusLine.classList.toggle('problem', problem);
    // What is drawn stays, faded, until the game speaks again.
    document.body.classList.toggle('offline', problem);
  }

  function connect() {
    // While it tries again, the page keeps saying why it could not connect.
    if (!statusLine.classList.contains('problem')) setStatus(`Connecting to the game at ${url}…`, false);
    let opened = false, socket;
    try {
      socket = new WebSocket(url);
    } catch (error) {
      setStatus(`Cannot connect to the game at ${url}: ${error.message}. Trying again…`, true);
      setTimeout(connect, RETRY_MS[RETRY_MS.length - 1]);
      return;
    }
    socket.onopen = () => {
      opened = true;
      failures = 0;
      setStatus(`Connected to the game at ${url}${fast ? ' (fast mode)' : ''}`, false);
    };
    socket.onmessage = (m) => {
      if (typeof m.data === 'string') onMessage(m.data);
    };
    socket.onclose = () => {
      if (opened) {
        setStatus(`The game at ${url} closed the connection; reconnecting…`, true);
      } else {
        failures++;
        const why = refusal ? `: ${refusal}.` : '. Is orbmerge running with the Bot API server on?';
        setStatus(`Cannot connect to the game at ${url}${why} Trying again…`, true);
      }
      setTimeout(connect, RETRY_MS[Math.min(failures, RETRY_MS.length - 1)]);
    };
  }

  // ---- drawing ------------------------------------------------------------------------------

  const jar = document.getElementById('jar');
  const next = document.getElementById('next');
  const scoreText = document.getElementById('score');
  const bestText = document.getElementById('best');
  const countText = document.getElementById('orb-count');
  const energyPanel = document.getElementById('energy-panel');
  const energyFill = document.getElementById('energy-fill');
  const energyText = document.getElementById('energy-text');
  const banner = document.getElementById('banner');
  const feedList = document.getElementById('feed');
  const chain = PALETTE.map((_, i) => orbBadge(i + 1));
  document.getElementById('chain').replaceChildren(...chain);
  let frameRequested = false, feedDrawn = null;
  // Where the last picture put world coordinates on the jar's canvas.
  let mapping = { ox: 0, oy: 0, s: 1 };
  window.orbOverlay.pixelOf = (x, y) => ({ x: mapping.ox + x * mapping.s, y: mapping.oy - y * mapping.s });

  // However fast events come, the page draws at most once per display frame: events only
  // change the state and ask for a frame.
  function requestDraw() {
    if (frameRequested) return;
    frameRequested = true;
    requestAnimationFrame(frame);
  }

  function frame() {
    frameRequested = false;
    const moving = draw(performance.now());
    stats.draws++;
    stats.drawn = stats.messages;
    if (moving) requestDraw();
  }

  function fit(canvas) {
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
    return canvas.getContext('2d');
  }

  function lighter(hex, f) {
    const n = Number.parseInt(hex.slice(1), 16);
    const ch = (s) => (n >> s) & 255;
    const mix = (c) => Math.round(f >= 0 ? c + (255 - c) * f : c * (1 + f));
    return `rgb(${mix(ch(16))},${mix(ch(8))},${mix(ch(0))})`;
  }

  function ellipse(ctx, x, y, rx, ry, rotation) {
    ctx.beginPath();
    ctx.ellipse(x, y, rx, ry, rotation || 0, 0, 2 * Math.PI);
  }

  // One orb as the game draws it: shadow, lit body, darker outline, gloss and a face that grows
  // happier with the level. `sleepy` closes its eyes (an orb in the hand).
  function drawOrb(ctx, x, y, R, level, sleepy) {
    level = Math.max(1, Math.min(11, level | 0));
    const base = PALETTE[level - 1];
    if (level === 11) {
      const glow = ctx.createRadialGradient(x, y, R * 0.9, x, y, R * 1.4);
      glow.addColorStop(0, 'rgba(255,194,58,0.55)');
      glow.addColorStop(1, 'rgba(255,194,58,0)');
      ctx.fillStyle = glow;
      ellipse(ctx, x, y, R * 1.4, R * 1.4);
      ctx.fill();
    }
    ctx.fillStyle = 'rgba(64,31,26,0.22)';
    ellipse(ctx, x + 0.05 * R, y + 0.07 * R, R, R);
    ctx.fill();
    const body = ctx.createRadialGradient(x - 0.35 * R, y - 0.4 * R, 0.1 * R, x, y, R);
    body.addColorStop(0, lighter(base, 0.45));
    body.addColorStop(0.55, base);
    body.addColorStop(1, lighter(base, -0.18));
    ellipse(ctx, x, y, 0.97 * R, 0.97 * R);
    ctx.fillStyle = body;
    ctx.fill();
    ctx.strokeStyle = lighter(base, -0.42);
    ctx.lineWidth = Math.max(1, 0.07 * R);
    ctx.stroke();
    ctx.fillStyle = 'rgba(255,255,255,0.55)';
    ellipse(ctx, x - 0.38 * R, y - 0.46 * R, 0.26 * R, 0.143 * R, -0.6);
    ctx.fill();
    if (R < 7) return;  // too small for a face
    const eyeY = y - 0.06 * R;
    ctx.lineCap = 'round';
    for (const side of [-1, 1]) {
      const ex = x + side * 0.3 * R;
      if (sleepy) {
        ctx.beginPath();
        ctx.arc(ex, eyeY + 0.03 * R, 0.085 * R, Math.PI * 1.1, Math.PI * 1.9);
        ctx.strokeStyle = INK;
        ctx.lineWidth = 0.045 * R;
        ctx.stroke();
      } else {
        ctx.fillStyle = INK;
        ellipse(ctx, ex, eyeY, 0.085 * R, 0.085 * R);
        ctx.fill();
        ctx.fillStyle = 'rgba(255,255,255,0.95)';
        ellipse(ctx, ex - 0.028 * R, eyeY - 0.03 * R, 0.03 * R, 0.03 * R);
        ctx.fill();
      }
      if (level >= 3) {
        ctx.fillStyle = 'rgba(255,115,140,0.35)';
        ellipse(ctx, x + side * 0.47 * R, y + 0.12 * R, 0.11 * R, 0.068 * R);
        ctx.fill();
      }
    }
    const happiness = (level - 1) / 10;
    const my = y + 0.14 * R, w = (0.12 + 0.1 * happiness) * R;
    if (level >= 6 || sleepy) {
      const depth = (0.1 + 0.1 * happiness) * R * 1.3;
      ctx.beginPath();
      ctx.moveTo(x - w, my);
      ctx.bezierCurveTo(x - w * 0.8, my + depth, x + w * 0.8, my + depth, x + w, my);
      ctx.closePath();
      ctx.fillStyle = '#7A2E3A';
      ctx.fill();
      ctx.strokeStyle = INK;
      ctx.lineWidth = 0.035 * R;
      ctx.stroke();
    } else {
      const curve = (0.05 + 0.08 * happiness) * R;
      ctx.beginPath();
      ctx.moveTo(x - w, my);
      ctx.bezierCurveTo(x - w * 0.5, my + curve * 1.6, x + w * 0.5, my + curve * 1.6, x + w, my);
      ctx.strokeStyle = INK;
      ctx.lineWidth = 0.045 * R;
      ctx.stroke();
    }
  }

  // The jar's outline, down the left wall, round the bottom and up the right wall, pushed out
  // by `grow` (the outer face of the glass).
  function jarPath(ctx, P, s, grow) {
    const left = P.x(-FIELD.innerHalfWidth) - grow, right = P.x(FIELD.innerHalfWidth) + grow;
    const top = P.y(FIELD.rimY), bottom = P.y(FIELD.floorY) + grow, r = FIELD.corner * s + grow;
    ctx.moveTo(left, top);
    ctx.lineTo(left, bottom - r);
    ctx.arc(left + r, bottom - r, r, Math.PI, Math.PI / 2, true);
    ctx.lineTo(right - r, bottom);
    ctx.arc(right - r, bottom - r, r, Math.PI / 2, 0, true);
    ctx.lineTo(right, top);
  }

  function drawDropper(ctx, x, y, s) {
    const R = 0.42 * s;
    ctx.fillStyle = 'rgba(77,38,26,0.16)';
    ellipse(ctx, x, y + R * 1.02, R * 0.8, R * 0.16);
    ctx.fill();
    for (const side of [-1, 1]) {  // small horns
      ctx.beginPath();
      ctx.moveTo(x + side * 0.38 * R, y - 0.72 * R);
      ctx.lineTo(x + side * 0.62 * R, y - 1.15 * R);
      ctx.lineTo(x + side * 0.7 * R, y - 0.55 * R);
      ctx.closePath();
      ctx.fillStyle = '#FFF1C7';
      ctx.fill();
      ctx.strokeStyle = lighter('#FFF1C7', -0.4);
      ctx.lineWidth = 0.06 * R;
      ctx.stroke();
    }
    const body = ctx.createRadialGradient(x - 0.36 * R, y - 0.44 * R, 0.1 * R, x, y, R);
    body.addColorStop(0, lighter(DROPPER_COLOUR, 0.4));
    body.addColorStop(1, lighter(DROPPER_COLOUR, -0.1));
    ellipse(ctx, x, y, R, R);
    ctx.fillStyle = body;
    ctx.fill();
    ctx.strokeStyle = lighter(DROPPER_COLOUR, -0.45);
    ctx.lineWidth = 0.09 * R;
    ctx.stroke();
    for (const side of [-1, 1]) {
      const ex = x + side * 0.36 * R, ey = y - 0.2 * R;
      ctx.fillStyle = '#fff';
      ellipse(ctx, ex, ey, 0.2 * R, 0.24 * R);
      ctx.fill();
      ctx.fillStyle = INK;
      ellipse(ctx, ex - side * 0.03 * R, ey + 0.04 * R, 0.11 * R, 0.11 * R);
      ctx.fill();
      ctx.fillStyle = 'rgba(255,115,150,0.35)';
      ellipse(ctx, x + side * 0.64 * R, y + 0.12 * R, 0.14 * R, 0.09 * R);
      ctx.fill();
    }
    ctx.beginPath();
    ctx.moveTo(x - 0.24 * R, y + 0.2 * R);
    ctx.quadraticCurveTo(x, y + 0.44 * R, x + 0.24 * R, y + 0.2 * R);
    ctx.strokeStyle = INK;
    ctx.lineWidth = 0.07 * R;
    ctx.lineCap = 'round';
    ctx.stroke();
  }

  function drawJar(now) {
    const ctx = fit(jar);
    const W = jar.width, H = jar.height;
    ctx.clearRect(0, 0, W, H);
    const s = Math.min(W / (VIEW.right - VIEW.left), H / (VIEW.top - VIEW.bottom));
    const ox = W / 2 - ((VIEW.left + VIEW.right) / 2) * s, oy = H / 2 + ((VIEW.top + VIEW.bottom) / 2) * s;
    const P = { x: (wx) => ox + wx * s, y: (wy) => oy - wy * s };
    mapping = { ox, oy, s };
    const t = FIELD.wall * s;

    // The back glass and its shadow.
    ctx.beginPath();
    ctx.save();
    ctx.translate(0.12 * s, 0.18 * s);
    jarPath(ctx, P, s, t);
    ctx.restore();
    ctx.closePath();
    ctx.fillStyle = 'rgba(115,64,38,0.16)';
    ctx.fill();
    ctx.beginPath();
    jarPath(ctx, P, s, t);
    ctx.closePath();
    const glass = ctx.createLinearGradient(0, P.y(FIELD.rimY), 0, P.y(FIELD.floorY));
    glass.addColorStop(0, 'rgba(255,255,255,0.5)');
    glass.addColorStop(1, 'rgba(237,247,255,0.62)');
    ctx.fillStyle = glass;
    ctx.fill();

    // The loss line, red while an orb reaches above it.
    const over = state.orbs.some((o) => o.Location.Y + o.Radius > FIELD.lossLineY);
    ctx.save();
    ctx.setLineDash([0.26 * s, 0.2 * s]);
    ctx.lineCap = 'round';
    ctx.lineWidth = 0.1 * s;
    ctx.strokeStyle = over ? 'rgba(235,64,80,0.9)' : 'rgba(236,130,140,0.55)';
    if (over) { ctx.shadowColor = 'rgba(255,60,70,0.9)'; ctx.shadowBlur = 0.3 * s; }
    ctx.beginPath();
    ctx.moveTo(P.x(-FIELD.innerHalfWidth + 0.15), P.y(FIELD.lossLineY));
    ctx.lineTo(P.x(FIELD.innerHalfWidth - 0.15), P.y(FIELD.lossLineY));
    ctx.stroke();
    ctx.restore();

    // The dropper, its drop line and the orb in its hand.
    const d = shown.get('dropper');
    const dx = d ? place(d, now).x : state.dropperX;
    const handY = FIELD.dropperY + FIELD.handOffset;
    if (state.held && !state.lost) {
      ctx.strokeStyle = 'rgba(255,255,255,0.75)';
      ctx.lineWidth = 0.05 * s;
      ctx.beginPath();
      ctx.moveTo(P.x(dx), P.y(handY - state.held.Radius));
      ctx.lineTo(P.x(dx), P.y(FIELD.floorY));
      ctx.stroke();
    }
    drawDropper(ctx, P.x(dx), P.y(FIELD.dropperY + 0.1), s);

    // The orbs in the jar.
    let moving = false;
    for (const o of state.orbs) {
      const item = shown.get(o.Id);
      const at = item ? place(item, now) : { x: o.Location.X, y: o.Location.Y };
      if (item && item.dur && now - item.at < item.dur) moving = true;
      drawOrb(ctx, P.x(at.x), P.y(at.y), o.Radius * s, o.Index, false);
    }
    if (state.held && !state.lost) drawOrb(ctx, P.x(dx), P.y(handY), state.held.Radius * s, state.held.Index, true);
    if (d && d.dur && now - d.at < d.dur) moving = true;

    // Merge bursts: a ring and sparks in the new orb's colour.
    for (let i = bursts.length - 1; i >= 0; i--) {
      const b = bursts[i], age = (now - b.at) / 450;
      if (age >= 1) { bursts.splice(i, 1); continue; }
      moving = true;
      const x = P.x(b.x), y = P.y(b.y), r = (0.3 + 0.9 * age) * s;
      ctx.globalAlpha = 1 - age;
      ctx.strokeStyle = PALETTE[b.level - 1];
      ctx.lineWidth = 0.12 * s * (1 - age);
      ellipse(ctx, x, y, r, r);
      ctx.stroke();
      ctx.fillStyle = '#fff';
      for (let k = 0; k < 8; k++) {
        const a = (k / 8) * 2 * Math.PI + b.level;
        ellipse(ctx, x + Math.cos(a) * r * 1.15, y + Math.sin(a) * r * 1.15, 0.06 * s, 0.06 * s);
        ctx.fill();
      }
      ctx.globalAlpha = 1;
    }

    // The front glass: the walls between the outer and inner outline, their rims and streaks.
    ctx.save();
    ctx.beginPath();
    jarPath(ctx, P, s, t);
    // Back along the inner outline, so that an even-odd fill leaves only the glass.
    ctx.lineTo(P.x(FIELD.innerHalfWidth), P.y(FIELD.rimY));
    jarPathReverse(ctx, P, s);
    ctx.closePath();
    ctx.fillStyle = 'rgba(219,240,255,0.55)';
    ctx.fill('evenodd');
    ctx.restore();
    ctx.lineJoin = 'round';
    ctx.lineWidth = 0.06 * s;
    ctx.beginPath();
    jarPath(ctx, P, s, t);
    ctx.strokeStyle = 'rgba(107,140,173,0.85)';
    ctx.stroke();
    ctx.beginPath();
    jarPath(ctx, P, s, 0);
    ctx.strokeStyle = 'rgba(140,173,204,0.6)';
    ctx.stroke();
    for (const left of [P.x(-FIELD.innerHalfWidth) - t, P.x(FIELD.innerHalfWidth)]) {
      roundedRect(ctx, left - 0.12 * s, P.y(FIELD.rimY) - 0.18 * s, t + 0.24 * s, 0.36 * s, 0.18 * s);
      ctx.fillStyle = 'rgba(237,247,255,0.95)';
      ctx.fill();
      ctx.strokeStyle = 'rgba(107,140,173,0.9)';
      ctx.lineWidth = 0.05 * s;
      ctx.stroke();
    }
    ctx.lineCap = 'round';
    ctx.strokeStyle = 'rgba(255,255,255,0.8)';
    ctx.lineWidth = 0.08 * s;
    const jarHeight = FIELD.rimY - FIELD.floorY;
    ctx.beginPath();
    ctx.moveTo(P.x(-FIELD.innerHalfWidth) - t / 2, P.y(FIELD.rimY - 0.5));
    ctx.lineTo(P.x(-FIELD.innerHalfWidth) - t / 2, P.y(FIELD.rimY - jarHeight * 0.55));
    ctx.moveTo(P.x(FIELD.innerHalfWidth) + t / 2, P.y(FIELD.rimY - jarHeight * 0.62));
    ctx.lineTo(P.x(FIELD.innerHalfWidth) + t / 2, P.y(FIELD.rimY - jarHeight * 0.8));
    ctx.stroke();
    return moving;
  }

  function jarPathReverse(ctx, P, s) {
    const left = P.x(-FIELD.innerHalfWidth), right = P.x(FIELD.innerHalfWidth);
    const top = P.y(FIELD.rimY), bottom = P.y(FIELD.floorY), r = FIELD.corner * s;
    ctx.lineTo(right, bottom - r);
    ctx.arc(right - r, bottom - r, r, 0, Math.PI / 2, false);
    ctx.lineTo(left + r, bottom);
    ctx.arc(left + r, bottom - r, r, Math.PI / 2, Math.PI, false);
    ctx.lineTo(left, top);
  }

  function roundedRect(ctx, x, y, w, h, r) {
    ctx.beginPath();
    ctx.roundRect(x, y, w, h, Math.min(r, w / 2, h / 2));
  }

  function drawNext() {
    const ctx = fit(next);
    ctx.clearRect(0, 0, next.width, next.height);
    const o = state.preview;
    if (!o) return;
    // Level 5 (the largest the preview offers) fills most of the panel's height.
    const s = (next.height * 0.4) / 0.57;
    drawOrb(ctx, next.width / 2, next.height / 2, Math.min(o.Radius * s, next.height * 0.45), o.Index, false);
  }

  // A small orb for the page's text: its level on a disc of its colour.
  function orbBadge(level) {
    const span = document.createElement('span');
    span.className = 'orb';
    span.style.setProperty('--c', PALETTE[Math.min(11, level) - 1]);
    span.textContent = String(level);
    return span;
  }

  function drawFeed() {
    if (feedDrawn === state.feed[0] && feedList.childElementCount === state.feed.length) return;
    feedDrawn = state.feed[0];
    const items = state.feed.map((m) => {
      const li = document.createElement('li');
      if (m.note) {
        li.className = 'note';
        li.textContent = m.note;
        return li;
      }
      const orb = orbBadge;
      li.append(orb(m.level), ' + ', orb(m.level), m.level < 11 ? ' → ' : ' → ✨');
      if (m.level < 11) li.append(orb(m.level + 1));
      const points = document.createElement('span');
      points.className = 'points';
      points.textContent = `+${m.points}`;
      li.append(points);
      return li;
    });
    feedList.replaceChildren(...items);
  }

  function draw(now) {
    const moving = drawJar(now);
    drawNext();
    drawFeed();
    scoreText.textContent = String(state.score);
    bestText.textContent = state.best === null ? '—' : String(Math.max(state.best, state.score));
    const n = state.orbs.length;
    countText.textContent = `${n} ${n === 1 ? 'orb' : 'orbs'} in the jar`;
    const percent = Math.round(state.charge * 100);
    energyFill.style.width = `${percent}%`;
    energyText.textContent = state.charge >= 1 ? 'READY' : `${percent} %`;
    energyPanel.classList.toggle('full', state.charge >= 1);
    const inJar = new Set(state.orbs.map((o) => o.Index));
    chain.forEach((badge, i) => badge.classList.toggle('lit', inJar.has(i + 1)));
    banner.hidden = !state.lost;
    if (state.lost) banner.textContent = `GAME OVER · ${state.lost.Score}`;
    jar.dataset.orbs = String(n);
    return moving;
  }

  window.addEventListener('resize', requestDraw);
  requestDraw();
  connect();
})();
