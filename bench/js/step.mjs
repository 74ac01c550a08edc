// Steps a pile dumped by bench_physics (--dump-scene) in planck-js (a JavaScript port of Box2D)
// and in matter-js, the way BM_RawBox2D steps it in Box2D: the pile is rebuilt (untimed) every
// `steps` steps. Prints one JSON line per engine: microseconds per step.
//
//   node bench/js/step.mjs SCENE.json MIN_SECONDS   (with planck and matter-js on NODE_PATH)
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';

const require = createRequire(import.meta.url);
const planck = require('planck');
const Matter = require('matter-js');
const [, , scenePath, minSecondsText] = process.argv;
const scene = JSON.parse(readFileSync(scenePath, 'utf8'));
const minSeconds = Number(minSecondsText || '0.5');
const solid = (b) => b.fixtures.filter((f) => !f.sensor && (f.circle || f.polygon));

function buildPlanck() {
  const world = new planck.World({ gravity: planck.Vec2(scene.gravity[0], scene.gravity[1]) });
  for (const b of scene.bodies) {
    const body = world.createBody({
      type: ['static', 'kinematic', 'dynamic'][b.type],
      position: planck.Vec2(b.x, b.y),
      angle: b.angle,
      linearVelocity: planck.Vec2(b.vx, b.vy),
      gravityScale: b.gravityScale,
      fixedRotation: b.fixedRotation,
    });
    for (const f of b.fixtures) {
      const shape = f.circle
        ? planck.Circle(planck.Vec2(f.circle[0], f.circle[1]), f.circle[2])
        : f.polygon ? planck.Polygon(f.polygon.map(([x, y]) => planck.Vec2(x, y))) : null;
      if (!shape) continue;
      body.createFixture({ shape, density: f.density, friction: f.friction, restitution: f.restitution, isSensor: f.sensor });
    }
    if (b.type === 2 && b.mass > 0) {
      // The engine gives every body its own mass whatever its shapes; the inertia scales along.
      const md = { mass: 0, center: planck.Vec2(0, 0), I: 0 };
      body.getMassData(md);
      const k = md.mass > 0 ? b.mass / md.mass : 1;
      body.setMassData({ mass: b.mass, center: md.center, I: md.I * k });
    }
  }
  return { step: () => world.step(scene.dt, scene.velocityIterations, scene.positionIterations) };
}

// matter-js works in pixels and milliseconds with y down: 100 pixels to the metre.
function buildMatter() {
  const S = 100;
  const engine = Matter.Engine.create();
  engine.gravity.x = scene.gravity[0] / 10;
  engine.gravity.y = -scene.gravity[1] / 10;
  engine.velocityIterations = scene.velocityIterations;
  engine.positionIterations = scene.positionIterations;
  const bodies = [];
  for (const b of scene.bodies) {
    for (const f of solid(b).length ? solid(b) : b.fixtures.filter((f) => f.circle || f.polygon)) {
      // Bodies that do not fall (the dropper and its kin) stand still here.
      const still = b.type !== 2 || b.gravityScale === 0;
      const options = { isStatic: still, isSensor: f.sensor, friction: f.friction, restitution: f.restitution };
      let body;
      if (f.circle) {
        body = Matter.Bodies.circle((b.x + f.circle[0]) * S, -(b.y + f.circle[1]) * S, f.circle[2] * S, options);
      } else {
        const vertices = f.polygon.map(([x, y]) => ({ x: x * S, y: -y * S }));
        body = Matter.Bodies.fromVertices(b.x * S, -b.y * S, [vertices], options);
      }
      if (!still) Matter.Body.setVelocity(body, { x: (b.vx * S * scene.dt), y: (-b.vy * S * scene.dt) });
      bodies.push(body);
    }
  }
  Matter.Composite.add(engine.world, bodies);
  return { step: () => Matter.Engine.update(engine, scene.dt * 1000) };
}

for (const [name, build] of [['planck-js', buildPlanck], ['matter-js', buildMatter]]) {
  let steps = 0;
  let seconds = 0;
  while (seconds < minSeconds) {
    const sim = build();
    const start = performance.now();
    for (let i = 0; i < scene.steps; ++i) sim.step();
    seconds += (performance.now() - start) / 1000;
    steps += scene.steps;
  }
  console.log(JSON.stringify({ engine: name, bodies: scene.bodies.length, us_per_step: (seconds * 1e6) / steps }));
}
