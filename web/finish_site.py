#!/usr/bin/env python3
"""Puts the last files into the site folder scripts/web.sh builds: the favicon (the 32-pixel
icon in an ICO file) and the service worker with the lists of the site's files (those kept at
once, those kept when first fetched) and a version that is a hash of them all, so a changed file
makes a new cache.

usage: finish_site.py SITE_DIR WORKER_TEMPLATE"""
import hashlib
import json
import os
import struct
import sys


ON_DEMAND = ('cardiolux-deep.', 'cardiolux-bench.')


def favicon(site):
    with open(os.path.join(site, 'icon-32.png'), 'rb') as f:
        png = f.read()
    # One image, 32x32, stored as the PNG it is (ICO files may hold PNG since Windows Vista).
    header = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 0, 0, 1, 32, len(png), 22)
    with open(os.path.join(site, 'favicon.ico'), 'wb') as f:
        f.write(header + png)
    os.remove(os.path.join(site, 'icon-32.png'))


def main():
    site, template = sys.argv[1], sys.argv[2]
    favicon(site)
    files = []
    for folder in ('', 'threads', 'single', 'views'):
        for name in sorted(os.listdir(os.path.join(site, folder))):
            path = os.path.join(folder, name)
            if os.path.isfile(os.path.join(site, path)) and name != 'service_worker.js':
                files.append(path)
    # The deep part and the benchmark are fetched when first asked for, and kept then: the first
    # visit loads no more than the page itself.
    on_demand = [p for p in files if os.path.basename(p).startswith(ON_DEMAND) or p.startswith('views/')]
    ahead = [p for p in files if p not in on_demand]
    digest = hashlib.sha256()
    for path in files:
        digest.update(path.encode() + b'\0')
        with open(os.path.join(site, path), 'rb') as f:
            digest.update(f.read())
    with open(template) as f:
        worker = f.read()
    worker = (worker.replace('@VERSION@', digest.hexdigest()[:16]).replace('@FILES@', json.dumps(ahead))
              .replace('@ON_DEMAND@', json.dumps(on_demand)))
    with open(os.path.join(site, 'service_worker.js'), 'w') as f:
        f.write(worker)


if __name__ == '__main__':
    main()
