// The page around the explorer: it picks the build and the program (cardiolux, or cardiolux-deep
// once deep mode has been turned on or a link's view needs it), turns key events (and the key pad's, and the
// pointer's) into the console's codes through the program's own key table, draws what the
// program presents, keeps the slots in the browser's storage, offers them (and captures) as
// downloads, shares the view as a link and starts the explorer again after the exit.
'use strict';
(() => {
  const canvas = document.getElementById('canvas');
  const status = document.getElementById('status');
  const params = new URLSearchParams(location.search);
  const threaded = self.crossOriginIsolated === true && params.get('build') !== 'single';
  const folder = threaded ? 'threads/' : 'single/';
  const started = performance.now();

  // 0..255 plain codes, 256 + scan code, the requests, pointer events from kPointerBase up.
  const queue = [];
  const kCapture = -2, kShare = -3, kRestart = -4, kDeep = -5, kPointerBase = -(1 << 30);
  const english = /^en(\b|[-_])/i.test(navigator.language || '');
  const kViewKeys = ['x1', 'y1', 'x2', 'y2', 'a1', 'p1', 'a2', 'p2', 'a3', 'p3', 'lm'];  // a share link's
  const kEdgeKeys = ['x1', 'y1', 'x2', 'y2'];  // a deep view's carry all their digits
  const kSchemeKey = 'pm';  // and the colours it was shown in
  const kLongestValue = 40, kLongestEdge = 65536;  // what the explorer reads; what a deep file holds
  const kDeepKey = 'cardiolux-deep';  // in the browser's storage: '1' while deep mode is on
  // What the page says, in the browser's language.
  const say = (spanish, inEnglish) => { status.textContent = english ? inEnglish : spanish; };
  let wake = null;         // the one-thread build's pending sleep
  let syncing = false, syncAgain = false;
  // The program: the one with deep mode where it is on, or where the link's view is deep (its
  // edges longer than the explorer reads), which turns it on.
  const shared = sharedView();
  if (shared.deep) storeDeep(true);
  const deep = storedDeep();
  const program = deep ? 'cardiolux-deep' : 'cardiolux';
  let switchingToDeep = false;  // the view asked for, to open it in the program with deep mode

  const Module = {
    canvas,
    locateFile: (name) => folder + name,
    mainScriptUrlOrBlob: new URL(folder + program + '.js', location.href).href,
    cardioluxClockStart: Number(params.get('clock')) || 0,
    cardioluxIdleCount: 0,
    cardioluxFirstPictureMs: 0,
    // Settled: the program waits with every key and pointer event taken; the time from the
    // last thing typed to then is the page's own measure of a command.
    cardioluxSettledCount: 0,
    cardioluxSettledAt: -1,
    cardioluxTypedAt: 0,
    cardioluxCommandMs: 0,
    cardioluxEndedCount: 0,
    cardioluxSharedView: shared.text,
    cardioluxBuild: threaded ? 'threads' : 'single',
    cardioluxDeep: deep,
    cardioluxEnglish: english,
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
    cardioluxIdle: (busy) => {
      Module.cardioluxIdleAt = performance.now();
      if (Module.cardioluxIdleCount++ === 0) Module.cardioluxFirstPictureMs = Module.cardioluxIdleAt - started;
      if (!busy && queue.length === 0) {
        Module.cardioluxSettledAt = Module.cardioluxIdleAt;
        Module.cardioluxCommandMs = Module.cardioluxIdleAt - (Module.cardioluxTypedAt || started);
        Module.cardioluxSettledCount++;
      }
      sync();
    },
    cardioluxEnded: () => {
      say('Fin.', 'The end.');
      restart.hidden = false;
      Module.cardioluxEndedCount++;
      sync();
    },
    cardioluxDownload: (name) => {
      const bytes = FS.readFile(name);
      FS.unlink(name);
      (name.endsWith('.png') ? cardioluxRecompressPng(bytes) : Promise.resolve(bytes))
        .then((out) => download(name, out), () => download(name, bytes));
    },
    cardioluxShare: (text) => {
      const link = shareLink(text);
      if (!link) return;
      history.replaceState(null, '', link);
      if (switchingToDeep) {
        location.reload();
        return;
      }
      Module.cardioluxSharedText = text;
      Module.cardioluxSharedLink = location.href;
      if (navigator.clipboard) navigator.clipboard.writeText(location.href).catch(() => {});
      say('Enlace a esta vista en la barra de direcciones y el portapapeles.',
          'Link to this view in the address bar and the clipboard.');
    },
    // Where the deep control leaves deep mode, and what the program says of it.
    cardioluxDeepState: (on, said) => {
      storeDeep(on);
      showDeep(on);
      status.textContent = said;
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

  // The slots folder into the browser's storage, after every command; on the first save the
  // browser is asked to keep that storage.
  let persistAsked = false;
  function sync() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    if (!persistAsked && slotsSaved()) {
      persistAsked = true;
      Module.cardioluxPersistAsked = true;
      if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    }
    FS.syncfs(false, () => {
      syncing = false;
      if (syncAgain) { syncAgain = false; sync(); }
    });
  }
  function slotsSaved() {
    for (const kind of ['fra', 'pal']) {
      try {
        if (FS.readdir('/slots/' + kind).some((n) => n !== '.' && n !== '..')) return true;
      } catch (e) { /* no such folder yet */ }
    }
    return false;
  }

  // A view in the address as the fractal file's keys, #x1=…&y1=…&…&lm=…, into the file's text
  // for the program's own reader (which refuses it as it refuses a bad file), and the colour
  // scheme it was shown in, pm=1 to 5, on a line after the file's. Only those keys, each once,
  // in plain characters, as long as a file holds them (a deep view's edges longer than the
  // explorer reads, which the deep readers take or refuse); anything else is no view.
  function sharedView() {
    const hash = location.hash.slice(1);
    const none = { text: '', deep: false };
    if (!hash || hash.length > kEdgeKeys.length * (kLongestEdge + 4) + 1000) return none;
    const pairs = new URLSearchParams(hash);
    const seen = new Set();
    let text = 'MANDELBROT\r\n', scheme = '', deepView = false;
    for (const [key, value] of pairs) {
      const longEdge = kEdgeKeys.includes(key) && value.length > kLongestValue;
      if (key === kSchemeKey && !seen.has(key) && /^[1-5]$/.test(value)) {
        scheme = `${key}=${value}\r\n`;
      } else if (!kViewKeys.includes(key) || seen.has(key) || !/^[\x21-\x7e]+$/.test(value) ||
                 value.length > (longEdge ? kLongestEdge : kLongestValue)) {
        return none;
      } else {
        text += `${key}=${value}\r\n`;
        deepView ||= longEdge;
      }
      seen.add(key);
    }
    return kViewKeys.every((k) => seen.has(k)) ? { text: text + scheme, deep: deepView } : none;
  }
  function storedDeep() {
    try { return localStorage.getItem(kDeepKey) === '1'; } catch (e) { return false; }
  }
  function storeDeep(on) {
    try { localStorage.setItem(kDeepKey, on ? '1' : '0'); } catch (e) { /* no storage: this page alone */ }
  }
  // The file's text and the scheme as the program writes them, into the address's fragment.
  function shareLink(text) {
    const values = new Map();
    for (const line of text.split('\r\n')) {
      const eq = line.indexOf('=');
      if (eq > 0) values.set(line.slice(0, eq), line.slice(eq + 1));
    }
    if (!kViewKeys.every((k) => values.has(k))) return '';
    const keys = values.has(kSchemeKey) ? [...kViewKeys, kSchemeKey] : kViewKeys;
    return '#' + keys.map((k) => `${k}=${encodeURIComponent(values.get(k))}`).join('&');
  }

  function download(name, bytes) {
    Module.cardioluxLastDownload = { name, bytes };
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
    if (codes.length) Module.cardioluxTypedAt = performance.now();
    queue.push(...codes);
    signal();
  }

  function sendPointer(kind, x, y) {
    if (!Module.calledRun) return;
    const clamp = (v) => Math.max(0, Math.min(8191, v));
    type([kPointerBase + kind * (1 << 26) + clamp(x) * (1 << 13) + clamp(y)]);
  }
  cardioluxPointer(canvas, sendPointer);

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

  const kDeliver = 0, kFullscreen = 1, kCaptureScreen = 2, kLegend = 3;
  const kPlain = 1, kExtended = 2, kText = 3;
  // A key by its KeyboardEvent code and key; true when the page or the program took it.
  function pressKey(code, key, shift, ctrl, alt, numLock, repeat) {
    const press = keyPress(code, shift, ctrl, alt, numLock);
    const action = press >> 16, kind = (press >> 8) & 255, value = press & 255;
    let codes = [];
    if (action === kFullscreen) {
      if (!repeat) toggleFullscreen();
    } else if (action === kCaptureScreen) {
      if (!repeat) codes = [kCapture];
    } else if (action === kLegend) {
      if (!repeat) legend.hidden = !legend.hidden;
    } else if (kind === kPlain) {
      codes = [value];
    } else if (kind === kExtended) {
      codes = [256 + value];
    } else if (kind === kText && [...key].length === 1) {
      const c = Module._cardiolux_cp437(key.codePointAt(0));
      if (c >= 0) codes = [c];
    }
    if (codes.length) type(codes);
    return action !== kDeliver || kind !== 0 || codes.length > 0;
  }
  window.addEventListener('keydown', (event) => {
    if (!Module.calledRun || event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement)
      return;
    // The keys the program reads stay away from the browser (F5, Tab, Backspace, the arrows).
    if (pressKey(event.code, event.key, event.shiftKey, event.ctrlKey, event.altKey,
                 event.getModifierState('NumLock'), event.repeat))
      event.preventDefault();
  });

  // The key pad: each control names its key as KeyboardEvent.key does.
  const domCode = (key) => (/^[a-z]$/.test(key) ? 'Key' + key.toUpperCase()
                            : /^[0-9]$/.test(key) ? 'Digit' + key : key);
  const pad = document.getElementById('pad');
  pad.addEventListener('click', (event) => {
    const control = event.target.closest('[data-key]');
    if (!control || !Module.calledRun) return;
    const key = control.dataset.key;
    pressKey(domCode(key), key, false, false, false, false, false);
  });
  const padToggle = document.getElementById('pad-toggle');
  pad.hidden = !matchMedia('(pointer: coarse)').matches;  // shown on a touch screen
  padToggle.onclick = () => { pad.hidden = !pad.hidden; canvas.focus(); };

  // The legend, from the program's own table, in the browser's language, and the touch
  // gestures of pointer.js beside the keys and the mouse.
  const kTouch = [
    ['Toque', 'rejilla; con ella, mueve el rectángulo', 'Tap', 'grid; with it shown, move the rectangle'],
    ['Doble toque', 'acerca allí', 'Double tap', 'zoom in there'],
    ['Toque con dos dedos', 'aleja', 'Two-finger tap', 'zoom out'],
    ['Pellizco hacia fuera', 'acerca en su centro', 'Pinch out', 'zoom in at its centre'],
    ['Pellizco hacia dentro', 'aleja en su centro', 'Pinch in', 'zoom out at its centre'],
  ];
  const legend = document.getElementById('legend');
  function fillLegend() {
    const table = document.createElement('table');
    const heading = (text) => {
      const th = document.createElement('th');
      th.colSpan = 2;
      th.textContent = text;
      table.insertRow().appendChild(th);
    };
    const row = (keys, what) => {
      const tr = table.insertRow();
      tr.insertCell().textContent = keys;
      tr.insertCell().textContent = what;
    };
    heading(english ? 'Keys and mouse (any touch closes)' : 'Teclas y ratón (cualquier toque cierra)');
    for (const line of Module.UTF8ToString(Module._cardiolux_legend(english ? 1 : 0)).trim().split('\n'))
      row(...line.split('\t'));
    heading(english ? 'Touch' : 'Pantalla táctil');
    for (const [es, esWhat, en, enWhat] of kTouch) row(english ? en : es, english ? enWhat : esWhat);
    document.getElementById('legend-table').replaceChildren(table);
  }
  legend.onclick = () => { legend.hidden = true; canvas.focus(); };
  document.getElementById('legend-toggle').onclick = () => { legend.hidden = !legend.hidden; canvas.focus(); };
  Module.onRuntimeInitialized = fillLegend;

  // The deep control (on the bar and in the legend): the program with deep mode turns it on or
  // off itself; the first one hands its view over to it, by the share link, in a page loaded
  // anew (the deep part comes only then).
  const deepControls = document.querySelectorAll('[data-action="deep"]');
  function showDeep(on) {
    for (const control of deepControls) control.setAttribute('aria-pressed', on ? 'true' : 'false');
  }
  showDeep(deep);
  for (const control of deepControls) {
    control.onclick = () => {
      if (!Module.calledRun) return;
      if (deep) {
        type([kDeep]);
      } else {
        storeDeep(true);
        switchingToDeep = true;
        say('Cargando el modo profundo…', 'Loading deep mode…');
        type([kShare]);
      }
      canvas.focus();
    };
  }

  const restart = document.querySelector('[data-action="restart"]');
  restart.onclick = () => {
    restart.hidden = true;
    status.textContent = '';
    type([kRestart]);
    canvas.focus();
  };
  document.querySelector('[data-action="share"]').onclick = () => { type([kShare]); canvas.focus(); };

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
      say(`La ranura ${path} está vacía.`, `Slot ${path} is empty.`);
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
    say(`${file.name} está en la ranura ${path}.`, `${file.name} is in slot ${path}.`);
    upload.value = '';
    canvas.focus();
  };

  // The page's own words, in the browser's language.
  if (english) {
    document.documentElement.lang = 'en';
    for (const el of document.querySelectorAll('[data-en]')) el.textContent = el.dataset.en;
  }

  // Offline after one visit: the service worker keeps every file of the site.
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service_worker.js').catch(() => {});
    // The deep part, fetched on demand, is kept too once the worker is in charge.
    if (deep) {
      const files = ['.js', '.wasm', ...(threaded ? ['.worker.js'] : [])].map((end) => folder + program + end);
      navigator.serviceWorker.onmessage = (event) => {
        if (event.data && event.data.kept) Module.cardioluxDeepKept = true;
      };
      navigator.serviceWorker.ready.then((registration) => registration.active.postMessage({ keep: files }))
        .catch(() => {});
    }
  }

  window.cardioluxTest = { type, queue };
  const mode = deep ? (english ? ', deep mode' : ', modo profundo') : '';
  if (threaded) say(`Cardiolux (con hilos${mode})`, `Cardiolux (threads${mode})`);
  else say(`Cardiolux (un hilo${mode})`, `Cardiolux (one thread${mode})`);
  const script = document.createElement('script');
  script.src = folder + program + '.js';
  document.body.appendChild(script);
  canvas.focus();
})();
