#!/usr/bin/env python3
"""The explorer's web page in Debian's headless Chromium, driven over the DevTools protocol
through a pipe: for both builds, a table of steps (keys, touches with touch emulation, the key
pad, a share link, the restart after the exit) whose screenshots must equal, pixel for pixel,
the replay driver's pictures of the same keys or pointer tokens; the page on a phone; deep
mode, against the replay driver's deep pictures. Prints one line per step, then
the times the page measured itself: the first complete picture, the deep view, a stop.

usage: web_test.py SITE_DIR BUILD_DIR   (SITE_DIR as scripts/web.sh --build leaves it)"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from urllib.parse import parse_qsl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web'))
import serve  # noqa: E402

DEADLINE = 60  # seconds any one wait may take
CLOCK = 1000000  # the headless backend's clock at start: the same palettes from F5

# The deep view, for timing.
DEEP = ('MANDELBROT\r\nx1=-0.743644387\r\ny1=0.131825529\r\nx2=-0.743643387\r\ny2=0.131826279\r\n'
        'a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=10240\r\n')


class Browser:
    """Chromium with the DevTools protocol on file descriptors 3 (in) and 4 (out)."""

    def __init__(self, profile):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        chromium = shutil.which('chromium') or shutil.which('chromium-browser')
        if not chromium:
            raise SystemExit('web test needs chromium')
        flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--remote-debugging-pipe', '--user-data-dir=' + profile, '--force-device-scale-factor=1',
                 '--disable-dev-shm-usage',
                 '--autoplay-policy=no-user-gesture-required']
        if hasattr(os, 'geteuid') and os.geteuid() == 0:
            flags.append('--no-sandbox')  # Chromium refuses to start as root without it

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([chromium, *flags, 'about:blank'], preexec_fn=descriptors,
                                        pass_fds=(3, 4), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.buffer = b''
        self.session = None
        self.events = []  # what the browser told of its own accord, for the domains enabled

    def call(self, method, **params):
        self.next_id += 1
        message = {'id': self.next_id, 'method': method, 'params': params}
        if self.session and not method.startswith('Target.'):
            message['sessionId'] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b'\0')
        while True:
            while b'\0' not in self.buffer:
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError('the browser went away')
                self.buffer += chunk
            raw, self.buffer = self.buffer.split(b'\0', 1)
            reply = json.loads(raw)
            if 'method' in reply:
                self.events.append(reply)
            if reply.get('id') == self.next_id:
                if 'error' in reply:
                    raise RuntimeError(f'{method}: {reply["error"]}')
                return reply.get('result', {})

    def open(self, url, domains=(), size=(640, 480), mobile=False, language=None):
        target = self.call('Target.createTarget', url='about:blank')['targetId']
        self.session = self.call('Target.attachToTarget', targetId=target, flatten=True)['sessionId']
        for domain in ('Page', *domains):
            self.call(domain + '.enable')
        self.call('Emulation.setDeviceMetricsOverride', width=size[0], height=size[1], deviceScaleFactor=1,
                  mobile=mobile)
        self.call('Emulation.setTouchEmulationEnabled', enabled=True, maxTouchPoints=5)
        if language:
            self.call('Page.addScriptToEvaluateOnNewDocument', source=(
                f"Object.defineProperty(Navigator.prototype, 'language', {{ get: () => '{language}' }});"))
        self.call('Page.navigate', url=url)

    def touch(self, *points):
        """Fingers down at `points`, then all up: a tap (one point) or a two-finger tap."""
        self.call('Input.dispatchTouchEvent', type='touchStart',
                  touchPoints=[{'x': x, 'y': y, 'id': i} for i, (x, y) in enumerate(points)])
        self.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def pinch(self, centre, start, end, steps=6):
        """Two fingers on either side of `centre`, `start` apart, moved to `end` apart."""
        cx, cy = centre
        def at(d):
            return [{'x': cx - d / 2, 'y': cy, 'id': 0}, {'x': cx + d / 2, 'y': cy, 'id': 1}]
        self.call('Input.dispatchTouchEvent', type='touchStart', touchPoints=at(start))
        for k in range(1, steps + 1):
            self.call('Input.dispatchTouchEvent', type='touchMove', touchPoints=at(start + (end - start) * k / steps))
        self.call('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def evaluate(self, expression):
        result = self.call('Runtime.evaluate', expression=expression, returnByValue=True,
                           awaitPromise=True)
        if 'exceptionDetails' in result:
            raise RuntimeError(f'{expression}: {result["exceptionDetails"]}')
        return result['result'].get('value')

    def wait_for(self, expression, what):
        end = time.time() + DEADLINE
        while time.time() < end:
            try:
                if self.evaluate(expression):
                    return
            except RuntimeError:
                pass  # the page is still loading
            time.sleep(0.05)
        raise RuntimeError('timed out waiting for ' + what)

    def key(self, code, key, modifiers=0):
        for kind in ('keyDown', 'keyUp'):
            self.call('Input.dispatchKeyEvent', type=kind, code=code, key=key, modifiers=modifiers,
                      text=key if kind == 'keyDown' and len(key) == 1 else '')

    def screenshot(self, path):
        shot = self.call('Page.captureScreenshot', format='png',
                         clip={'x': 0, 'y': 0, 'width': 640, 'height': 480, 'scale': 1})
        with open(path, 'wb') as f:
            f.write(base64.b64decode(shot['data']))

    def close(self):
        self.process.kill()
        self.process.wait()


# Browser keys (DOM code, key) by the replay driver's token.
KEYS = {'Z': ('KeyZ', 'z'), 'G': ('KeyG', 'g'), 'F': ('KeyF', 'f'), 'x': ('KeyX', 'x'),
        '3': ('Digit3', '3'), '9': ('Digit9', '9'), 'Enter': ('Enter', 'Enter'),
        'Esc': ('Escape', 'Escape'), 'Right': ('ArrowRight', 'ArrowRight'), 'F5': ('F5', 'F5'),
        'F12': ('F12', 'F12'), 'PgUp': ('PageUp', 'PageUp')}

# Steps: what the page is given, what the replay driver is given for the same screen. A step
# 'type' queues console codes at once (Q, then Space: the drawing stops after its first
# column, as Space@1 in the replay); 'reload' starts the page afresh with its storage; 'taps'
# and 'pinch' touch the canvas (a double tap is a tap, then the pair's second tap, as in the
# window); 'pad' presses the key pad's controls; 'share' opens the page at the link of the
# view it shows; 'restart' leaves the explorer and starts it again with the page's control.
STEPS = [
    ('start', [], ''),
    ('grid', ['Z'], 'Z'),
    ('zoom', ['Right', 'Enter'], 'Right Enter'),
    ('stopped drawing', ('type', [ord('Q'), ord(' ')]), 'Q Space@1'),
    ('generated palette', ['F5'], 'F5'),
    ('about box', ['F12'], 'F12'),
    ('box closed', ['x'], 'x'),
    ('grid level 2', ['Z', 'PgUp'], 'Z PgUp'),
    ('slot saved', ['G', '3', 'Enter'], 'G 3 Enter'),
    ('reloaded', 'reload', ''),
    ('slot loaded', ['F', '3'], 'F 3'),
    ('legend shown and hidden', 'legend', ''),
    ('double tap', ('taps', [(320, 240)], [(320, 240)]), 'Click:320,240 DoubleClick:320,240'),
    ('tap shows the grid', ('taps', [(100, 100)]), 'Click:100,100'),
    ('tap moves the target', ('taps', [(500, 400)]), 'Click:500,400'),
    ('two-finger tap', ('taps', [(300, 200), (360, 200)]), 'RightClick:300,200'),
    ('pinch out', ('pinch', (200, 300), 60, 100), 'WheelUp:200,300'),
    ('pinch in', ('pinch', (320, 240), 120, 80), 'WheelDown:320,240'),
    ('key pad', ('pad', ['z', 'ArrowRight', 'ArrowUp', 'Enter', 'F2']), 'Z Right Up Enter F2'),
    ('share link', 'share', None),
    ('bad share link', ('link', '#x1=-2&y1=-1&x2=1&y2=1&a1=1&p1=2&a2=3&p2=4&a3=5&p3=0&lm=nada'), None),
    ('link in a fixed scheme', ('link', '#x1=-2&y1=-1&x2=1&y2=1&a1=1&p1=2&a2=3&p2=4&a3=5&p3=0&lm=300&pm=3'), None),
    ('link in the default colours', ('link', '#x1=-1&y1=-0.5&x2=0&y2=0.25&a1=0&p1=0&a2=0&p2=0&a3=0&p3=0&lm=300'),
     None),
    ('restart', 'restart', ''),
]

# Every key of the command map has a control on the key pad, named as KeyboardEvent.key names it.
PAD_KEYS = ([c for c in 'bcdefghijklmnpqrstvxyz'] + [str(d) for d in range(10)] +
            [f'F{n}' for n in range(1, 13)] +
            ['Enter', 'Escape', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown',
             'PrintScreen'])


def processor_use(pid, seconds):
    """The share of one core the browser's processes used over `seconds`, in percent."""
    def ticks():
        total = 0
        for entry in os.listdir('/proc'):
            try:
                with open(f'/proc/{entry}/stat') as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                if int(fields[1]) == pid or int(entry) == pid:  # the browser and its children
                    total += int(fields[11]) + int(fields[12])
            except (OSError, ValueError, IndexError):
                pass
        return total
    before = ticks()
    time.sleep(seconds)
    return (ticks() - before) / os.sysconf('SC_CLK_TCK') / seconds * 100


def replay(build_dir, work, keys, png):
    subprocess.run([os.path.join(build_dir, 'cardiolux-replay'), '--dir', work, '--keys', keys,
                    '--png', png], check=True)


def same_picture(got, want):
    result = subprocess.run(['compare', '-metric', 'AE', got, want, 'null:'], capture_output=True,
                            text=True)
    return result.stderr.strip() == '0', result.stderr.strip()


def idle_count(browser):
    return browser.evaluate('Module.cardioluxIdleCount || 0')


# The program waits with everything given to it read, after the last thing given.
SETTLED = 'Module.cardioluxSettledAt > Module.cardioluxTypedAt && cardioluxTest.queue.length === 0'


def hide_chrome(browser):
    """The bar and the key pad out of the way: the canvas fills the 640x480 viewport."""
    browser.evaluate("document.getElementById('bar').style.display = 'none';"
                     "document.getElementById('pad').style.display = 'none'")


def fresh_page(browser, url, what):
    """The page loaded anew at `url` (by way of a blank page: a new fragment alone loads nothing)."""
    browser.call('Page.navigate', url='about:blank')
    browser.wait_for("location.href === 'about:blank'", 'a blank page')
    browser.call('Page.navigate', url=url)
    browser.wait_for('Module.cardioluxIdleCount >= 1', what)
    hide_chrome(browser)
    browser.wait_for('Module.canvas.width === 640 && Module.canvas.height === 480', 'the canvas size')


# On a phone, portrait and landscape: (width, height, the least the picture is shown at).
PHONES = [((390, 844), (370, 277)), ((844, 390), (400, 300))]
# Pinches, each against the wheel's keys at its centre: large and small, out and in, and one
# too small to mean anything. The centres are picture points halfway between those where the
# wheel's target rectangle snaps to another grid step, so that the page's rounding of a finger's
# place to a picture pixel cannot change the keys.
PINCHES = [((240, 180), 40, 160, 'WheelUp:240,180'), ((320, 240), 160, 40, 'WheelDown:320,240'),
           ((240, 180), 60, 100, 'WheelUp:240,180'), ((400, 300), 120, 80, 'WheelDown:400,300'),
           ((240, 180), 100, 115, '')]


def start_server(site, build):
    """The site served on a port of its own, and the page's address for `build`."""
    httpd = serve.server(site)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, (f'http://127.0.0.1:{httpd.server_address[1]}/?clock={CLOCK}' +
                   ('&build=single' if build == 'single' else ''))


def page_capture(browser, path):
    """The program's screen as the page's capture saves it, into `path`."""
    browser.evaluate('Module.cardioluxLastDownload = null; cardioluxTest.type([-2])')
    browser.wait_for('Module.cardioluxLastDownload', 'the capture')
    data = browser.evaluate(
        "btoa(Array.from(Module.cardioluxLastDownload.bytes, (b) => String.fromCharCode(b)).join(''))")
    with open(path, 'wb') as f:
        f.write(base64.b64decode(data))


def run_phone(build, site, build_dir, tmp):
    """The page on touch screens of a phone's size: the picture's size, the controls', no page
    that scrolls sideways, pinches against the replay driver's wheel, the legend in both
    languages."""
    failures = 0
    httpd, url = start_server(site, build)

    def check(ok, what):
        nonlocal failures
        print(f'{"ok" if ok else "not ok"} - {build}: {what}')
        failures += not ok

    try:
        for (width, height), (least_w, least_h) in PHONES:
            for language in ('en-US', 'es-ES'):
                browser = Browser(tempfile.mkdtemp(dir=tmp))
                screen = f'{width}x{height}, {language}'
                try:
                    browser.open(url, size=(width, height), mobile=True, language=language)
                    browser.wait_for('Module.cardioluxIdleCount >= 1 && ' + SETTLED.replace(
                        'Module.cardioluxTypedAt', '0'), 'the first picture')
                    shown = browser.evaluate(
                        "(() => { const r = canvas.getBoundingClientRect();"
                        " return [Math.min(r.width, r.height * 4 / 3), Math.min(r.height, r.width * 3 / 4)]; })()")
                    check(shown[0] >= least_w and shown[1] >= least_h,
                          f'{screen}: the picture is shown at {shown[0]:.0f} x {shown[1]:.0f}')
                    small = browser.evaluate(
                        "[...document.querySelectorAll('#bar button, #bar select, #bar input, #pad button')]"
                        ".filter((e) => e.getClientRects().length)"
                        ".map((e) => [e.textContent || e.id, e.getBoundingClientRect()])"
                        ".filter(([, r]) => r.width < 44 || r.height < 44).map(([n]) => n)")
                    check(not small, f'{screen}: every control at least 44 x 44' + (f' (not {small})' if small else ''))
                    check(browser.evaluate('document.documentElement.scrollWidth <= innerWidth'),
                          f'{screen}: no page that scrolls sideways')
                    browser.evaluate("document.querySelector('[data-action=\"legend\"]').click()")
                    browser.wait_for("!document.getElementById('legend').hidden", 'the legend')
                    text = browser.evaluate("document.getElementById('legend').textContent")
                    words = ('Enter', 'Pinch out') if language.startswith('en') else ('Intro', 'Pellizco hacia fuera')
                    check(all(w in text for w in words), f'{screen}: the legend says {" and ".join(words)}')
                    last = browser.evaluate(
                        "(() => { const l = document.getElementById('legend'); l.scrollTop = l.scrollHeight;"
                        " const rows = l.querySelectorAll('tr'); return rows[rows.length - 1].getBoundingClientRect().bottom"
                        " <= innerHeight; })()")
                    check(last, f'{screen}: the legend\'s last row can be seen')
                    browser.evaluate("document.getElementById('legend').click()")
                    if not language.startswith('en'):
                        continue
                    replayed = ''
                    for (x, y), start, end, tokens in PINCHES:
                        what = f'{screen}: a pinch from {start} to {end} px at {x},{y}'
                        box = browser.evaluate("(() => { const r = canvas.getBoundingClientRect();"
                                               " return [r.left, r.top, r.width, r.height]; })()")
                        before = browser.evaluate('Module.cardioluxTypedAt')
                        centre = (box[0] + (x + 0.5) * box[2] / 640, box[1] + (y + 0.5) * box[3] / 480)
                        browser.pinch(centre, start, end)
                        if tokens:
                            browser.wait_for(f'Module.cardioluxTypedAt > {before} && {SETTLED}', what)
                        replayed = (replayed + ' ' + tokens).strip()
                        want = os.path.join(tmp, f'{build}-phone-want.png')
                        got = os.path.join(tmp, f'{build}-phone-got.png')
                        replay(build_dir, tempfile.mkdtemp(dir=tmp), replayed, want)
                        page_capture(browser, got)
                        ok, detail = same_picture(got, want)
                        check(ok, what + ('' if ok else f' ({detail} pixels differ from {replayed!r})'))
                finally:
                    browser.close()
    finally:
        httpd.shutdown()
        httpd.server_close()
    return failures


# Deep mode: a view 4e-13 wide at c = i, which doubles still hold, as a link; then the key pad's
# grid at its finest level and Enter, three times, past what doubles hold (9.8e-17 wide).
DEEP_START = '#x1=-2e-13&y1=0.99999999999985&x2=2e-13&y2=1.00000000000015&a1=10&p1=2&a2=40&p2=3&a3=63&p3=5&lm=2048'
DEEP_PAD = ['z'] + ['PageUp'] * 7 + ['Enter', 'z', 'Enter', 'z', 'Enter']
DEEP_PAD_TOKENS = 'Z ' + 'PgUp ' * 7 + 'Enter Z Enter Z Enter'
# Deep links the deep readers refuse: edges out of order, and a view deeper than it draws.
DIGITS = '1' * 50
BAD_DEEP_LINKS = [
    ('edges out of order', f'#x1=0.{DIGITS}2&y1=0.{DIGITS}&x2=0.{DIGITS}1&y2=0.{DIGITS}1'),
    ('too deep', f'#x1=0.{DIGITS}&y1=0.{DIGITS}&x2=0.{DIGITS}{"0" * 13000}1&y2=0.{DIGITS}{"0" * 13000}1'),
]


def view_text(link):
    """A link's fragment as the fractal file's text the page hands the program."""
    return 'MANDELBROT\r\n' + ''.join(f'{k}={v}\r\n' for k, v in parse_qsl(link[1:]))


def run_deep(build, site, build_dir, tmp):
    """Deep mode on a phone's touch screen: the page's first load without the deep part, the
    deep control, the key pad past the doubles' limit, a deep share link in a fresh page, a
    reload offline with deep mode on, and deep links refused; each screen against
    cardiolux-replay --deep of the same keys."""
    failures = 0
    httpd, url = start_server(site, build)

    def check(ok, what):
        nonlocal failures
        print(f'{"ok" if ok else "not ok"} - {build}: deep mode: {what}')
        failures += not ok

    def against_replay(browser, view, tokens, what):
        """The page's screen (its capture) against the replay driver's with `view` in slot 9."""
        replay_dir = tempfile.mkdtemp(dir=tmp)
        os.makedirs(os.path.join(replay_dir, 'fra'))
        with open(os.path.join(replay_dir, 'fra', '9.fra'), 'w', newline='') as f:
            f.write(view)
        want, got = os.path.join(tmp, f'{build}-deep-want.png'), os.path.join(tmp, f'{build}-deep-got.png')
        subprocess.run([os.path.join(build_dir, 'cardiolux-replay'), '--deep', '--dir', replay_dir, '--keys',
                        ('F 9 ' + tokens).strip(), '--png', want], check=True)
        page_capture(browser, got)
        ok, detail = same_picture(got, want)
        check(ok, what + ('' if ok else f' ({detail} pixels differ)'))

    def deep_loaded(browser):
        return browser.evaluate("performance.getEntriesByType('resource').some((e) => /cardiolux-deep/.test(e.name))")

    def settled_page(browser, what):
        browser.wait_for('Module.cardioluxIdleCount >= 1 && ' + SETTLED.replace('Module.cardioluxTypedAt', '0'), what)

    browsers = []
    try:
        browser = Browser(tempfile.mkdtemp(dir=tmp))
        browsers.append(browser)
        browser.open(url + DEEP_START, size=(390, 844), mobile=True, language='es-ES')
        settled_page(browser, 'the first picture')
        check(not browser.evaluate('Module.cardioluxDeep') and not deep_loaded(browser),
              'the first load has no deep part')
        browser.evaluate("document.querySelector('#bar [data-action=\"deep\"]').click()")
        browser.wait_for('Module.cardioluxDeep === true', 'the page with deep mode')
        settled_page(browser, 'the picture in deep mode')
        check(browser.evaluate("document.querySelector('#bar [data-action=\"deep\"]').getAttribute('aria-pressed')")
              == 'true', 'the control turned it on')
        against_replay(browser, view_text(DEEP_START), '', 'turned on, the same screen')
        for key in DEEP_PAD:
            before = browser.evaluate('Module.cardioluxTypedAt')
            browser.evaluate(f"document.querySelector('#pad [data-key=\"{key}\"]').click()")
            browser.wait_for(f'Module.cardioluxTypedAt > {before} && {SETTLED}', 'the key pad')
        against_replay(browser, view_text(DEEP_START), DEEP_PAD_TOKENS, 'the key pad past the doubles\' limit')
        # A double tap zooms in there, deeper still.
        box = browser.evaluate("(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        finger = (box[0] + 200.5 * box[2] / 640, box[1] + 150.5 * box[3] / 480)
        before = browser.evaluate('Module.cardioluxTypedAt')
        browser.touch(finger)
        browser.touch(finger)
        browser.wait_for(f'Module.cardioluxTypedAt > {before} && {SETTLED}', 'the double tap')
        against_replay(browser, view_text(DEEP_START), DEEP_PAD_TOKENS + ' Click:200,150 DoubleClick:200,150',
                       'a double tap past the doubles\' limit')
        # G saves the deep view with every digit in the browser's storage, and a capture carries
        # it in its text chunk, as on the desktop.
        before = browser.evaluate('Module.cardioluxTypedAt')
        browser.evaluate(f'cardioluxTest.type([{ord("G")}, {ord("3")}, 13])')
        browser.wait_for(f'Module.cardioluxTypedAt > {before} && {SETTLED}', 'the save')
        saved = browser.evaluate("(() => { try { return new TextDecoder().decode(FS.readFile('/slots/fra/3.fra')); }"
                                 " catch (e) { return ''; } })()") or ''
        edge = next((line for line in saved.split('\r\n') if line.startswith('x1=')), '')
        check(len(edge) > 43, f'G saves the deep view with every digit ({len(edge)} characters of x1)')
        captured = os.path.join(tmp, f'{build}-deep-capture.png')
        page_capture(browser, captured)
        with open(captured, 'rb') as f:
            check(bool(edge) and edge.encode() in f.read(), 'a capture carries the deep view in its text chunk')
        # Past doubles it stays on; the legend's control says so too.
        browser.evaluate("document.querySelector('#legend [data-action=\"deep\"]').click()")
        browser.wait_for("/no cabe en dobles/.test(document.getElementById('status').textContent)", 'the refusal')
        check(browser.evaluate('localStorage.getItem("cardiolux-deep")') == '1', 'past doubles it stays on')
        # The share link carries every digit; a fresh page opens it in deep mode.
        browser.evaluate("document.querySelector('[data-action=\"share\"]').click()")
        browser.wait_for('Module.cardioluxSharedLink', 'the share link')
        link, shared = browser.evaluate('Module.cardioluxSharedLink'), browser.evaluate('Module.cardioluxSharedText')
        check(len(link) > 200, f'the share link has every digit ({len(link)} characters)')
        fresh = Browser(tempfile.mkdtemp(dir=tmp))
        browsers.append(fresh)
        fresh.open(link, size=(390, 844), mobile=True)
        fresh.wait_for('Module.cardioluxDeep === true', 'the link in deep mode')
        settled_page(fresh, 'the deep link\'s picture')
        against_replay(fresh, shared, '', 'a deep share link in a fresh page')
        # Reloaded with the server gone: the deep part from the service worker's cache.
        browser.wait_for('Module.cardioluxDeepKept === true', 'the deep part kept')
        httpd.shutdown()
        httpd.server_close()
        browser.call('Page.reload')
        browser.wait_for('Module.cardioluxDeep === true', 'the page offline')
        settled_page(browser, 'the page offline')
        against_replay(browser, shared, '', 'reloaded offline with deep mode on')
        # Bad deep links (the server back): a box that says why over the start picture, which
        # Esc shows again, and no slot written.
        httpd, base = start_server(site, build)
        rest = '&a1=10&p1=2&a2=40&p2=3&a3=63&p3=5&lm=256'
        for what, bad in BAD_DEEP_LINKS:
            fresh.call('Page.navigate', url='about:blank')
            fresh.wait_for("location.href === 'about:blank'", 'a blank page')
            fresh.call('Page.navigate', url=base + bad + rest)
            fresh.wait_for('Module.cardioluxDeep === true', what)
            settled_page(fresh, what)
            boxed = os.path.join(tmp, f'{build}-boxed.png')
            page_capture(fresh, boxed)
            start = os.path.join(tmp, f'{build}-start.png')
            subprocess.run([os.path.join(build_dir, 'cardiolux-replay'), '--deep', '--dir', tempfile.mkdtemp(dir=tmp),
                            '--keys', '', '--png', start], check=True)
            shows_box = not same_picture(boxed, start)[0]
            slots = fresh.evaluate("(() => { try { return FS.readdir('/slots/fra').length; } catch (e) { return 2; } })()")
            before = fresh.evaluate('Module.cardioluxTypedAt')
            fresh.evaluate('cardioluxTest.type([27])')
            fresh.wait_for(f'Module.cardioluxTypedAt > {before} && {SETTLED}', 'Esc')
            page_capture(fresh, boxed)
            check(shows_box and same_picture(boxed, start)[0] and slots == 2,
                  f'a link with {what} is refused in a box, nothing written')
    finally:
        for b in browsers:
            b.close()
        httpd.shutdown()
        httpd.server_close()
    return failures


def run_build(build, site, build_dir, tmp):
    failures = 0
    httpd, url = start_server(site, build)
    profile = tempfile.mkdtemp(dir=tmp)
    browser = Browser(profile)
    work = tempfile.mkdtemp(dir=tmp)  # the replay driver's slots
    try:
        browser.open(url)
        browser.wait_for('Module.cardioluxIdleCount >= 1', 'the first picture')
        hide_chrome(browser)
        browser.wait_for('Module.canvas.width === 640 && Module.canvas.height === 480', 'the canvas size')
        if browser.evaluate('Module.cardioluxBuild') != build:
            raise RuntimeError(f'the page loaded the {browser.evaluate("Module.cardioluxBuild")} build')
        first_ms = browser.evaluate('Module.cardioluxFirstPictureMs')
        missing = [k for k in PAD_KEYS
                   if not browser.evaluate(f"!!document.querySelector('#pad [data-key=\"{k}\"]')")]
        print(f'{"not ok" if missing else "ok"} - {build}: a key pad control for every key' +
              (f' (missing {missing})' if missing else ''))
        failures += bool(missing)
        replayed = ''
        for name, given, tokens in STEPS:
            before = idle_count(browser)
            replay_dir = work
            if given == 'reload':
                browser.call('Page.reload')
                browser.wait_for('Module.cardioluxIdleCount >= 1', 'the reloaded page')
                hide_chrome(browser)
                replayed = ''
            elif given == 'share' or (isinstance(given, tuple) and given[0] == 'link'):
                # The page's link of its view, opened afresh, against F with that view in a slot
                # of the replay's own; no slot of the page's is written.
                if given == 'share':
                    browser.evaluate("document.querySelector('[data-action=\"share\"]').click()")
                    browser.wait_for('Module.cardioluxSharedLink', 'the share link')
                    link = browser.evaluate('Module.cardioluxSharedLink')
                    view = browser.evaluate('Module.cardioluxSharedText')
                else:
                    link = url + given[1]
                    view = 'MANDELBROT\r\n' + given[1][1:].replace('&', '\r\n') + '\r\n'
                slots = browser.evaluate("JSON.stringify(FS.readdir('/slots/fra'))")
                fresh_page(browser, link, name)
                browser.wait_for(SETTLED, name)
                if browser.evaluate("JSON.stringify(FS.readdir('/slots/fra'))") != slots:
                    print(f'not ok - {build}: {name} wrote a slot')
                    failures += 1
                replay_dir = tempfile.mkdtemp(dir=tmp)
                os.makedirs(os.path.join(replay_dir, 'fra'))
                with open(os.path.join(replay_dir, 'fra', '9.fra'), 'w', newline='') as f:
                    f.write(view)
                # Then the colours it was shown in: its fixed scheme's key, or for waves never
                # generated the default table's (F4), as the page shows them.
                lines = dict(line.split('=', 1) for line in view.split('\r\n') if '=' in line)
                scheme = lines.get('pm', '1' if all(lines.get(k) == '0' for k in
                                                    ('a1', 'p1', 'a2', 'p2', 'a3', 'p3')) else '5')
                tokens, replayed = 'F 9 ' + {'1': 'F4', '2': 'F2', '3': 'F3', '4': 'F1', '5': ''}[scheme], ''
            elif given == 'legend':
                # F11 shows the panel with a row a key and F11 hides it; the picture stays.
                browser.key('F11', 'F11')
                browser.wait_for("!document.getElementById('legend').hidden", 'the legend')
                rows = browser.evaluate("document.querySelectorAll('#legend tr').length")
                browser.key('F11', 'F11')
                browser.wait_for("document.getElementById('legend').hidden", 'the legend hidden')
                if rows < 20:
                    print(f'not ok - {build}: the legend has {rows} rows')
                    failures += 1
            elif given == 'restart':
                browser.evaluate(f'cardioluxTest.type([27, 27])')  # Esc, then Esc at the question
                browser.wait_for('Module.cardioluxEndedCount === 1', 'the exit')
                browser.evaluate("document.querySelector('[data-action=\"restart\"]').click()")
                browser.wait_for(f'Module.cardioluxIdleCount > {before} && {SETTLED}', name)
                replayed = ''
            elif isinstance(given, tuple) and given[0] == 'taps':
                for points in given[1:]:
                    browser.touch(*points)
                browser.wait_for(SETTLED, name)
            elif isinstance(given, tuple) and given[0] == 'pinch':
                browser.pinch(*given[1:])
                browser.wait_for(SETTLED, name)
            elif isinstance(given, tuple) and given[0] == 'pad':
                for key in given[1]:
                    browser.evaluate(f"document.querySelector('#pad [data-key=\"{key}\"]').click()")
                    browser.wait_for(SETTLED, name)
            elif isinstance(given, tuple) and given[0] == 'type':
                browser.evaluate(f'cardioluxTest.type({json.dumps(given[1])})')
                browser.wait_for(f'Module.cardioluxIdleCount > {before}', name)
            else:
                for token in given:
                    before = idle_count(browser)
                    browser.key(*KEYS[token])
                    browser.wait_for(f'Module.cardioluxIdleCount > {before} && cardioluxTest.queue.length === 0', name)
            replayed = (replayed + ' ' + tokens).strip()
            want = os.path.join(tmp, f'{build}-{len(name)}-want.png')
            got = os.path.join(tmp, f'{build}-{len(name)}-got.png')
            replay(build_dir, replay_dir, replayed, want)
            ok = False
            for _ in range(40):  # the last present may still be on its way to the screen
                browser.screenshot(got)
                ok, detail = same_picture(got, want)
                if ok:
                    break
                time.sleep(0.05)
            print(f'{"ok" if ok else "not ok"} - {build}: {name}' + ('' if ok else f' ({detail} pixels differ)'))
            failures += not ok
        # Figures, not verdicts: the deep view from a slot (from its digit to the end of the
        # drawing), a stop (from the key to the stopped drawing), the idle page's processor use.
        # A capture of the screen the last step left (the start), compressed by the browser:
        # the same picture as the replay's, and its size beside the desktop's.
        browser.evaluate('cardioluxTest.type([-2])')
        browser.wait_for('Module.cardioluxLastDownload', 'the capture')
        capture = base64.b64decode(browser.evaluate(
            "btoa(Array.from(Module.cardioluxLastDownload.bytes, (b) => String.fromCharCode(b)).join(''))"))
        got = os.path.join(tmp, f'{build}-capture.png')
        with open(got, 'wb') as f:
            f.write(capture)
        ok, detail = same_picture(got, want)
        print(f'{"ok" if ok else "not ok"} - {build}: the capture is the screen ({len(capture)} bytes)' +
              ('' if ok else f' ({detail} pixels differ)'))
        failures += not ok
        # Each time is the page's own, from the last key typed to the program waiting with
        # every key read, so a wait that ends early cannot shorten it.
        browser.evaluate(f"FS.writeFile('/slots/fra/9.fra', {json.dumps(DEEP)})")
        browser.evaluate(f'cardioluxTest.type([{ord("F")}])')
        browser.wait_for(SETTLED, 'the F')
        browser.evaluate(f'cardioluxTest.type([{ord("9")}])')
        browser.wait_for(SETTLED, 'the deep view')
        deep_ms = browser.evaluate('Module.cardioluxCommandMs')
        browser.evaluate(f'cardioluxTest.type([{ord("I")}])')
        time.sleep(0.3)
        browser.evaluate(f'cardioluxTest.type([{ord(" ")}])')
        browser.wait_for(SETTLED, 'the stopped drawing')
        stop_ms = browser.evaluate('Module.cardioluxCommandMs')
        idle = processor_use(browser.process.pid, 5)
        # With the server gone the page comes from the service worker's cache, and draws.
        browser.wait_for('navigator.serviceWorker.controller !== null', 'the service worker')
        httpd.shutdown()
        httpd.server_close()
        fresh_page(browser, url, 'the page offline')
        want, got = os.path.join(tmp, f'{build}-offline-want.png'), os.path.join(tmp, f'{build}-offline-got.png')
        replay(build_dir, tempfile.mkdtemp(dir=tmp), '', want)
        ok = False
        for _ in range(40):
            browser.screenshot(got)
            ok, detail = same_picture(got, want)
            if ok:
                break
            time.sleep(0.05)
        same_build = browser.evaluate('Module.cardioluxBuild') == build
        print(f'{"ok" if ok and same_build else "not ok"} - {build}: reloaded with the server stopped' +
              ('' if ok else f' ({detail} pixels differ)') + ('' if same_build else ' (the other build)'))
        failures += not (ok and same_build)
        print(f'# {build}: first complete picture {first_ms:.0f} ms after the page started; deep view '
              f'at limit 10240 in {deep_ms:.0f} ms; a key stopped a drawing in {stop_ms:.0f} ms; '
              f'the idle page used {idle:.2f} % of a core')
    finally:
        browser.close()
        httpd.shutdown()
    return failures


def main():
    site, build_dir = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as tmp:
        failures = sum(run_build(build, site, build_dir, tmp) + run_phone(build, site, build_dir, tmp) +
                       run_deep(build, site, build_dir, tmp)
                       for build in ('threads', 'single'))
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
