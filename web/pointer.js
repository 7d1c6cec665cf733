// Mouse and touch on the canvas as the program's pointer events, which it turns into the keys of
// its command map. Mouse: click, double click (the second click of a pair), right click, wheel.
// Touch: tap = click, double tap = double click, two-finger tap = right click, and a pinch out
// / in = one wheel up / down at the pinch's centre once the fingers lift, as the wheel gives
// one zoom per pause; while they move, the picture follows them (scaled and moved on the
// screen, not drawn anew). A pinch under kPinchMin either way does nothing. Positions go as
// the canvas's pixels.
'use strict';
window.cardioluxPointer = (canvas, send) => {
  const CLICK = 0, DOUBLE_CLICK = 1, RIGHT_CLICK = 2, WHEEL_UP = 3, WHEEL_DOWN = 4;
  const kTapMs = 500, kDoubleTapMs = 350, kSlopPx = 12, kPinchMin = 1.2, kWheelGapMs = 150;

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
  // The picture as the fingers hold it: scaled about where the pinch began, moved with them.
  const follow = (scale, dx, dy) => {
    canvas.style.transform = scale === 1 && dx === 0 && dy === 0 ? '' : `translate(${dx}px, ${dy}px) scale(${scale})`;
  };
  canvas.addEventListener('touchstart', (event) => {
    event.preventDefault();  // no mouse events made up from the touch
    if (!gesture) gesture = { start: performance.now(), points: new Map(), most: 0, moved: false, pinch: null };
    for (const t of event.changedTouches)
      gesture.points.set(t.identifier, { x0: t.clientX, y0: t.clientY, x: t.clientX, y: t.clientY });
    gesture.most = Math.max(gesture.most, gesture.points.size);
    if (gesture.points.size === 2 && !gesture.pinch) {
      const [a, b] = pair(), box = canvas.getBoundingClientRect();
      const centre = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      gesture.pinch = { base: distance(a, b), centre, ratio: 1 };
      canvas.style.transformOrigin = `${centre.x - box.left}px ${centre.y - box.top}px`;
    }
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
    const pinch = gesture.pinch;
    if (gesture.points.size !== 2 || !pinch || !pinch.base) return;
    const [a, b] = pair();
    pinch.ratio = distance(a, b) / pinch.base;
    follow(pinch.ratio, (a.x + b.x) / 2 - pinch.centre.x, (a.y + b.y) / 2 - pinch.centre.y);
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
    if (g.pinch) {
      follow(1, 0, 0);
      // Fingers that spread or closed beyond a tap's slop, or moved, pinched: a zoom when the
      // pinch means one, nothing else; two that stayed put tapped.
      const { ratio, centre, base } = g.pinch;
      if (Math.abs(ratio - 1) * base > kSlopPx || g.moved) {
        if (event.type !== 'touchcancel' && (ratio >= kPinchMin || ratio <= 1 / kPinchMin))
          emit(ratio > 1 ? WHEEL_UP : WHEEL_DOWN, centre.x, centre.y);
        return;
      }
    }
    if (event.type === 'touchcancel' || g.moved || now - g.start > kTapMs || !first) return;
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
