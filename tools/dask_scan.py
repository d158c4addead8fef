#!/usr/bin/python3
"""Analyse a collection of AVI movies on a Dask cluster.

    dask_scan.py [--scheduler tcp://HOST:8786 | --local N] [--batch K] [--check]
                 [--program PATH] PATH... > facts.jsonl

Lists the movies as `movie-analysis -r` does (a folder stands for the AVI
movies in it and in its folders, by their first bytes, names in byte order, a
link to a folder followed once), sends them in batches of K to the cluster's
workers, each batch one `movie-analysis --json` call on the worker (the tool
installed there, the movies on storage every worker sees at the same path),
and writes the JSON lines on standard output in the order listed. A movie
that is no movie or damaged has the line the command line gives it; the
workers' messages come on standard error, and a progress bar too when it is
a terminal. The exit status is the command line's: the highest one met.

Without --scheduler, a LocalCluster of N worker processes (--local, default
one per core) is made on this machine.
"""

import argparse
import os
import stat
import subprocess
import sys

PROGRAM = "dask_scan"
EXIT_FAILURE = 1
EXIT_NO_MOVIE = 2


def visible(path):
    """A path for a message: control characters shown as ^X, as the tool does."""
    text = os.fsdecode(path)
    return "".join("^" + chr(ord(c) ^ 0x40) if ord(c) < 0x20 or ord(c) == 0x7F else c for c in text)


def complain(subject, message):
    prefix = PROGRAM + ": " + (visible(subject) + ": " if subject else "")
    print(prefix + message, file=sys.stderr, flush=True)


def looks_like_avi(path):
    """Whether the file begins as an AVI movie does: "RIFF", a length, "AVI "."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC | os.O_NONBLOCK)
    except OSError:
        return False
    try:
        head = os.read(fd, 12)
    except OSError:
        return False
    finally:
        os.close(fd)
    return len(head) == 12 and head[:4] == b"RIFF" and head[8:12] == b"AVI "


def folder_status(path):
    try:
        status = os.stat(path)
    except OSError:
        return None
    return status


def open_folder(folder, status, visited, found):
    """The movies of one folder and its folders, in the tool's order; `found`
    counts them, and is None once an unreadable folder has been told."""
    key = (status.st_dev, status.st_ino)
    if key in visited:
        return []
    visited.add(key)
    try:
        names = sorted(entry.name for entry in os.scandir(folder))
    except OSError as error:
        complain(folder, "cannot open the folder: " + os.strerror(error.errno))
        found["told"] = True
        return []
    movies = []
    for name in names:
        path = os.path.join(folder, name)
        entry = folder_status(path)
        if entry is not None and stat.S_ISDIR(entry.st_mode):
            movies += open_folder(path, entry, visited, found)
        elif entry is not None and stat.S_ISREG(entry.st_mode) and looks_like_avi(path):
            movies.append(path)
    return movies


def list_movies(arguments):
    """The movies the arguments stand for, and the exit status of the looking."""
    movies = []
    status = 0
    for argument in arguments:
        entry = folder_status(argument)
        if entry is None or not stat.S_ISDIR(entry.st_mode):
            movies.append(argument)
            continue
        found = {"told": False}
        inside = open_folder(argument, entry, set(), found)
        if found["told"]:
            status = max(status, EXIT_NO_MOVIE)
        elif not inside:
            complain(argument, "no AVI movie in the folder or its folders")
            status = max(status, EXIT_NO_MOVIE)
        movies += inside
    return movies, status


def analyse_batch(program, options, cwd, paths):
    """Runs on a worker: one call of the tool over a batch of movies.
    Relative paths are taken from the folder the scan was started in."""
    command = [program, "--json", "-j", "1"] + options + ["--"] + paths
    try:
        done = subprocess.run(command, cwd=cwd if os.path.isdir(cwd) else None,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    except OSError as error:
        return b"", (PROGRAM + ": " + program + ": " + error.strerror + "\n").encode(), EXIT_FAILURE
    return done.stdout, done.stderr, done.returncode


class Progress:
    """A bar on standard error when it is a terminal; nothing otherwise."""

    def __init__(self, total):
        self.total = total
        self.shown = sys.stderr.isatty() and total > 0

    def show(self, done):
        if not self.shown:
            return
        width = 40
        filled = width * done // self.total
        sys.stderr.write("\r[%s%s] %d/%d batches" % ("#" * filled, " " * (width - filled), done, self.total))
        if done == self.total:
            sys.stderr.write("\n")
        sys.stderr.flush()


def make_client(arguments):
    from dask.distributed import Client, LocalCluster

    if arguments.scheduler:
        return Client(arguments.scheduler), None
    cluster = LocalCluster(n_workers=arguments.local or os.cpu_count() or 1, threads_per_worker=1,
                           processes=True, dashboard_address=None)
    return Client(cluster), cluster


def scan(arguments):
    paths = [os.fsencode(path) for path in arguments.paths]
    movies, status = list_movies(paths)
    batches = [movies[i:i + arguments.batch] for i in range(0, len(movies), arguments.batch)]
    if not batches:
        return status
    from dask.distributed import as_completed

    options = ["--check"] if arguments.check else []
    client, cluster = make_client(arguments)
    try:
        cwd = os.getcwd()
        program = arguments.program
        futures = [client.submit(analyse_batch, program, options, cwd, [os.fsdecode(p) for p in batch],
                                 pure=False, key="movie-analysis-batch-%d-%d" % (os.getpid(), i))
                   for i, batch in enumerate(batches)]
        order = {future.key: i for i, future in enumerate(futures)}
        waiting = {}
        next_out = 0
        progress = Progress(len(futures))
        progress.show(0)
        for done, future in enumerate(as_completed(futures), 1):
            index = order[future.key]
            try:
                waiting[index] = future.result()
            except Exception as error:  # a worker lost more often than the scheduler retries
                first = os.fsdecode(batches[index][0])
                waiting[index] = (b"", ("%s: %s: the batch from here was not analysed: %s\n"
                                        % (PROGRAM, visible(first), error)).encode(errors="replace"), EXIT_FAILURE)
            # The lines go out in the order listed, as soon as they may.
            while next_out in waiting:
                out, err, code = waiting.pop(next_out)
                sys.stdout.buffer.write(out)
                sys.stdout.buffer.flush()
                if err:
                    sys.stderr.buffer.write(err)
                    sys.stderr.buffer.flush()
                status = max(status, code)
                next_out += 1
            progress.show(done)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    return status


def main():
    parser = argparse.ArgumentParser(prog="dask_scan.py",
                                     description="Analyse AVI movies on a Dask cluster; JSON Lines on standard output.")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--scheduler", metavar="ADDRESS", help="the cluster's scheduler, such as tcp://HOST:8786")
    where.add_argument("--local", metavar="N", type=int,
                       help="make a LocalCluster of N worker processes here (default: one per core)")
    parser.add_argument("--batch", metavar="K", type=int, default=100,
                        help="movies in one call of the tool on a worker (default 100)")
    parser.add_argument("--check", action="store_true", help="pass --check to each call of the tool")
    parser.add_argument("--program", default="movie-analysis",
                        help="the tool on the workers (default: movie-analysis from their PATH)")
    parser.add_argument("paths", metavar="PATH", nargs="+", help="movies, or folders of them")
    arguments = parser.parse_args()
    if arguments.batch < 1 or (arguments.local is not None and arguments.local < 1):
        parser.error("--batch and --local take a number from 1")
    try:
        return scan(arguments)
    except BrokenPipeError:
        return EXIT_FAILURE
    except ImportError as error:
        complain("", "needs Dask (Debian python3-dask and python3-distributed): " + str(error))
        return EXIT_FAILURE
    except OSError as error:  # no scheduler at the address, among others
        complain(arguments.scheduler or "", "cannot reach the cluster: " + str(error))
        return EXIT_FAILURE


if __name__ == "__main__":
    sys.exit(main())
