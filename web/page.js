// The page around the explorer: it picks the build, turns key events into the console's codes
// through the program's own key table, draws what the program presents, keeps the slots in the
// browser's storage, and offers them (and captures) as downloads.
'use strict';
(() => {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const params = new URLSearchParams(location.search);
  const threaded = self.crossOriginIsolated === true && params.get('build') !== 'single';
  const folder = threaded ? 'threads/' : 'single/';
  const started = performance.now();

  const queue = [];        // 0..255 plain codes, 256 + scan code, kCapture
  const kCapture = -2;
  let wake = null;         // the one-thread build's pending sleep
  let syncing = false, syncAgain = false;

  const Module = {
    canvas,
    locateFile: (name) => folder + name,
    mainScriptUrlOrBlob: new URL(folder + 'cardiolux.js', location.href).href,
    cardioluxClockStart: Number(params.get('clock')) || 0,
    cardioluxIdleCount: 0,
    cardioluxFirstPictureMs: 0,
    cardioluxBuild: threaded ? 'threads' : 'single',
    preRun: [() => {
      FS.mkdir('/slots');
      FS.mount(IDBFS, {}, '/slots');
      Module.addRunDependency('slots');
      FS.syncfs(true, () => Module.removeRunDependency('slots'));
    }],
    cardioluxNextKey: () => (queue.length ? queue.shift() : -1),
    cardioluxKeysWaiting: () => queue.length,
    cardioluxSay: (text) => { status.textContent = text; },
    cardioluxPresent: (pointer, x, y, width, height) => {
      const context = canvas.getContext('2d');
      const pixels = new Uint8ClampedArray(Module.HEAPU8.slice(pointer, pointer + width * height * 4));
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);  // the bars around the 4:3 picture
      context.putImageData(new ImageData(pixels, width, height), x, y);
    },
    cardioluxIdle: () => {
      Module.cardioluxIdleAt = performance.now();
      if (Module.cardioluxIdleCount++ === 0) Module.cardioluxFirstPictureMs = Module.cardioluxIdleAt - started;
      sync();
    },
    cardioluxEnded: () => { status.textContent = 'Fin. Recarga la página para volver a empezar.'; sync(); },
    cardioluxDownload: (name) => {
      download(name, FS.readFile(name));
      FS.unlink(name);
    },
    cardioluxYield: () => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    }),
    cardioluxSleep: (ms, untilKey) => new Promise((resolve) => {
      if (untilKey && queue.length) return resolve();
      const timer = setTimeout(() => { wake = null; resolve(); }, ms);
      if (untilKey) wake = () => { clearTimeout(timer); wake = null; resolve(); };
    }),
  };
  window.Module = Module;

  // The slots folder into the browser's storage, after every command.
  function sync() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, () => {
      syncing = false;
      if (syncAgain) { syncAgain = false; sync(); }
    });
  }

  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes]));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function signal() {
    if (threaded) {
      const at = Module._cardiolux_key_signal() >> 2;
      Atomics.add(Module.HEAP32, at, 1);
      Atomics.notify(Module.HEAP32, at);
    } else if (wake) {
      wake();
    }
  }

  // Queues codes for the program at once (a test can so type keys that arrive together).
  function type(codes) {
    Module.cardioluxTypedAt = performance.now();
    queue.push(...codes);
    signal();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.getElementById('screen').requestFullscreen();
  }

  // The key table's verdict on a key (a direct call: it must not wait, whatever the program is doing).
  function keyPress(code, shift, ctrl, alt, numLock) {
    const size = Module.lengthBytesUTF8(code) + 1;
    const name = Module._malloc(size);
    Module.stringToUTF8(code, name, size);
    try {
      return Module._cardiolux_key_press(name, shift, ctrl, alt, numLock);
    } finally {
      Module._free(name);
    }
  }

  const kDeliver = 0, kFullscreen = 1, kCaptureScreen = 2;
  const kPlain = 1, kExtended = 2, kText = 3;
  window.addEventListener('keydown', (event) => {
    if (!Module.calledRun || event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement)
      return;
    const press = keyPress(event.code, event.shiftKey, event.ctrlKey, event.altKey,
                           event.getModifierState('NumLock'));
    const action = press >> 16, kind = (press >> 8) & 255, value = press & 255;
    let codes = [];
    if (action === kFullscreen) {
      if (!event.repeat) toggleFullscreen();
    } else if (action === kCaptureScreen) {
      if (!event.repeat) codes = [kCapture];
    } else if (kind === kPlain) {
      codes = [value];
    } else if (kind === kExtended) {
      codes = [256 + value];
    } else if (kind === kText && [...event.key].length === 1) {
      const code = Module._cardiolux_cp437(event.key.codePointAt(0));
      if (code >= 0) codes = [code];
    }
    // The keys the program reads stay away from the browser (F5, Tab, Backspace, the arrows).
    if (action !== kDeliver || kind !== 0 || codes.length) event.preventDefault();
    if (codes.length) type(codes);
  });

  // The canvas holds as many pixels as the screen shows of it, so the program scales itself.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    canvas.height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (Module.calledRun) type([]);  // a present soon
  }
  new ResizeObserver(fit).observe(canvas);
  fit();

  document.getElementById('fullscreen').onclick = () => { toggleFullscreen(); canvas.focus(); };
  document.getElementById('capture').onclick = () => { type([kCapture]); canvas.focus(); };
  const slotPath = () => {
    const kind = document.getElementById('slot-kind').value;
    const n = Math.max(0, Math.min(99, Math.floor(Number(document.getElementById('slot-number').value) || 0)));
    return `${kind}/${n}.${kind}`;
  };
  document.getElementById('slot-download').onclick = () => {
    const path = slotPath();
    try {
      download(path.replace('/', '-'), FS.readFile('/slots/' + path));
    } catch (e) {
      status.textContent = `La ranura ${path} está vacía.`;
    }
    canvas.focus();
  };
  const upload = document.getElementById('slot-upload');
  document.getElementById('slot-upload-button').onclick = () => upload.click();
  upload.onchange = async () => {
    const file = upload.files[0];
    if (!file) return;
    const path = slotPath();
    try { FS.mkdir('/slots/' + path.split('/')[0]); } catch (e) { /* already there */ }
    FS.writeFile('/slots/' + path, new Uint8Array(await file.arrayBuffer()));
    sync();
    status.textContent = `${file.name} está en la ranura ${path}.`;
    upload.value = '';
    canvas.focus();
  };

  window.cardioluxTest = { type, queue };
  status.textContent = threaded ? 'Cardiolux (con hilos)' : 'Cardiolux (un hilo)';
  const script = document.createElement('script');
  script.src = folder + 'cardiolux.js';
  document.body.appendChild(script);
  canvas.focus();
})();
