#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the two headers that make a page cross-origin isolated,
which the threaded build needs (SharedArrayBuffer). Prints the address, then serves."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript',
                      '.webmanifest': 'application/manifest+json'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, *args):
        pass


def server(folder, port=0):
    return http.server.ThreadingHTTPServer(('127.0.0.1', port),
                                           functools.partial(Handler, directory=folder))


if __name__ == '__main__':
    httpd = server(sys.argv[1] if len(sys.argv) > 1 else '.', int(sys.argv[2]) if len(sys.argv) > 2 else 8000)
    print(f'Cardiolux: http://127.0.0.1:{httpd.server_address[1]}/', flush=True)
    httpd.serve_forever()
