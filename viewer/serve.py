#!/usr/bin/env python3
"""Serves the replay page and replay files on 127.0.0.1 until Ctrl-C.

usage: serve.py [--port=N] FILE...

The page is served from this folder, each FILE at /replays/<its file name>. Prints one line,
"viewer: http://127.0.0.1:PORT/?replay=replays/NAME" (the first file), once it listens.
"""
import argparse
import functools
import http.server
import os
import sys
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))


class Handler(http.server.SimpleHTTPRequestHandler):
    """The page's files, and only the named replay files besides them."""

    def __init__(self, *args, replays, **kwargs):
        self.replays = replays
        super().__init__(*args, directory=HERE, **kwargs)

    def translate_path(self, path):
        route = urllib.parse.unquote(urllib.parse.urlsplit(path).path)
        if route.startswith("/replays/"):
            # Anything else under /replays/ maps to a name that does not exist.
            return self.replays.get(route[len("/replays/"):], os.path.join(HERE, "replays", "-"))
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        pass  # quiet: the address line is all the user needs


def main():
    parser = argparse.ArgumentParser(description="serve the replay page on 127.0.0.1")
    parser.add_argument("--port", type=int, default=0, help="port (default: any free one)")
    parser.add_argument("files", nargs="+", metavar="FILE", help="replay files")
    options = parser.parse_args()
    replays = {}
    for path in options.files:
        if not os.path.isfile(path):
            print(f"view: no such file: {path}", file=sys.stderr)
            return 2
        replays[os.path.basename(path)] = os.path.abspath(path)
    handler = functools.partial(Handler, replays=replays)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", options.port), handler)
    except OSError as error:
        print(f"view: cannot listen on 127.0.0.1:{options.port}: {error.strerror}", file=sys.stderr)
        return 1
    first = urllib.parse.quote(os.path.basename(options.files[0]))
    print(f"viewer: http://127.0.0.1:{server.server_address[1]}/?replay=replays/{first}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
