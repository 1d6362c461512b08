// The browser game as a phone player meets it: a build of the page served on 127.0.0.1 and
// played in Debian's headless chromium on an emulated phone upright (390x844 CSS pixels,
// device pixel ratio 3, touch), with WebGL2 in software, once at the machine's speed and once
// with the CPU slowed 4x (the browser's own throttling). One line per run:
//   web viewport=390x844 dpr=3 cpu=1x transfer_mb=T first_frame_s=F menu_fps=A level1_fps=B
//   level24_fps=C idle_draws_per_s=D wasm_mb=W
// transfer_mb: bytes over the network for a first visit to the menu (fresh profile, no cache);
// first_frame_s: from the page's start to the game's first frame; menu_fps: the game's frames a
// second on the menu at rest; level1_fps, level24_fps: frames drawn a second while the
// autopilot drives; idle_draws_per_s: frames drawn a second on the menu at rest; wasm_mb: the
// wasm memory at the menu.
//   node bench/web_phone_bench.mjs [--root build-web] [--cpu 1,4] [--seconds 8]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import { serve } from '../web/server.mjs';

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
const args = process.argv.slice(2);
const option = (flag, fallback) => {
  const i = args.indexOf(flag);
  return i >= 0 && args[i + 1] ? args[i + 1] : fallback;
};
const root = path.resolve(option('--root', path.join(repo, 'build-web')));
const rates = option('--cpu', '1,4').split(',').map(Number);
const seconds = Number(option('--seconds', '8'));

const nodeDeps = process.env.HM_WEB_NODE_DEPS ||
  execFileSync(path.join(repo, 'web/setup-node-deps'), { encoding: 'utf8' }).trim();
const require = createRequire(path.join(nodeDeps, 'node_modules/'));
const { chromium } = require('playwright-core');
const chromiumBinary = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));

const phone = { width: 390, height: 844, dpr: 3 };

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'harrowmere-bench-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumBinary,
    headless: true,
    viewport: { width: phone.width, height: phone.height },
    deviceScaleFactor: phone.dpr,
    isMobile: true,
    hasTouch: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--autoplay-policy=no-user-gesture-required'],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// The game's frames and drawn frames so far; a build that draws every frame counts no draws of
// its own.
const counters = (page) => page.evaluate(() => {
  const h = window.harrowmere;
  return { frames: h.frames, draws: h.draws === undefined ? h.frames : h.draws, at: performance.now() };
});

async function rates_over(page, s) {
  const a = await counters(page);
  await page.waitForTimeout(s * 1000);
  const b = await counters(page);
  const dt = (b.at - a.at) / 1000;
  return { fps: (b.frames - a.frames) / dt, draws: (b.draws - a.draws) / dt };
}

async function waitForGame(page, what) {
  await page.waitForFunction(() => window.harrowmere && window.harrowmere.frames > 0, null,
    { timeout: 180000 }).catch(() => {
    throw new Error(`${what}: the game did not start`);
  });
}

// A level driven by the autopilot, the objective's OK tapped as a player does, then measured.
async function levelFps(page, base, level) {
  await page.goto(`${base}/?scene=GamePlay&level=${level}&autopilot`);
  await waitForGame(page, `level ${level}`);
  const ok = 'Canvas/Objective/Card/BtnOk';
  await page.waitForFunction((p) => window.harrowmere.uiRect(p), ok, { timeout: 60000 });
  await page.waitForTimeout(1500);
  const r = await page.evaluate((p) => window.harrowmere.uiRect(p), ok);
  if (r) await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  await page.waitForTimeout(2000);
  return (await rates_over(page, seconds)).draws;
}

async function run(base, rate) {
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate });
    await cdp.send('Network.enable');
    let transfer = 0;
    cdp.on('Network.loadingFinished', (e) => (transfer += e.encodedDataLength));
    await page.goto(`${base}/?scene=Menu`);
    await waitForGame(page, 'the menu');
    const firstFrame = await page.evaluate(() => window.harrowmere.firstFrameMs / 1000);
    // Settled: the fade is over and nothing moves.
    await page.waitForTimeout(3000);
    const menu = await rates_over(page, Math.max(4, seconds / 2));
    const wasm = await page.evaluate(() => {
      const memory = typeof wasmMemory !== 'undefined' ? wasmMemory : null;
      const bytes = memory ? memory.buffer.byteLength : (typeof HEAP8 !== 'undefined' ? HEAP8.length : 0);
      return bytes / 1048576;
    });
    const transferMb = transfer / 1048576;
    const level1 = await levelFps(page, base, 1);
    const level24 = await levelFps(page, base, 24);
    const f = (v, n = 1) => v.toFixed(n);
    console.log(`web viewport=${phone.width}x${phone.height} dpr=${phone.dpr} cpu=${rate}x ` +
      `transfer_mb=${f(transferMb, 2)} first_frame_s=${f(firstFrame, 2)} menu_fps=${f(menu.fps)} ` +
      `level1_fps=${f(level1)} level24_fps=${f(level24)} idle_draws_per_s=${f(menu.draws)} ` +
      `wasm_mb=${f(wasm, 0)}`);
  } finally {
    await browser.close();
  }
}

if (!fs.existsSync(path.join(root, 'harrowmere.wasm'))) {
  console.error(`bench: ${root} holds no build; run scripts/web build first`);
  process.exit(1);
}
const server = await serve({ root, port: 0 });
const base = `http://127.0.0.1:${server.address().port}`;
try {
  for (const rate of rates) await run(base, rate);
} finally {
  server.close();
}
