#!/usr/bin/python3
"""tools/dask_scan.py on a LocalCluster of 2 worker processes gives, byte for
byte, what `movie-analysis --json -r` gives over the same paths: the sample
movies and a folder of 2,000 links to them in small batches (so that the
batches come back in any order), with what the listing must get right beside
them (a link back up, a broken link, a file that is no movie, an empty
folder, a missing movie)."""

import os
import subprocess
import sys
import tempfile
import unittest

BIN_DIR = os.environ["MA_BIN_DIR"]
DATA_DIR = os.environ["MA_TEST_DATA_DIR"]
SCAN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "dask_scan.py")
PROGRAM = os.path.join(BIN_DIR, "movie-analysis")
SKIPPED = 77


class DaskScanTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="dask_scan_test_")
        self.addCleanup(self.scratch.cleanup)

    def make_links(self):
        links = os.path.join(self.scratch.name, "links")
        os.makedirs(os.path.join(links, "inner"))
        movies = sorted(name for name in os.listdir(DATA_DIR) if name.endswith(".avi"))
        for i in range(2000):
            os.symlink(os.path.join(DATA_DIR, movies[i % len(movies)]), os.path.join(links, "movie-%04d.avi" % i))
        os.symlink("..", os.path.join(links, "inner", "up"))
        os.symlink(os.path.join(self.scratch.name, "nothing"), os.path.join(links, "broken.avi"))
        with open(os.path.join(links, "notes.avi"), "w") as notes:
            notes.write("not a movie\n")
        os.mkdir(os.path.join(self.scratch.name, "empty"))
        return links

    def run_in_scratch(self, command):
        return subprocess.run(command, cwd=self.scratch.name, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)

    def test_output_equals_the_command_line(self):
        links = self.make_links()
        # A relative path too: the workers take it from the scan's folder.
        paths = [DATA_DIR, links, "empty", "missing.avi", "links/movie-0007.avi"]
        scan = self.run_in_scratch([sys.executable, SCAN, "--local", "2", "--batch", "64", "--program", PROGRAM]
                                   + paths)
        command_line = self.run_in_scratch([PROGRAM, "--json", "-r"] + paths)
        self.assertEqual(command_line.stdout.count(b"\n"), 2000 + 20 + 2)
        self.assertTrue(scan.stdout == command_line.stdout, scan.stderr.decode(errors="replace"))
        self.assertEqual(scan.returncode, command_line.returncode)
        self.assertEqual(scan.returncode, 2)
        errors = scan.stderr.decode(errors="replace")
        self.assertIn("movie-analysis: missing.avi: No such file or directory", errors)
        self.assertIn("dask_scan: empty: no AVI movie in the folder or its folders", errors)


if __name__ == "__main__":
    try:
        import dask.distributed  # noqa: F401
    except ImportError as error:
        print("skipped: Dask is not installed (Debian python3-dask, python3-distributed):", error)
        sys.exit(SKIPPED)
    unittest.main()
