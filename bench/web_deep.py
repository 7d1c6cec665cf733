#!/usr/bin/env python3
"""The page's deep drawing against the native one: bench.html?deep=VIEW in Debian's headless
Chromium, the threaded build on THREADS threads and the one-thread build on one, beside
cardiolux-bench --deep with the same views, threads and repeats; the medians and their ratios.

usage: bench/web_deep.py [SITE_DIR] [BUILD_DIR] [THREADS] [REPEAT]
       (SITE_DIR as scripts/web.sh --build leaves it, default build-web; BUILD_DIR default build)"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, '..', 'web'))
sys.path.insert(0, os.path.join(here, '..', 'tests', 'web'))
import serve  # noqa: E402
from web_test import Browser  # noqa: E402

VIEWS = ['minibrot-6e-299', 'dendrite-1e-300', 'dendrite-1e-1000']


def median_ms(line):
    found = re.search(r'median_ms=([0-9.]+)', line)
    if not found:
        raise RuntimeError('no median in ' + line)
    return float(found.group(1))


def page_line(browser, address):
    browser.call('Page.navigate', url=address)
    end = time.time() + 900
    while time.time() < end:
        text = browser.evaluate("document.getElementById('out') ? document.getElementById('out').textContent : ''") or ''
        lines = [line for line in text.splitlines() if line.strip()]
        if lines and ('median_ms=' in lines[-1] or lines[-1].startswith('cardiolux-bench:')):
            return lines[-1]
        time.sleep(0.2)
    raise RuntimeError('bench.html did not finish: ' + address)


def main():
    site = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else 'build-web')
    build_dir = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else 'build')
    threads = int(sys.argv[3]) if len(sys.argv) > 3 else 4
    repeat = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    httpd = serve.server(site)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    root = f'http://127.0.0.1:{httpd.server_address[1]}/bench.html'
    browser = Browser(tempfile.mkdtemp())
    try:
        browser.open('about:blank')
        for view in VIEWS:
            for build, n in (('threads', threads), ('single', 1)):
                page = page_line(browser, f'{root}?build={build}&deep={view}&threads={n}&repeat={repeat}')
                native = subprocess.run([os.path.join(build_dir, 'cardiolux-bench'), '--deep',
                                         os.path.join(here, 'views', view + '.fra'), '--threads', str(n),
                                         '--repeat', str(repeat)], check=True, capture_output=True,
                                        text=True).stdout.strip().splitlines()[-1]
                print(f'view={view} build={build} threads={n} page_ms={median_ms(page):.1f} '
                      f'native_ms={median_ms(native):.1f} page/native={median_ms(page) / median_ms(native):.2f}')
    finally:
        browser.close()
        httpd.shutdown()


if __name__ == '__main__':
    main()
