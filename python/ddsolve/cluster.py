"""Runs of ddsolve's commands across machines, on Dask.

    python3 -m ddsolve.cluster table [--scheduler ADDRESS | --local N]
        [--chunk N] [--threads N] [--resume OUT] FILE...

prints what `ddsolve table FILE...` prints (the same lines in the same
order; only the times differ), with the boards sent to the workers in
chunks. A worker that dies loses nothing: Dask runs its chunks again
elsewhere. With --resume OUT the lines go to OUT, and the boards whose
lines OUT already holds (from a run that stopped) are not solved again.
"""

import argparse
import collections
import json
import os
import sys

from . import _ddsolve, _tasks

# Chunks in flight for every worker thread: enough that no worker waits for
# the next while the client takes in a result.
IN_FLIGHT_PER_THREAD = 3


def read_boards(files):
    """The output lines known before solving and the boards to solve, as
    ddsolve table reads them: a file that cannot be read gives its error
    line at once; every board gives, in file order, either an error line
    or a job (number, deal, dealer, vul)."""
    first_lines, items = [], []
    for name in files:
        try:
            if name == "-":
                text = sys.stdin.buffer.read()
            else:
                with open(name, "rb") as f:
                    text = f.read()
        except OSError as e:
            why = "cannot read the file: " + os.strerror(e.errno or 0)
            first_lines.append(_ddsolve._board_error_line(os.fsencode(name), 0, b"", why.encode()))
            continue
        for board in _ddsolve._read_pbn(text):
            if board["error"]:
                items.append(_ddsolve._board_error_line(
                    os.fsencode(name), board["game"], board["board"], board["error"]))
            else:
                items.append((board["board"], board["deal"], board["dealer"], board["vul"]))
    return first_lines, items


def same_board(line, item):
    """Whether a line of an earlier run's output answers this item."""
    if isinstance(item, str):
        return line == item
    try:
        answer = json.loads(line)
    except ValueError:
        return False
    return answer.get("deal") == item[1] and answer.get("board") == item[0].decode("latin-1")


def kept_lines(path):
    """The complete lines of an earlier run's output (a cut-off last line is dropped)."""
    try:
        with open(path, "r", encoding="ascii") as f:
            text = f.read()
    except FileNotFoundError:
        return []
    lines = text.split("\n")
    return lines[:-1]  # after the last line end: nothing, or a line cut short


def connect(args):
    from distributed import Client, LocalCluster

    if args.scheduler:
        return Client(args.scheduler), None
    cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True,
                           dashboard_address=None)
    return Client(cluster), cluster


def solve_in_order(client, items, chunk, threads, write):
    """Sends the boards in chunks and writes every line in order, each as
    soon as it and all before it are there."""
    from distributed import wait  # noqa: F401  (Dask must be importable here)

    total_threads = sum(client.nthreads().values()) or 1
    limit = max(2, IN_FLIGHT_PER_THREAD * total_threads)
    # Runs of error lines and of boards, the boards cut into chunks.
    pieces, boards = [], []
    for item in items:
        if isinstance(item, str):
            if boards:
                pieces.append(boards)
                boards = []
            pieces.append(item)
        else:
            boards.append(item)
            if len(boards) == chunk:
                pieces.append(boards)
                boards = []
    if boards:
        pieces.append(boards)

    pending = collections.deque()
    next_piece = 0
    while next_piece < len(pieces) or pending:
        while next_piece < len(pieces) and len(pending) < limit:
            piece = pieces[next_piece]
            next_piece += 1
            if isinstance(piece, str):
                pending.append(piece)
            else:
                pending.append(client.submit(_tasks.table_lines, piece, threads, pure=False))
        head = pending.popleft()
        if isinstance(head, str):
            write([head])
        else:
            write(head.result())


def table_command(args):
    first_lines, items = read_boards(args.files)
    skip = 0
    if args.resume:
        lines = kept_lines(args.resume)
        everything = first_lines + items
        if len(lines) > len(everything):
            sys.exit("ddsolve.cluster: %s has more lines than the run makes" % args.resume)
        for number, line in enumerate(lines):
            if not same_board(line, everything[number]):
                sys.exit("ddsolve.cluster: line %d of %s is not this run's" % (number + 1, args.resume))
        skip = len(lines)
        out = open(args.resume, "r+", encoding="ascii")
        out.seek(sum(len(line) + 1 for line in lines))
        out.truncate()
    else:
        out = sys.stdout

    def write(lines):
        for line in lines:
            out.write(line + "\n")
        out.flush()

    failed = any(isinstance(item, str) for item in items) or bool(first_lines)
    write(first_lines[skip:])
    items = items[max(0, skip - len(first_lines)):]
    if any(not isinstance(item, str) for item in items):
        client, cluster = connect(args)
        try:
            solve_in_order(client, items, args.chunk, args.threads, write)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    else:
        write(items)
    if out is not sys.stdout:
        out.close()
    return 1 if failed else 0


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m ddsolve.cluster",
                                     description="ddsolve's commands on a Dask cluster")
    commands = parser.add_subparsers(dest="command", required=True)
    table = commands.add_parser("table", help="tables and par of PBN files, as ddsolve table")
    where = table.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the Dask scheduler, e.g. tcp://10.0.0.1:8786")
    where.add_argument("--local", metavar="N", type=int,
                       help="a cluster of N worker processes on this machine")
    table.add_argument("--chunk", metavar="N", type=int, default=16,
                       help="boards a task (default 16)")
    table.add_argument("--threads", metavar="N", type=int, default=1,
                       help="threads a task solves on (default 1; give workers one thread each)")
    table.add_argument("--resume", metavar="OUT",
                       help="write to OUT, keeping the lines it holds and solving the rest")
    table.add_argument("files", metavar="FILE", nargs="*", default=["-"])
    args = parser.parse_args(argv)
    if args.chunk < 1 or args.threads < 1 or (args.local is not None and args.local < 1):
        parser.error("--chunk, --threads and --local take a number from 1")
    return table_command(args)


if __name__ == "__main__":
    sys.exit(main())
