#!/usr/bin/env python3
"""scripts/view: the page and the named replay files on 127.0.0.1, and nothing else.

usage: serve_test.py SOURCE_DIR
"""
import http.client
import os
import re
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = None


class View(unittest.TestCase):
    def test_serves_the_page_and_only_the_named_files(self):
        with tempfile.TemporaryDirectory() as folder:
            replay = os.path.join(folder, "my match.json")
            with open(replay, "w") as file:
                file.write('{"replay": "vandrel"}')
            with open(os.path.join(folder, "secret.json"), "w") as file:
                file.write("{}")
            server = subprocess.Popen([os.path.join(SOURCE_DIR, "scripts", "view"), replay],
                                      stdout=subprocess.PIPE, text=True)
            try:
                line = server.stdout.readline()
                found = re.match(r"viewer: http://127\.0\.0\.1:(\d+)/\?replay=replays/my%20match\.json\n$",
                                 line)
                self.assertTrue(found, line)
                port = int(found.group(1))
                cases = [  # path, status, a part of the body
                    ("/", 200, b"<canvas id=\"field\""),
                    ("/?replay=replays/my%20match.json", 200, b"viewer.js"),
                    ("/viewer.js", 200, b"window.viewer"),
                    ("/replays/my%20match.json", 200, b'{"replay": "vandrel"}'),
                    ("/replays/secret.json", 404, b""),
                    ("/replays/../secret.json", 404, b""),
                    ("/replays/%2e%2e/%2e%2e/README.md", 404, b""),
                    ("/../CMakeLists.txt", 404, b""),  # not the project's, which lies above
                ]
                for path, status, part in cases:
                    with self.subTest(path=path):
                        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
                        connection.request("GET", path)
                        response = connection.getresponse()
                        body = response.read()
                        connection.close()
                        self.assertEqual(response.status, status)
                        self.assertIn(part, body)
            finally:
                server.terminate()
                server.wait()
                server.stdout.close()

    def test_a_missing_file_is_refused(self):
        run = subprocess.run([os.path.join(SOURCE_DIR, "scripts", "view"), "/nonexistent.json"],
                             capture_output=True, text=True, timeout=10)
        self.assertEqual(run.returncode, 2)
        self.assertIn("view: no such file: /nonexistent.json", run.stderr)


if __name__ == "__main__":
    SOURCE_DIR = sys.argv[1]
    unittest.main(argv=[sys.argv[0]], verbosity=2)
