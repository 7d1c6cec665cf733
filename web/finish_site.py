#!/usr/bin/env python3
"""Puts the last files into the site folder scripts/web.sh builds: the favicon (the 32-pixel
icon in an ICO file) and the service worker with the list of the site's files and a version
that is a hash of them all, so a changed file makes a new cache.

usage: finish_site.py SITE_DIR WORKER_TEMPLATE"""
import hashlib
import json
import os
import struct
import sys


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
    for folder in ('', 'threads', 'single'):
        for name in sorted(os.listdir(os.path.join(site, folder))):
            path = os.path.join(folder, name)
            if os.path.isfile(os.path.join(site, path)) and name != 'service_worker.js':
                files.append(path)
    digest = hashlib.sha256()
    for path in files:
        digest.update(path.encode() + b'\0')
        with open(os.path.join(site, path), 'rb') as f:
            digest.update(f.read())
    with open(template) as f:
        worker = f.read()
    worker = worker.replace('@VERSION@', digest.hexdigest()[:16]).replace('@FILES@', json.dumps(files))
    with open(os.path.join(site, 'service_worker.js'), 'w') as f:
        f.write(worker)


if __name__ == '__main__':
    main()
