// The page around the game: checks for WebGL2, downloads the game with a loading bar, mounts
// the saves on IndexedDB, passes the address's options to the game, connects the page's events
// (resize, hiding, back, full screen, audio) to it, and starts the offline worker (sw.js).
//
// Address options (all optional):
//   ?scenario=NAME     plays scenarios/NAME.scn, the same files the desktop tests play
//   &headless          no drawing and a fixed frame time, many frames per animation frame
//   &autopilot         the autopilot drives every level
//   &scene=NAME, &level=N, &seed=N, &kit, &frames=N, &safe-area=X,Y,W,H   as on the command line
//   &fresh             starts on empty saves (the browser's stored ones are deleted)
// A scenario's restart reloads the page with &resume=STATE added.
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const loading = document.getElementById('loading');
  const fill = document.getElementById('loading-fill');
  const statusLine = document.getElementById('loading-status');
  const message = document.getElementById('message');
  const canvas = document.getElementById('canvas');
  const fullscreenButton = document.getElementById('fullscreen');
  const toast = document.getElementById('toast');
  const ended = document.getElementById('ended');
  const saveFolder = '/save';

  // What tests and tools can read: the state of the run and its output.
  const hook = (window.harrowmere = {
    state: 'loading', // loading, running, finished, failed, restarting
    exitCode: null,
    output: [],
    frames: 0,
    draws: 0,
    drawRatio: null,
    firstFrameMs: null,
    syncs: 0,
    shares: [],
    newBuild: null, // 'waiting': a new build is stored and starts the next time the game opens
  });

  // Where the game shows a UI object (its scene path, as scenarios name it), in the page's
  // CSS pixels; null when it is not on screen. Tests touch the game's controls there, so they
  // follow the layout at any page size.
  hook.uiRect = (objectPath) => {
    if (hook.state !== 'running' || !window.Module || !Module.ccall) return null;
    const answer = Module.ccall('hm_web_ui_rect', 'string', ['string'], [objectPath]);
    if (!answer) return null;
    const [x, y, w, h] = answer.split(' ').map(Number);
    const box = canvas.getBoundingClientRect();
    return { x: box.left + x * box.width, y: box.top + y * box.height,
      width: w * box.width, height: h * box.height };
  };

  function showMessage(html) {
    loading.hidden = true;
    message.innerHTML = html;
    message.hidden = false;
  }

  function hasWebGL2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL2()) {
    hook.state = 'failed';
    showMessage(
      '<strong>Harrowmere needs WebGL2</strong>' +
        '<span>This browser does not offer WebGL2, which the game draws with.<br>' +
        'Open the page in a current Chrome, Firefox, Safari or Edge, and check that ' +
        'hardware acceleration is turned on in its settings.</span>');
    return;
  }

  // The offline worker keeps this build's files in the browser, so the game starts without the
  // network once it has been opened. Browsers offer workers only to secure pages (https, or
  // 127.0.0.1), so a page opened by its address on the local network runs without one.
  //
  // A page is served by one build from its start to its end: once it asks for the game's
  // script (committed), it plays that build, and a new build the browser finds meanwhile waits
  // for the next start. A new build found before that takes over, and the page loads again on
  // it (switching): nothing of the old build has started, so nothing is lost.
  const workers = 'serviceWorker' in navigator ? navigator.serviceWorker : null;
  const startedUnder = workers && workers.controller;
  let committed = false;
  let switching = false;

  function newBuildReady(worker) {
    if (!workers.controller) return; // this page came from the network: it is the new build
    if (committed) {
      hook.newBuild = 'waiting';
    } else if (!switching) {
      switching = true;
      worker.postMessage('take-over');
      // The take-over shows as a controllerchange below. A browser checking for a newer build
      // at that moment may put it off until this page is gone: loading again lets it go on.
      setTimeout(() => location.reload(), 3000);
    }
  }

  function followWorker(worker) {
    if (!worker) return;
    if (worker.state === 'installed') {
      newBuildReady(worker);
      return;
    }
    worker.addEventListener('statechange', () => {
      if (worker.state === 'installed') newBuildReady(worker);
    });
  }

  function watchRegistration(registration) {
    if (!registration) return;
    followWorker(registration.waiting || registration.installing);
    registration.addEventListener('updatefound', () => followWorker(registration.installing));
  }

  // Resolves once a page served by the worker knows whether a new build is stored already
  // (the browser looks for one on every visit); a first visit registers the worker and goes on.
  async function startOfflineWorker() {
    if (!workers) return;
    try {
      if (workers.controller) {
        watchRegistration(await workers.getRegistration());
      } else {
        workers.register('sw.js').then(watchRegistration)
          .catch((e) => console.warn('harrowmere: no offline worker: ' + e));
      }
    } catch (e) {
      console.warn('harrowmere: no offline worker: ' + e);
    }
  }

  if (workers) {
    // The new build took over (from this page or another of the same game's): a page that has
    // not started the game loads again on it; a game already running keeps what it loaded.
    workers.addEventListener('controllerchange', () => {
      if (!committed) location.reload();
    });
  }

  function setProgress(fraction, text) {
    if (fraction === null) {
      loading.classList.add('unknown');
    } else {
      loading.classList.remove('unknown');
      fill.style.width = (100 * fraction).toFixed(1) + '%';
      loading.setAttribute('aria-valuenow', Math.round(100 * fraction));
    }
    if (text) statusLine.textContent = text;
  }

  // Downloads one file, reporting its bytes as they come.
  async function download(url, onBytes) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    // A compressed answer's length is not the bytes counted below, which come decoded: the
    // server names the decoded length beside it (else the bar shows only the bytes so far).
    const encoded = !!response.headers.get('Content-Encoding');
    const total = Number(response.headers.get(encoded ? 'X-Decoded-Length' : 'Content-Length')) || 0;
    if (!response.body || !response.body.getReader) {
      const buffer = await response.arrayBuffer();
      onBytes(buffer.byteLength, buffer.byteLength);
      return buffer;
    }
    const reader = response.body.getReader();
    const chunks = [];
    let received = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      received += value.length;
      onBytes(received, total);
    }
    const out = new Uint8Array(received);
    let at = 0;
    for (const c of chunks) {
      out.set(c, at);
      at += c.length;
    }
    return out.buffer;
  }

  // The game's command line from the address.
  function gameArguments(scenarioPath) {
    const args = ['--data-dir', saveFolder];
    if (scenarioPath) args.push('--scenario', scenarioPath);
    for (const flag of ['headless', 'autopilot', 'kit']) {
      if (params.has(flag)) args.push('--' + flag);
    }
    for (const option of ['scene', 'level', 'seed', 'frames', 'safe-area', 'fixed-dt']) {
      if (params.get(option)) args.push('--' + option, params.get(option));
    }
    if (params.get('resume')) args.push('--scenario-resume', params.get('resume'));
    return args;
  }

  function showToast(text) {
    toast.textContent = text;
    toast.hidden = false;
    clearTimeout(showToast.timer);
    showToast.timer = setTimeout(() => (toast.hidden = true), 2500);
  }

  // The clipboard API needs a secure page (https or localhost); a page opened by address on
  // the local network copies through a hidden text field instead.
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch (e) {
      const field = document.createElement('textarea');
      field.value = text;
      field.style.position = 'fixed';
      field.style.opacity = '0';
      document.body.appendChild(field);
      field.select();
      let copied = false;
      try {
        copied = document.execCommand('copy');
      } catch (e2) {
        copied = false;
      }
      field.remove();
      return copied;
    }
  }

  // Sharing: the system's share sheet where there is one, else the clipboard. A copy that
  // worked is told to the game, which shows its own notice; one that did not is said here.
  async function share(subject, text) {
    const record = { subject, text, how: 'pending' };
    hook.shares.push(record);
    if (navigator.share) {
      try {
        await navigator.share({ title: subject, text: text });
        record.how = 'sheet';
        return;
      } catch (e) {
        if (e && e.name === 'AbortError') {
          record.how = 'closed'; // the player closed the share sheet
          return;
        }
      }
    }
    if (await copyText(text)) {
      record.how = 'copied';
      if (Module._hm_web_share_copied) Module._hm_web_share_copied();
    } else {
      record.how = 'failed';
      showToast('Sharing is not available in this browser');
    }
  }

  function safeInsets() {
    const style = getComputedStyle(document.getElementById('safe-probe'));
    return ['paddingTop', 'paddingRight', 'paddingBottom', 'paddingLeft'].map(
      (p) => parseFloat(style[p]) || 0);
  }

  // Browsers start audio suspended until the player touches or types; SDL's audio context is
  // resumed on the first such event.
  function resumeAudio() {
    const ctx = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === 'suspended') ctx.resume();
  }
  for (const type of ['pointerdown', 'touchend', 'keydown']) {
    window.addEventListener(type, resumeAudio, { capture: true });
  }

  // The back button or gesture is the game's back key; the page stays. One history entry of
  // our own is kept on top so that there is always something to go back from.
  function armBack() {
    history.pushState({ harrowmere: true }, '');
  }
  window.addEventListener('popstate', () => {
    armBack();
    if (hook.state === 'running' && Module._hm_web_back) Module._hm_web_back();
  });

  // Full screen on request (a browser allows it only from a tap or a click). Started from the
  // home screen, the game fills the screen already (the manifest's display).
  const fromHomeScreen = window.matchMedia && matchMedia('(display-mode: fullscreen)');
  // The button stands where the game shows nothing (no title, button or panel): the game
  // names a free place for it as its screens change, and while none is free it is hidden.
  let freeSpot = null;
  function findFreeSpot() {
    if (hook.state !== 'running' || !window.Module || !Module.ccall) return;
    const box = canvas.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const answer = Module.ccall('hm_web_free_spot', 'string', ['number', 'number', 'number'],
      [48 / box.width, 48 / box.width, 8 / box.width]);
    const spot = answer ? answer.split(' ').map(Number) : null;
    const key = spot ? spot.join(' ') : '';
    if (key !== (freeSpot ? freeSpot.join(' ') : '')) {
      freeSpot = spot;
      if (spot) {
        fullscreenButton.style.left = (box.left + spot[0] * box.width).toFixed(1) + 'px';
        fullscreenButton.style.top = (box.top + spot[1] * box.height).toFixed(1) + 'px';
      }
      updateFullscreenButton();
    }
  }
  setInterval(findFreeSpot, 400);
  hook.fullscreenSpot = () => freeSpot;

  function updateFullscreenButton() {
    const available = document.fullscreenEnabled || document.webkitFullscreenEnabled;
    const active = document.fullscreenElement || document.webkitFullscreenElement ||
      (fromHomeScreen && fromHomeScreen.matches);
    fullscreenButton.hidden = !available || !!active || hook.state !== 'running' || !freeSpot;
  }
  fullscreenButton.addEventListener('click', () => {
    const root = document.documentElement;
    const request = root.requestFullscreen || root.webkitRequestFullscreen;
    if (request) {
      Promise.resolve(request.call(root, { navigationUI: 'hide' })).catch(() => {});
    }
    canvas.focus();
  });
  document.addEventListener('fullscreenchange', updateFullscreenButton);
  document.addEventListener('webkitfullscreenchange', updateFullscreenButton);

  // Hidden (another tab, the home screen, closing): save now, the page may not come back.
  function pageHidden() {
    if (hook.state === 'running' && Module._hm_web_page_hidden) Module._hm_web_page_hidden();
  }
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') pageHidden();
  });
  window.addEventListener('pagehide', pageHidden);

  // The browser may take the GL context away (a tab in the background, a GPU reset, memory
  // running short). Without preventDefault it never gives it back and the canvas stays empty;
  // with it, the game plays on undrawn, and the first frame that finds the context given back
  // uploads everything to it again (so the page need not pass on webglcontextrestored).
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();
    if (hook.state === 'running' && Module._hm_web_gl_lost) Module._hm_web_gl_lost();
  });

  // The player left the farm: a page cannot close itself, so it ends the game as an app ends,
  // with a plain screen over the canvas (whose last picture would look live) and a way back in.
  function showEnded() {
    loading.hidden = true;
    ended.hidden = false;
    document.getElementById('play-again').focus();
  }
  // A fresh start of the game on the same saves: a scenario, its resume state and &fresh belong
  // to the run that ended.
  document.getElementById('play-again').addEventListener('click', () => {
    const next = new URLSearchParams(location.search);
    for (const option of ['scenario', 'resume', 'fresh']) next.delete(option);
    const query = next.toString();
    location.replace(location.pathname + (query ? '?' + query : ''));
  });

  function restartUrl(resume) {
    const next = new URLSearchParams(location.search);
    next.delete('fresh'); // the saves written so far are the point of a restart
    next.set('resume', resume);
    return location.pathname + '?' + next.toString();
  }

  async function start() {
    let scenarioText = null;
    const scenario = params.get('scenario');
    if (scenario) {
      if (!/^[A-Za-z0-9_-]+$/.test(scenario)) throw new Error('bad scenario name ' + scenario);
      const response = await fetch('scenarios/' + scenario + '.scn');
      if (!response.ok) throw new Error('no scenario ' + scenario);
      scenarioText = await response.text();
    }

    const sizes = { wasm: [0, 0], data: [0, 0] };
    const report = () => {
      const got = sizes.wasm[0] + sizes.data[0];
      const total = sizes.wasm[1] && sizes.data[1] ? sizes.wasm[1] + sizes.data[1] : 0;
      const mb = (n) => (n / 1048576).toFixed(1);
      setProgress(total ? Math.min(got / total, 1) : null,
        total ? 'Downloading ' + mb(got) + ' of ' + mb(total) + ' MB' : 'Downloading ' + mb(got) + ' MB');
    };
    const [wasm, data] = await Promise.all([
      download('harrowmere.wasm', (n, t) => ((sizes.wasm = [n, t]), report())),
      download('harrowmere.data', (n, t) => ((sizes.data = [n, t]), report())),
    ]);
    setProgress(1, 'Starting…');
    // A first visit starts the worker only now, so that its copy of the files does not compete
    // with the download the bar shows (and is answered from the browser's HTTP cache).
    await startOfflineWorker();
    if (switching) return; // the page loads again on the new build
    // A page the browser handed to another worker while it loaded (it does so when a new build
    // takes over during a load) may hold files of either: it loads again, on one.
    if (workers && workers.controller !== startedUnder) {
      location.reload();
      return;
    }
    committed = true;

    const args = gameArguments(scenarioText !== null ? '/scenario.scn' : null);
    window.Module = {
      canvas: canvas,
      arguments: args,
      wasmBinary: wasm,
      // The data package was downloaded above, with the bar; the loader takes it from here.
      getPreloadedPackage: () => data,
      print: (text) => {
        hook.output.push(text);
        console.log(text);
      },
      printErr: (text) => {
        hook.output.push(text);
        console.warn(text);
      },
      preRun: [
        () => {
          FS.mkdir(saveFolder);
          FS.mount(IDBFS, {}, saveFolder);
          if (scenarioText !== null) FS.writeFile('/scenario.scn', scenarioText);
          // main() waits until the saves are read back from IndexedDB.
          addRunDependency('saves');
          FS.syncfs(true, (err) => {
            if (err) console.warn('harrowmere: the stored saves could not be read: ' + err);
            if (params.has('fresh') && !params.get('resume')) {
              for (const name of FS.readdir(saveFolder)) {
                if (name !== '.' && name !== '..') FS.unlink(saveFolder + '/' + name);
              }
            }
            removeRunDependency('saves');
          });
        },
      ],
      onRuntimeInitialized: () => {
        hook.state = 'running';
        loading.hidden = true;
        updateFullscreenButton();
      },
      // Frames so far, those drawn, and when the first one was done (milliseconds since the
      // page began); the drawing buffer's pixels per CSS pixel.
      onGameFrame: (drawn, ratio) => {
        if (hook.frames++ === 0) hook.firstFrameMs = performance.now();
        if (drawn) hook.draws++;
        hook.drawRatio = ratio;
      },
      hmSafeInsets: safeInsets,
      hmShare: share,
      onSavesSynced: (state) => (hook.syncs = state.done),
      onGameFinished: (code, left) => {
        hook.exitCode = code;
        hook.state = 'finished';
        if (left) showEnded();
        updateFullscreenButton();
      },
      onGameRestart: (resume) => {
        hook.state = 'restarting';
        location.replace(restartUrl(resume));
      },
      setStatus: () => {},
    };
    armBack();
    const script = document.createElement('script');
    script.src = 'harrowmere.js';
    script.onerror = () => fail(new Error('harrowmere.js did not load'));
    document.body.appendChild(script);
  }

  function fail(error) {
    hook.state = 'failed';
    hook.error = String(error && error.message ? error.message : error);
    showMessage('<strong>The game could not start</strong><span></span>');
    message.querySelector('span').textContent = hook.error;
  }

  window.addEventListener('error', (e) => {
    if (hook.state === 'loading') fail(e.error || e.message);
  });
  start().catch(fail);
})();
