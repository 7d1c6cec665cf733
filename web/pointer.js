// Mouse and touch on the canvas as the program's pointer events, which it turns into the keys of
// its command map. Mouse: click, double click (the second click of a pair), right click, wheel.
// Touch: tap = click, double tap = double click, two-finger tap = right click, pinch out / in =
// wheel up / down at the pinch's centre. Positions go as the canvas's pixels.
'use strict';
window.cardioluxPointer = (canvas, send) => {
  const CLICK = 0, DOUBLE_CLICK = 1, RIGHT_CLICK = 2, WHEEL_UP = 3, WHEEL_DOWN = 4;
  const kTapMs = 500, kDoubleTapMs = 350, kSlopPx = 12, kPinchStep = 1.3, kWheelGapMs = 150;

  const at = (clientX, clientY) => {
    const box = canvas.getBoundingClientRect();
    return [Math.floor((clientX - box.left) * canvas.width / box.width),
            Math.floor((clientY - box.top) * canvas.height / box.height)];
  };
  const emit = (kind, clientX, clientY) => send(kind, ...at(clientX, clientY));

  canvas.addEventListener('mousedown', (event) => {
    canvas.focus();
    if (event.button === 0) emit(event.detail % 2 === 0 ? DOUBLE_CLICK : CLICK, event.clientX, event.clientY);
    else if (event.button === 2) emit(RIGHT_CLICK, event.clientX, event.clientY);
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // A touchpad sends a stream of small wheel events: one zoom per pause between them.
  let lastWheel = -Infinity;
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    const now = performance.now();
    const quiet = now - lastWheel > kWheelGapMs;
    lastWheel = now;
    if (quiet && event.deltaY !== 0) emit(event.deltaY < 0 ? WHEEL_UP : WHEEL_DOWN, event.clientX, event.clientY);
  }, { passive: false });

  let gesture = null;  // the touches since the first finger came down
  let lastTap = null;  // the last single tap, for a double tap
  const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
  const pair = () => [...gesture.points.values()].slice(0, 2);
  canvas.addEventListener('touchstart', (event) => {
    event.preventDefault();  // no mouse events made up from the touch
    if (!gesture) gesture = { start: performance.now(), points: new Map(), most: 0, moved: false, pinched: false, base: 0 };
    for (const t of event.changedTouches)
      gesture.points.set(t.identifier, { x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY });
    gesture.most = Math.max(gesture.most, gesture.points.size);
    if (gesture.points.size === 2) gesture.base = distance(...pair());
  }, { passive: false });
  canvas.addEventListener('touchmove', (event) => {
    event.preventDefault();
    if (!gesture) return;
    for (const t of event.changedTouches) {
      const p = gesture.points.get(t.identifier);
      if (!p) continue;
      p.x = t.clientX;
      p.y = t.clientY;
      if (Math.hypot(p.x - p.x0, p.y - p.y0) > kSlopPx) gesture.moved = true;
    }
    if (gesture.points.size !== 2 || !gesture.base) return;
    const [a, b] = pair();
    const ratio = distance(a, b) / gesture.base;
    if (ratio >= kPinchStep || ratio <= 1 / kPinchStep) {
      emit(ratio > 1 ? WHEEL_UP : WHEEL_DOWN, (a.x + b.x) / 2, (a.y + b.y) / 2);
      gesture.base = distance(a, b);
      gesture.pinched = true;
    }
  }, { passive: false });
  const end = (event) => {
    event.preventDefault();
    if (!gesture) return;
    const first = gesture.points.values().next().value;
    for (const t of event.changedTouches) gesture.points.delete(t.identifier);
    if (event.touches.length > 0) return;
    const g = gesture;
    gesture = null;
    const now = performance.now();
    if (event.type === 'touchcancel' || g.pinched || g.moved || now - g.start > kTapMs || !first) return;
    if (g.most === 2) {
      emit(RIGHT_CLICK, first.x0, first.y0);
      lastTap = null;
    } else if (g.most === 1) {
      const double = lastTap && now - lastTap.time < kDoubleTapMs &&
                     Math.hypot(first.x0 - lastTap.x, first.y0 - lastTap.y) < 3 * kSlopPx;
      emit(double ? DOUBLE_CLICK : CLICK, first.x0, first.y0);
      lastTap = double ? null : { time: now, x: first.x0, y: first.y0 };
    }
  };
  canvas.addEventListener('touchend', end, { passive: false });
  canvas.addEventListener('touchcancel', end, { passive: false });
};
