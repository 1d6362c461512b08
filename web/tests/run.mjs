// The browser tests: the game's page from build-web/ in Debian's headless chromium (WebGL2 in
// software through SwiftShader), driven with playwright-core. Each test gets a fresh browser
// profile; the save test keeps one page's origin across its reload.
//   node web/tests/run.mjs [--only NAME] [--figures FILE] [--screenshots DIR]
// The last line is "N passed, M failed"; the exit code is 1 when any failed.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import zlib from 'node:zlib';
import { execFileSync } from 'node:child_process';
import { serve } from '../server.mjs';
import { offlineFiles, stamp } from '../stamp.mjs';

const repo = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const args = process.argv.slice(2);
const option = (flag) => {
  const i = args.indexOf(flag);
  return i >= 0 ? args[i + 1] : undefined;
};
const only = option('--only');
const figuresFile = option('--figures');
// Screenshots go beside the build unless asked for elsewhere (docs/screenshots for the README).
const screenshotDir = option('--screenshots') || path.join(repo, 'build-web/screenshots');
const buildDir = path.join(repo, 'build-web');

// playwright-core lives in the cache folder scripts/web set up (never in the clone).
const nodeDeps = process.env.HM_WEB_NODE_DEPS ||
  execFileSync(path.join(repo, 'web/setup-node-deps'), { encoding: 'utf8' }).trim();
const require = createRequire(path.join(nodeDeps, 'node_modules/'));
const { chromium } = require('playwright-core');

// Debian's /usr/bin/chromium is a shell wrapper; the browser itself is below /usr/lib.
const chromiumBinary = ['/usr/lib/chromium/chromium', '/usr/bin/chromium'].find((p) => fs.existsSync(p));

const tests = [];
const test = (name, fn, options = {}) => tests.push({ name, fn, options });

class Failure extends Error {}
function check(condition, what) {
  if (!condition) throw new Failure(what);
}

async function launch(options = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'harrowmere-web-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumBinary,
    headless: true,
    viewport: options.viewport || { width: 1280, height: 720 },
    hasTouch: !!options.touch,
    ...(options.dpr ? { deviceScaleFactor: options.dpr, isMobile: true } : {}),
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--autoplay-policy=no-user-gesture-required', ...(options.args || [])],
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/// Waits until the page's hook says the run is over; returns its state.
async function waitForEnd(page, seconds) {
  await page.waitForFunction(
    () => window.harrowmere && ['finished', 'failed'].includes(window.harrowmere.state),
    null, { timeout: seconds * 1000, polling: 250 });
  return page.evaluate(() => ({ ...window.harrowmere }));
}

function tail(lines, n = 25) {
  return lines.slice(-n).join('\n');
}

/// Plays one scenario in the page; fails with the scenario's own output when it fails. A
/// scenario's restart reloads the page, so the output collected here spans the reloads.
async function playScenario(context, base, name, extra = '', seconds = 240) {
  const page = await context.newPage();
  const output = [];
  page.on('console', (m) => output.push(m.text()));
  page.on('pageerror', (e) => output.push('page error: ' + e.message));
  await page.goto(`${base}/?scenario=${name}&fresh${extra}`);
  const end = await waitForEnd(page, seconds);
  check(end.state === 'finished', `${name}: the page ${end.state}: ${end.error || ''}\n${tail(output)}`);
  check(end.exitCode === 0, `${name}: the scenario failed (exit ${end.exitCode})\n${tail(output)}`);
  return { page, output, end };
}

/// Waits until the game printed a line holding `text` (a scenario's `log`).
async function waitForLine(page, text, seconds, output) {
  try {
    await page.waitForFunction((t) => window.harrowmere.output.some((l) => l.includes(t)), text,
      { timeout: seconds * 1000, polling: 100 });
  } catch (e) {
    const state = await page.evaluate(() => ({ ...window.harrowmere, output: undefined }));
    throw new Failure(`no line "${text}" within ${seconds} s (the page ${state.state}, ` +
      `exit ${state.exitCode})\n${tail(output || [])}`);
  }
}

/// A point inside a UI object of the game, in page pixels: (fx, fy) are fractions of its
/// width and height from its top left. Read from the game, so it follows the layout.
async function pointIn(page, objectPath, fx = 0.5, fy = 0.5) {
  const r = await page.evaluate((p) => window.harrowmere.uiRect(p), objectPath);
  check(r && r.width > 0 && r.height > 0, `the game does not show ${objectPath}`);
  return { x: Math.round(r.x + fx * r.width), y: Math.round(r.y + fy * r.height) };
}

/// A page whose console output is collected.
async function openPage(context) {
  const page = await context.newPage();
  const output = [];
  page.on('console', (m) => output.push(m.text()));
  page.on('pageerror', (e) => output.push('page error: ' + e.message));
  return { page, output };
}

/// Plays a scenario on an open page and checks that it passed.
async function finishScenario(page, output, name, seconds) {
  const end = await waitForEnd(page, seconds);
  check(end.state === 'finished', `${name}: the page ${end.state}: ${end.error || ''}\n${tail(output)}`);
  check(end.exitCode === 0, `${name}: the scenario failed (exit ${end.exitCode})\n${tail(output)}`);
  return end;
}

// Frames per second over `seconds`, from the page's own frame counter.
async function measureFps(page, seconds) {
  const before = await page.evaluate(() => [window.harrowmere.frames, performance.now()]);
  await page.waitForTimeout(seconds * 1000);
  const after = await page.evaluate(() => [window.harrowmere.frames, performance.now()]);
  return ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
}

// A screenshot of the game as the player sees it: taken inside an animation frame, after
// the game drew.
async function screenshot(page, file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  await page.screenshot({ path: file });
}

const figures = {};

test('first start: consent, splash, menu defaults, and a second start after a reload', async (ctx) => {
  const { output } = await playScenario(ctx.context, ctx.base, 'first_start');
  check(output.some((l) => /passed/.test(l)), 'the scenario printed no result\n' + tail(output));
});

test('level 1 won by the autopilot', async (ctx) => {
  await playScenario(ctx.context, ctx.base, 'level_autopilot', '', 600);
});

test('a saved value is there after the page is reloaded', async (ctx) => {
  const page = await ctx.context.newPage();
  const output = [];
  page.on('console', (m) => output.push(m.text()));
  await page.goto(`${ctx.base}/?scenario=web_save_set&fresh`);
  // The store saves on its own a moment after a change and copies the file to IndexedDB
  // right after; the reload comes once that copy is done, while the game still runs.
  await page.waitForFunction(() => window.harrowmere.syncs >= 1, null, { timeout: 30000 });
  check((await page.evaluate(() => window.harrowmere.state)) === 'running',
    'the first page ended before the reload\n' + tail(output));
  await page.goto(`${ctx.base}/?scenario=web_save_check`);
  const end = await waitForEnd(page, 60);
  check(end.exitCode === 0, 'the value was not there after the reload\n' + tail(output));
});

test('a finger taps the objective\'s OK', async (ctx) => {
  const page = await ctx.context.newPage();
  const output = [];
  page.on('console', (m) => output.push(m.text()));
  await page.goto(`${ctx.base}/?scenario=web_touch&fresh`);
  await page.waitForFunction(
    () => window.harrowmere.output.some((l) => l.includes('ready for the finger')), null,
    { timeout: 90000 });
  const cdp = await ctx.context.newCDPSession(page);
  // The OK's centre, where the game shows it; a finger held a moment, as a player's tap.
  const ok = await pointIn(page, 'Canvas/Objective/Card/BtnOk');
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart',
    touchPoints: [{ ...ok, id: 1 }] });
  await page.waitForTimeout(200);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const end = await waitForEnd(page, 90);
  check(end.exitCode === 0, 'the tap did not press OK\n' + tail(output));
}, { touch: true });

/// A finger of the browser's own touch input: `start` puts it down with every finger still on
/// the screen, `end` lifts the ones given.
function fingers(cdp) {
  const send = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  return {
    start: (...on) => send('touchStart', on),
    move: (...on) => send('touchMove', on),
    end: (...lifted) => send('touchEnd', lifted),
  };
}

const phoneUpright = { touch: true, viewport: { width: 390, height: 844 } };
const phoneSideways = { touch: true, viewport: { width: 844, height: 390 } };

test('two thumbs: the left steers on the slider while the right holds GAS, then BRAKE, and each lets go alone', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await page.goto(`${ctx.base}/?scenario=web_two_fingers&fresh`);
  await waitForLine(page, 'ready for two thumbs', 120, output);
  const touch = fingers(await ctx.context.newCDPSession(page));
  // Near the slider's right end, and the pedals' centres, where the game shows them.
  const steer = { ...(await pointIn(page, 'Canvas/HUD/SteerSlider', 0.9, 0.5)), id: 1 };
  const gas = { ...(await pointIn(page, 'Canvas/HUD/BtnGas')), id: 2 };
  const brake = { ...(await pointIn(page, 'Canvas/HUD/BtnBrake')), id: 3 };
  await touch.start(steer);
  await page.waitForTimeout(100);
  await touch.start(steer, gas);
  await waitForLine(page, 'from gas to brake', 30, output);
  await touch.end(gas);
  await page.waitForTimeout(100);
  await touch.start(steer, brake);
  await waitForLine(page, 'lift the brake thumb', 30, output);
  await touch.end(brake);
  await waitForLine(page, 'lift the other thumb', 30, output);
  await touch.end(steer);
  await finishScenario(page, output, 'web_two_fingers', 60);
}, phoneSideways);

test('a thumb at full steering that slides off the slider keeps steering until it lifts', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await page.goto(`${ctx.base}/?scenario=web_thumb_slide&fresh`);
  await waitForLine(page, 'ready for the thumb', 120, output);
  const touch = fingers(await ctx.context.newCDPSession(page));
  const start = await pointIn(page, 'Canvas/HUD/SteerSlider', 0.85, 0.5);
  const slider = await page.evaluate(() => window.harrowmere.uiRect('Canvas/HUD/SteerSlider'));
  await touch.start({ ...start, id: 1 });
  // Up and to the right, well off the slider, in small steps as a drifting thumb.
  for (let i = 1; i <= 10; i++) {
    await page.waitForTimeout(30);
    await touch.move({ x: start.x + 12 * i, y: start.y - 25 * i, id: 1 });
  }
  const last = { x: start.x + 120, y: start.y - 250 };
  check(last.y < slider.y || last.x > slider.x + slider.width, 'the thumb never left the slider');
  await waitForLine(page, 'lift the thumb', 30, output);
  await touch.end({ ...last, id: 1 });
  await finishScenario(page, output, 'web_thumb_slide', 60);
}, phoneUpright);

// What a screen shows that the full-screen button must leave clear: its name and its controls.
const fullscreenClear = {
  'main menu': ['Canvas/MainMenu/BtnPlay', 'Canvas/MainMenu/BtnSettings', 'Canvas/MainMenu/BtnKit',
    'Canvas/MainMenu/BtnExit', 'Canvas/MainMenu/BtnUnlockAll', 'Canvas/MainMenu/BtnShare',
    'Canvas/MainMenu/BtnRate', 'Canvas/MainMenu/BtnPrivacy', 'Canvas/MainMenu/BtnMore'],
  garage: ['Canvas/Garage/Title', 'Canvas/Garage/BtnBack', 'Canvas/Garage/BtnNext',
    'Canvas/Garage/BtnLeft', 'Canvas/Garage/BtnRight', 'Canvas/Garage/BtnUnlockAll'],
  modes: ['Canvas/MissionSelection/Title', 'Canvas/MissionSelection/Modes/ModeWHEAT',
    'Canvas/MissionSelection/BtnUnlockAll'],
  'wheat levels': ['Canvas/MissionSelection/PanelWHEAT/Title',
    'Canvas/MissionSelection/PanelWHEAT/List/Level1'],
  level: ['Canvas/HUD/BtnPause', 'Canvas/HUD/BtnCamera', 'Canvas/HUD/SteerSlider',
    'Canvas/HUD/BtnGas', 'Canvas/HUD/BtnBrake', 'Canvas/HUD/Minimap', 'Canvas/HUD/Steps'],
};

for (const [shape, options] of [['upright', phoneUpright], ['on its side', phoneSideways]]) {
  test(`on a phone ${shape} the full-screen button covers no title or control`, async (ctx) => {
    const { page, output } = await openPage(ctx.context);
    // Headless chromium offers full screen; the button shows whenever it may.
    await page.goto(`${ctx.base}/?scenario=web_fullscreen_spot&fresh`);
    for (const [screen, paths] of Object.entries(fullscreenClear)) {
      await waitForLine(page, `screen ${screen}`, 120, output);
      await page.waitForTimeout(1200); // the page asks the game for a place a few times a second
      const seen = await page.evaluate((paths) => {
        const b = document.getElementById('fullscreen');
        const r = b.getBoundingClientRect();
        return { hidden: b.hidden, button: { x: r.x, y: r.y, width: r.width, height: r.height },
          rects: paths.map((p) => [p, window.harrowmere.uiRect(p)]) };
      }, paths);
      if (screen === 'main menu') check(!seen.hidden, 'no full-screen button on the main menu');
      if (seen.hidden) continue; // no free place on this screen: nothing is covered
      check(seen.button.width >= 48 && seen.button.height >= 48, `the button is ${seen.button.width}x${seen.button.height}`);
      for (const [p, r] of seen.rects) {
        check(r, `${screen}: the game does not show ${p}`);
        const b = seen.button;
        const apart = b.x + b.width <= r.x || r.x + r.width <= b.x || b.y + b.height <= r.y ||
          r.y + r.height <= b.y;
        check(apart, `${screen}: the full-screen button at ${JSON.stringify(b)} covers ${p} ${JSON.stringify(r)}`);
      }
    }
    await finishScenario(page, output, 'web_fullscreen_spot', 60);
  }, options);
}

test('on a phone of pixel ratio 3 the drawing buffer is at most twice the page, and a menu at rest is not drawn again', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await startGame(page, `${ctx.base}/?scene=Menu&fresh`, output);
  await page.waitForTimeout(3000); // the menu's fade, then rest
  const sized = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { w: c.width, h: c.height, cssW: c.clientWidth, cssH: c.clientHeight, ratio: devicePixelRatio };
  });
  check(sized.ratio === 3, 'the page is not at ratio 3: ' + sized.ratio);
  check(sized.w <= 2 * sized.cssW + 1 && sized.h <= 2 * sized.cssH + 1 && sized.w >= sized.cssW,
    `the drawing buffer is ${sized.w}x${sized.h} for a ${sized.cssW}x${sized.cssH} page`);
  const count = () => page.evaluate(() => [window.harrowmere.frames, window.harrowmere.draws]);
  const [f0, d0] = await count();
  await page.waitForTimeout(1500);
  const [f1, d1] = await count();
  check(f1 - f0 > 10, `the game ran ${f1 - f0} frames at rest: it must go on running`);
  check(d1 - d0 === 0, `a menu at rest was drawn ${d1 - d0} times in 1.5 s`);
  // A tap that opens the settings changes the picture: it is drawn.
  const at = await pointIn(page, 'Canvas/MainMenu/BtnSettings');
  await page.touchscreen.tap(at.x, at.y);
  await page.waitForFunction((d) => window.harrowmere.draws > d, d1, { timeout: 5000 })
    .catch(() => { throw new Failure('opening the settings drew nothing'); });
}, { touch: true, viewport: { width: 390, height: 844 }, dpr: 3 });

test('YES on LEAVE THE FARM? ends the game on a screen that says so, and PLAY AGAIN starts it afresh', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await startGame(page, `${ctx.base}/?scene=Menu&fresh`, output);
  const tap = async (objectPath) => {
    await page.waitForFunction((p) => window.harrowmere.uiRect(p), objectPath, { timeout: 20000 })
      .catch(() => { throw new Failure(`the game never showed ${objectPath}\n${tail(output)}`); });
    await page.waitForTimeout(700); // the dialog's fade
    const at = await pointIn(page, objectPath);
    await page.touchscreen.tap(at.x, at.y);
  };
  await tap('Canvas/MainMenu/BtnExit');
  await tap('Canvas/QuitPanel/Card/BtnYes');
  await page.waitForFunction(() => window.harrowmere.state === 'finished', null, { timeout: 20000 })
    .catch(() => { throw new Failure('YES did not end the game\n' + tail(output)); });
  const seen = await page.evaluate(() => {
    const ended = document.getElementById('ended');
    const middle = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
    return { shown: !ended.hidden, text: ended.innerText, covers: ended.contains(middle),
      frames: window.harrowmere.frames };
  });
  check(seen.shown && /left the farm/i.test(seen.text), 'no screen says the game ended: ' + seen.text);
  check(seen.covers, 'the game\'s last picture is still what the player sees');
  // Nothing runs behind it: the frame count stands still.
  await page.waitForTimeout(500);
  check((await page.evaluate(() => window.harrowmere.frames)) === seen.frames, 'the game still runs');
  const again = await page.locator('#play-again').boundingBox();
  check(again && again.width >= 48 && again.height >= 48, 'PLAY AGAIN is smaller than a finger');
  await page.touchscreen.tap(again.x + again.width / 2, again.y + again.height / 2);
  await page.waitForFunction(() => window.harrowmere && window.harrowmere.state === 'running' &&
    window.harrowmere.frames > 0 && window.harrowmere.uiRect('Canvas/MainMenu/BtnPlay'), null,
  { timeout: 90000 }).catch(() => { throw new Failure('PLAY AGAIN did not start the game\n' + tail(output)); });
  check(!/fresh/.test(page.url()), 'PLAY AGAIN threw the saves away: ' + page.url());
}, phoneUpright);

test('the page\'s safe-area insets reach the game', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  const cdp = await ctx.context.newCDPSession(page);
  // The browser's own emulation of a phone's insets: env(safe-area-inset-*) in the page's CSS.
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { top: 40, left: 60, right: 0, bottom: 0 } });
  await page.goto(`${ctx.base}/?scenario=web_safe_area&fresh`);
  await finishScenario(page, output, 'web_safe_area', 120);
});

test('the back button and Escape are the game\'s back key, and the page stays', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await page.goto(`${ctx.base}/?scenario=web_back&fresh`);
  const address = page.url();
  // A mark on this document: a page that reloaded or left would lose it.
  await page.evaluate(() => (window.backTestMark = true));
  await waitForLine(page, 'ready for history back', 120, output);
  await page.evaluate(() => history.back());
  await waitForLine(page, 'ready for the escape key', 30, output);
  await page.keyboard.press('Escape');
  await waitForLine(page, 'ready for the last history back', 30, output);
  await page.evaluate(() => history.back());
  await finishScenario(page, output, 'web_back', 60);
  check(page.url() === address, `the page moved to ${page.url()}`);
  check(await page.evaluate(() => window.backTestMark === true), 'the page was loaded again');
});

/// The picture on the page now, as PNG bytes (also written to the screenshot folder).
async function picture(page, name) {
  const file = path.join(screenshotDir, name);
  await screenshot(page, file);
  return fs.readFileSync(file);
}

/// How far apart two pictures are, 0 (the same) to 1 (black against white): the mean
/// difference of their colours, each shrunk to 64x36 first, so a leaf that sways or a digit of
/// the clock counts for little and a missing field or panel for much.
async function pictureDifference(page, a, b) {
  return page.evaluate(async ([a, b]) => {
    const small = async (base64) => {
      const blob = await (await fetch('data:image/png;base64,' + base64)).blob();
      const canvas = new OffscreenCanvas(64, 36);
      const c = canvas.getContext('2d');
      c.imageSmoothingQuality = 'high';
      c.drawImage(await createImageBitmap(blob), 0, 0, 64, 36);
      return c.getImageData(0, 0, 64, 36).data;
    };
    const [pa, pb] = [await small(a), await small(b)];
    let sum = 0;
    for (let i = 0; i < pa.length; i++) {
      if (i % 4 !== 3) sum += Math.abs(pa[i] - pb[i]);
    }
    return sum / (255 * 3 * 64 * 36);
  }, [a.toString('base64'), b.toString('base64')]);
}

test('a GL context the browser takes away and gives back: the picture returns, the level and saves go on', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await page.goto(`${ctx.base}/?scenario=web_context_lost&fresh`);
  await waitForLine(page, 'ready for the context loss', 120, output);
  const before = await picture(page, 'web_context_before.png');
  // The browser's own way to take a page's context away, as a phone does for a tab in the
  // background; the test listens beside the page.
  await page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    window.contextEvents = [];
    for (const type of ['webglcontextlost', 'webglcontextrestored']) {
      canvas.addEventListener(type, () => window.contextEvents.push(type));
    }
    window.loseContext = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await page.waitForFunction(() => window.contextEvents.includes('webglcontextlost'), null,
    { timeout: 10000 });
  // The game plays on without a context: frames go by.
  const lostAt = await page.evaluate(() => window.harrowmere.frames);
  await page.waitForFunction((n) => window.harrowmere.frames >= n + 10, lostAt, { timeout: 10000 });
  const lost = await picture(page, 'web_context_lost.png');
  await page.evaluate(() => window.loseContext.restoreContext());
  // A page that did not ask the browser to keep the context never gets it back (nor hears so):
  // the picture below shows that.
  await page.waitForFunction(() => window.contextEvents.includes('webglcontextrestored'), null,
    { timeout: 5000 }).catch(() => {});
  const restoredAt = await page.evaluate(() => window.harrowmere.frames);
  await page.waitForFunction((n) => window.harrowmere.frames >= n + 10, restoredAt,
    { timeout: 20000 }).catch(() => {});
  const after = await picture(page, 'web_context_after.png');
  const gone = await pictureDifference(page, before, lost);
  const back = await pictureDifference(page, before, after);
  // The lost picture is the measure's other end: the game's picture gone from the page.
  check(gone > 0.08, `the picture did not change while the context was lost (${gone.toFixed(3)})`);
  check(back < 0.02, `the picture did not come back after the context did: ${back.toFixed(3)} ` +
    `from before, against ${gone.toFixed(3)} while lost\n${tail(output)}`);
  check(!output.some((l) => l.includes('the context test checks')),
    'the scenario went on before the context was back: its wait is too short for this machine');
  const state = await page.evaluate(() => window.harrowmere.state);
  check(state === 'running', `the game stopped: ${state}\n${tail(output)}`);
  check(output.some((l) => /Render: the GL context was lost/.test(l)) &&
    output.some((l) => /Render: the GL context is back/.test(l)),
  'the log does not say the context went and came back\n' + tail(output));
  // The level, the saves and the controls came through it.
  await waitForLine(page, 'ready for the back key', 60, output);
  await page.keyboard.press('Escape');
  await finishScenario(page, output, 'web_context_lost', 60);
});

// The page's IndexedDB copy of the save folder, as the page's storage layer keeps it: one
// database named by the folder, one record per file keyed by its path.
async function storedFiles(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const files = {};
      const cursor = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onsuccess = () => {
        const c = cursor.result;
        if (!c) {
          db.close();
          resolve(files);
          return;
        }
        const bytes = c.value.contents;
        files[c.key] = bytes ? new TextDecoder('latin1').decode(bytes.slice(0, 64)) : null;
        c.continue();
      };
    };
  }));
}

test('a damaged save in the browser storage is set aside and the game starts fresh', async (ctx) => {
  const { page, output } = await openPage(ctx.context);
  await page.goto(`${ctx.base}/?scenario=web_save_set&fresh`);
  await page.waitForFunction(() => window.harrowmere.syncs >= 1, null, { timeout: 60000 });
  // Away from the game (a page of the same origin, so the storage is the same), the stored
  // save is written over with bytes that are no database.
  await page.goto(`${ctx.base}/no-game-here`);
  const garbage = 'this is not a save file. '.repeat(160);
  await page.evaluate((text) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/save');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA');
      const get = store.get('/save/prefs.db');
      get.onsuccess = () => {
        if (!get.result) {
          reject(new Error('no stored /save/prefs.db'));
          return;
        }
        const put = store.put({ ...get.result, timestamp: new Date(),
          contents: new TextEncoder().encode(text) }, '/save/prefs.db');
        put.onsuccess = () => {
          db.close();
          resolve();
        };
        put.onerror = () => reject(put.error);
      };
    };
  }), garbage);
  await page.goto(`${ctx.base}/?scenario=web_damaged_save`);
  await finishScenario(page, output, 'web_damaged_save', 90);
  check((await page.evaluate(() => window.harrowmere.syncs)) >= 1, 'the new save never reached the storage');
  const files = await storedFiles(page);
  const aside = Object.keys(files).filter((k) => /^\/save\/prefs\.db\.corrupt-/.test(k));
  check(aside.length === 1, 'no set-aside file in the storage: ' + Object.keys(files).join(', '));
  check(files[aside[0]].startsWith('this is not a save file.'), 'the set-aside file is not the damaged one');
  check((files['/save/prefs.db'] || '').startsWith('SQLite format 3'), 'no new save beside it');
  check(output.some((l) => /prefs: .*prefs\.db cannot be read .*moved it to .*corrupt-/.test(l)),
    'no log line says the file was set aside\n' + tail(output));
});

// SHARE in the page: the system's share sheet when the browser has one, else the clipboard;
// the game's "Copied to the clipboard" only after a copy that worked.
const shareCases = [
  { name: 'SHARE opens the share sheet where the browser has one', scenario: 'web_share_no_notice',
    share: true, clipboard: 'works', how: 'sheet' },
  { name: 'SHARE copies to the clipboard without a share sheet, and the game says so',
    scenario: 'web_share_notice', share: false, clipboard: 'works', how: 'copied' },
  { name: 'SHARE with no share sheet and no clipboard claims no copy', scenario: 'web_share_no_notice',
    share: false, clipboard: 'refuses', how: 'failed' },
];
for (const c of shareCases) {
  test(c.name, async (ctx) => {
    const { page, output } = await openPage(ctx.context);
    await page.addInitScript((c) => {
      window.shareCalls = [];
      window.clipboardCalls = [];
      Object.defineProperty(navigator, 'share', { configurable: true,
        value: c.share ? async (data) => void window.shareCalls.push(data) : undefined });
      Object.defineProperty(navigator, 'clipboard', { configurable: true, value: {
        writeText: async (text) => {
          window.clipboardCalls.push(text);
          if (c.clipboard !== 'works') throw new DOMException('refused', 'NotAllowedError');
        } } });
      if (c.clipboard !== 'works') document.execCommand = () => false;
    }, c);
    await page.goto(`${ctx.base}/?scenario=${c.scenario}&fresh`);
    await finishScenario(page, output, c.scenario, 120);
    const seen = await page.evaluate(() => ({ share: window.shareCalls, clipboard: window.clipboardCalls,
      shares: window.harrowmere.shares, toast: document.getElementById('toast').textContent }));
    check(seen.shares.length === 1 && seen.shares[0].how === c.how,
      `the page shared as ${JSON.stringify(seen.shares)}, not "${c.how}"`);
    if (c.share) {
      check(seen.share.length === 1 && seen.share[0].title === 'Harrowmere' && /^https:\/\//.test(seen.share[0].text),
        'the share sheet got ' + JSON.stringify(seen.share));
      check(seen.clipboard.length === 0, 'the clipboard was used beside the share sheet');
    } else {
      check(seen.clipboard.length === 1 && /^https:\/\//.test(seen.clipboard[0]),
        'the clipboard got ' + JSON.stringify(seen.clipboard));
    }
    if (c.how === 'failed') {
      check(/not available/.test(seen.toast), 'the page did not say sharing failed: ' + seen.toast);
    }
  });
}

test('a page without WebGL2 says so', async (ctx) => {
  const page = await ctx.context.newPage();
  await page.addInitScript(() => {
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
      return kind === 'webgl2' ? null : original.call(this, kind, ...rest);
    };
  });
  await page.goto(`${ctx.base}/`);
  const text = await page.locator('#message').innerText();
  check(/needs WebGL2/.test(text), 'no WebGL2 message: ' + text);
  check(await page.locator('#loading').isHidden(), 'the loading bar still shows');
});

/// A GET that names its own Accept-Encoding (fetch may not) and keeps the body as it came.
function rawGet(url, acceptEncoding) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers: { 'Accept-Encoding': acceptEncoding } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ encoding: res.headers['content-encoding'],
        length: res.headers['content-length'], body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

/// A server of a test's own, for a test that takes the network away or changes the build.
async function ownServer(root) {
  const server = await serve({ root, port: 0 });
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    // Gone for good: open connections too, so nothing more can come from it.
    stop: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

/// Loads `address` (again, when the page shows it already) and waits for the game's first frame.
async function startGame(page, address, output) {
  await page.goto(address);
  await page.waitForFunction(() => window.harrowmere.frames > 0, null, { timeout: 90000 })
    .catch(() => {
      throw new Failure(`the game did not start from ${address}\n${tail(output)}`);
    });
}

/// Waits until the page's offline worker is in charge of the address, its cache filled.
async function offlineReady(page) {
  const ready = await page.evaluate(() => navigator.serviceWorker && Promise.race([
    navigator.serviceWorker.ready.then(() => true),
    new Promise((resolve) => setTimeout(() => resolve(false), 60000))]));
  check(ready, 'no offline worker took charge of the page');
}

const cacheNames = (page) => page.evaluate(() => caches.keys());

test('the game installs to the home screen and, once opened, starts to its menu with no network', async (ctx) => {
  const server = await ownServer(buildDir);
  const { page, output } = await openPage(ctx.context);
  await startGame(page, `${server.base}/?scene=Menu&fresh`, output);
  await offlineReady(page);
  // The browser's own verdict on the manifest, its icons and the worker.
  const cdp = await ctx.context.newCDPSession(page);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, 'the browser would not install the game: ' +
    JSON.stringify(installabilityErrors));
  await server.stop();
  await ctx.context.setOffline(true);
  await startGame(page, page.url(), output);
});

test('the build is served compressed, and the offline worker hands out the files whole with their types', async (ctx) => {
  const server = await ownServer(buildDir);
  const { page, output } = await openPage(ctx.context);
  const cdp = await ctx.context.newCDPSession(page);
  await cdp.send('Network.enable');
  const seen = {};
  let transfer = 0;
  cdp.on('Network.responseReceived', (e) => {
    const name = new URL(e.response.url).pathname.slice(1) || 'index.html';
    const h = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
    seen[name] = { encoding: h['content-encoding'], type: h['content-type'], vary: h.vary };
  });
  cdp.on('Network.loadingFinished', (e) => (transfer += e.encodedDataLength));
  await startGame(page, `${server.base}/?scene=Menu&fresh`, output);
  // Brotli where the browser asks for it (from a secure page), else gzip.
  for (const name of ['harrowmere.wasm', 'harrowmere.data', 'harrowmere.js', 'page.js', 'index.html']) {
    check(seen[name] && ['br', 'gzip'].includes(seen[name].encoding),
      `${name} came ${JSON.stringify(seen[name])}, not compressed`);
    check(/Accept-Encoding/i.test(seen[name].vary || ''), `${name} does not vary by encoding`);
  }
  check(seen['harrowmere.wasm'].type === 'application/wasm', 'the wasm is typed ' + seen['harrowmere.wasm'].type);
  const whole = ['harrowmere.wasm', 'harrowmere.data', 'harrowmere.js'].reduce(
    (n, f) => n + fs.statSync(path.join(buildDir, f)).size, 0);
  check(transfer < whole / 2, `a first visit moved ${transfer} bytes for ${whole} bytes of files`);
  // One that takes brotli gets the brotli copy, one that takes only gzip the gzip copy, one
  // that takes neither the file itself.
  for (const [accepted, encoding] of [['gzip, deflate, br', 'br'], ['gzip', 'gzip'],
    ['br;q=0, gzip', 'gzip'], ['identity', undefined]]) {
    const r = await rawGet(`${server.base}/harrowmere.data`, accepted);
    check(r.encoding === encoding, `asked for ${accepted}, the server sent ${r.encoding}`);
    const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync }[encoding] || ((b) => b);
    check(decode(r.body).equals(fs.readFileSync(path.join(buildDir, 'harrowmere.data'))),
      `asked for ${accepted}, the data decoded to other bytes`);
    check(Number(r.length) === r.body.length, `asked for ${accepted}, the length says ${r.length}`);
  }
  // Offline, every file comes from the worker's cache: the file itself, its type, its length.
  await offlineReady(page);
  const cached = await page.evaluate(async () => {
    const out = {};
    for (const name of ['harrowmere.wasm', 'harrowmere.data', 'index.html']) {
      const r = await caches.match(new URL(name, location.href));
      const bytes = r ? (await r.clone().arrayBuffer()).byteLength : -1;
      out[name] = { bytes, length: r && Number(r.headers.get('Content-Length')),
        encoding: r && r.headers.get('Content-Encoding'), type: r && r.headers.get('Content-Type') };
    }
    return out;
  });
  for (const [name, c] of Object.entries(cached)) {
    const size = fs.statSync(path.join(buildDir, name)).size;
    check(c.bytes === size && c.length === size && !c.encoding,
      `the worker keeps ${name} as ${JSON.stringify(c)}, not the file's ${size} bytes`);
  }
  check(cached['harrowmere.wasm'].type === 'application/wasm', 'the worker types the wasm ' + cached['harrowmere.wasm'].type);
  await server.stop();
  await ctx.context.setOffline(true);
  await startGame(page, page.url(), output);
  check(await page.evaluate(() => window.harrowmere.state === 'running'), 'the game did not start offline');
});

// A phone on the local network opens the page by the machine's address over plain http, where
// the browser offers no worker: the game runs all the same, from the network.
test('over plain http on a network address the game starts without an offline worker', async (ctx) => {
  const port = new URL(ctx.base).port;
  const { page, output } = await openPage(ctx.context);
  await startGame(page, `http://farm-pc.lan:${port}/?scene=Menu&fresh`, output);
  check(await page.evaluate(() => !window.isSecureContext && !('serviceWorker' in navigator)),
    'the page on a network address counts as secure: this test shows nothing');
}, { args: ['--host-resolver-rules=MAP farm-pc.lan 127.0.0.1'] });

test('a new build takes over from the stored one, whose cache is deleted', async (ctx) => {
  // A copy of the build that this test builds again, as a changed page would.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'harrowmere-build-'));
  try {
    for (const f of [...offlineFiles, 'sw.js']) fs.copyFileSync(path.join(buildDir, f), path.join(dir, f));
    const server = await ownServer(dir);
    const { page, output } = await openPage(ctx.context);
    const address = `${server.base}/?scene=Menu&fresh`;
    await startGame(page, address, output);
    await offlineReady(page);
    const old = await cacheNames(page);
    check(old.length === 1, 'the first build\'s caches: ' + JSON.stringify(old));

    fs.appendFileSync(path.join(dir, 'page.js'), '\nwindow.secondBuild = true;\n');
    const current = 'harrowmere-' + stamp(dir);
    check(current !== old[0], 'the changed build kept its name ' + current);
    // The old build still starts this time, and the browser finds the new one meanwhile: found
    // before the game started, it takes over and the page loads again on it; found after, it
    // waits, and the next start is the new build.
    await page.reload();
    await page.waitForFunction(() => window.secondBuild || window.harrowmere.newBuild === 'waiting',
      null, { timeout: 60000 });
    if (!(await page.evaluate(() => window.secondBuild))) await page.reload();
    await page.waitForFunction(() => window.secondBuild && window.harrowmere.frames > 0, null,
      { timeout: 60000 }).catch(() => {
      throw new Failure('the page does not run the new build\n' + tail(output));
    });
    // The old cache goes as the new worker takes charge, which may end after the page starts.
    await page.waitForFunction((name) => caches.keys().then((k) => k.length === 1 && k[0] === name),
      current, { timeout: 15000, polling: 250 }).catch(async () => {
      throw new Failure(`caches ${JSON.stringify(await cacheNames(page))} after the new build, ` +
        `not only ${current}`);
    });
    // All of the new build is in its cache.
    await server.stop();
    await ctx.context.setOffline(true);
    await startGame(page, page.url(), output);
    check(await page.evaluate(() => window.secondBuild), 'the page started offline on the old build');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

// A level driven by the autopilot, measured as bench_render_level_bench measures the desktop:
// warm-up after the start, then the frames of a fixed stretch of time.
async function levelFps(page, base, level, shot) {
  await page.goto(`${base}/?scene=GamePlay&level=${level}&autopilot`);
  await page.waitForFunction(() => window.harrowmere.frames > 0, null, { timeout: 60000 });
  await page.waitForTimeout(1000);
  // The objective's OK, pressed as a player would, so the picture shows the field.
  await page.mouse.click(640, 484);
  await page.waitForTimeout(2000);
  const fps = await measureFps(page, 10);
  if (shot) await screenshot(page, shot);
  const state = await page.evaluate(() => window.harrowmere.state);
  check(state === 'running', `level ${level} stopped: ${state}`);
  return Number(fps.toFixed(1));
}

test('menu and levels drawn in the browser: screenshots and figures', async (ctx) => {
  const page = await ctx.context.newPage();
  await page.goto(`${ctx.base}/?scene=Menu&fresh`);
  await page.waitForFunction(() => window.harrowmere.frames > 0, null, { timeout: 60000 });
  // Milliseconds from the start of the page's load (downloads included) to the game's first
  // finished frame.
  figures.first_frame_ms = Math.round(await page.evaluate(() => window.harrowmere.firstFrameMs));
  await page.waitForTimeout(1500);
  figures.menu_fps = Number((await measureFps(page, 5)).toFixed(1));
  await screenshot(page, path.join(screenshotDir, 'web_menu.png'));
  figures.level1_fps = await levelFps(page, ctx.base, 1, path.join(screenshotDir, 'web_level1.png'));
  figures.level24_fps = await levelFps(page, ctx.base, 24);
  check(figures.level1_fps > 1 && figures.level24_fps > 1, 'a level drew (almost) no frames');
  const size = (f) => fs.statSync(path.join(buildDir, f)).size;
  figures.download_bytes = { wasm: size('harrowmere.wasm'), js: size('harrowmere.js'),
    data: size('harrowmere.data') };
});

async function main() {
  check(fs.existsSync(path.join(buildDir, 'harrowmere.wasm')), 'no build in build-web/: run scripts/web build');
  const server = await serve({ root: buildDir, port: 0 });
  const base = `http://127.0.0.1:${server.address().port}`;
  let passed = 0;
  let failed = 0;
  for (const t of tests) {
    if (only && !t.name.includes(only)) continue;
    const browser = await launch(t.options);
    const started = Date.now();
    try {
      await t.fn({ context: browser.context, base });
      passed++;
      console.log(`ok    ${t.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (e) {
      failed++;
      console.log(`FAIL  ${t.name}\n      ${String(e.message || e).split('\n').join('\n      ')}`);
    } finally {
      await browser.close();
    }
  }
  server.close();
  if (figuresFile) fs.writeFileSync(figuresFile, JSON.stringify(figures, null, 2) + '\n');
  if (Object.keys(figures).length) console.log('figures: ' + JSON.stringify(figures));
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log(String(e.stack || e));
  console.log('0 passed, 1 failed');
  process.exit(1);
});
