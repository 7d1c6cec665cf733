#!/usr/bin/env python3
"""A pyramid's viewer page opened from the disk in Debian's headless Chromium, as a double
click opens it: no server, no network. The pyramid is made under a name that needs escaping
in a URL, then moved to another folder as a whole; the page must find its script and tiles,
OpenSeadragon must load every tile it asks for, the screenshot must show the picture, and the
bar must show the print's view and iteration limit. Prints one line per check; exits 77 (a
skip for ctest) where there is no Chromium.

usage: viewer_test.py BUILD_DIR"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

SLOT = ('MANDELBROT\r\nx1=-1.9\r\ny1=-1.05\r\nx2=0.6\r\ny2=1.1\r\na1=10\r\np1=2\r\na2=40\r\np2=3\r\n'
        'a3=63\r\np3=5\r\nlm=300\r\n')
NAME = 'vista ñ #1'


def colours(png, region):
    """The number of different colours in a region (WxH+X+Y) of a picture."""
    out = subprocess.run(['convert', png, '-crop', region, '-format', '%k', 'info:'], capture_output=True,
                         text=True, check=True)
    return int(out.stdout.strip())


def main():
    build_dir = os.path.abspath(sys.argv[1])
    if not (shutil.which('chromium') or shutil.which('chromium-browser')):
        print('# no Chromium here: skipped')
        sys.exit(77)
    import web_test  # noqa: E402  (its Browser drives Chromium over the DevTools pipe)
    failures = 0

    def check(ok, what, detail=''):
        nonlocal failures
        print(f'{"ok" if ok else "not ok"} - {what}' + ('' if ok else f' ({detail})'))
        failures += not ok

    # The browser's last writes to its profile may outlive it.
    with tempfile.TemporaryDirectory(ignore_cleanup_errors=True) as tmp:
        made, moved = os.path.join(tmp, 'made'), os.path.join(tmp, 'moved elsewhere')
        os.makedirs(made)
        with open(os.path.join(made, 'view.fra'), 'w', newline='') as f:
            f.write(SLOT)
        # Stretched, so that the page shows the slot's own edges.
        subprocess.run([os.path.join(build_dir, 'cardiolux-render'), 'view.fra', '--size', '1100x700',
                        '--stretch', '-o', NAME + '.dzi'], cwd=made, check=True)
        os.makedirs(moved)
        for part in (NAME + '.dzi', NAME + '.html', NAME + '_files'):
            shutil.move(os.path.join(made, part), os.path.join(moved, part))
        shutil.rmtree(made)
        page = 'file://' + urllib.parse.quote(os.path.join(moved, NAME + '.html'))

        browser = web_test.Browser(tempfile.mkdtemp(dir=tmp))
        try:
            browser.open(page, domains=('Network',))
            browser.wait_for('window.cardioluxViewer && window.cardioluxViewer.loaded', 'the tiles')
            check(browser.evaluate('window.cardioluxViewer.failed') == 0, 'every tile loads from the disk',
                  f'{browser.evaluate("window.cardioluxViewer.failed")} failed')
            fetched = [e['params']['request']['url'] for e in browser.events
                       if e['method'] == 'Network.requestWillBeSent']
            inside = 'file://' + urllib.parse.quote(moved) + '/'
            check(len(fetched) > 3 and all(u.startswith(inside) for u in fetched),
                  f'the page reads only the {len(fetched)} files beside it',
                  json.dumps([u for u in fetched if not u.startswith(inside)]))
            view = browser.evaluate("document.getElementById('view').textContent")
            check('x1=-1.8999999999999999112' in view and 'límite de iteraciones 300' in view,
                  'the bar shows the view and the iteration limit', view)
            shown = browser.evaluate("document.getElementById('shown').textContent")
            check(shown.startswith('En pantalla: x '), 'the bar shows the part of the plane on the screen', shown)
            shot = os.path.join(tmp, 'shot.png')
            browser.screenshot(shot)
            # Left of the set, below the buttons and above the bar: the colour bands of the outside.
            count = colours(shot, '300x280+0+60')
            check(count >= 8, 'the screenshot shows the picture', f'{count} colours')
        finally:
            browser.close()
    sys.exit(1 if failures else 0)


if __name__ == '__main__':
    main()
