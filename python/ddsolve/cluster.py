"""Runs of ddsolve's commands across machines, on Dask.

    python3 -m ddsolve.cluster table [--scheduler ADDRESS | --local N]
        [--chunk N] [--threads N] [--resume OUT] FILE...

    python3 -m ddsolve.cluster deal [--scheduler ADDRESS | --local N]
        [--count N] [--seed S] [--pbn] [--chunk N] [--resume OUT] [CONSTRAINT ...]

print what `ddsolve table FILE...` and `ddsolve deal ...` print (the same
lines in the same order; only the times differ), the boards or deal
numbers sent to the workers in chunks and the answers merged back in
order. A worker that dies loses nothing: Dask runs its chunks again
elsewhere. With --resume OUT the lines go to OUT, and what OUT already
holds (from a run that stopped) is kept and not made again.
"""

import argparse
import collections
import json
import logging
import os
import sys

from . import _ddsolve, _tasks

# Chunks in flight for every worker thread: enough that no worker waits for
# the next while the client takes in a result.
IN_FLIGHT_PER_THREAD = 3


def read_boards(files):
    """The output lines known before solving and the boards to solve, as
    ddsolve table reads them: in file order, a file that cannot be read or
    holds no game gives its error line, and every board either an error
    line or a job (number, deal, dealer, vul)."""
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
            items.append(_ddsolve._board_error_line(os.fsencode(name), 0, b"", why.encode()))
            continue
        boards = _ddsolve._read_pbn(text)
        if not boards:
            items.append(_ddsolve._board_error_line(
                os.fsencode(name), 0, b"", b"no PBN game in the file"))
        for board in boards:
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
    # Only warnings (a worker lost) among the output's lines on a terminal.
    logging.getLogger("distributed").setLevel(logging.WARNING)
    cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=logging.WARNING)
    return Client(cluster), cluster


def run_in_order(client, pieces, write):
    """pieces: lists of finished lines, or (function, arguments) tasks whose
    result is a list of lines. Tasks go to the workers, a bounded number at
    a time; every piece's lines are written in order, each as soon as it and
    all before it are there."""
    total_threads = sum(client.nthreads().values()) or 1
    limit = max(2, IN_FLIGHT_PER_THREAD * total_threads)
    pieces = iter(pieces)
    pending = collections.deque()
    more = True
    while more or pending:
        while more and len(pending) < limit:
            piece = next(pieces, None)
            if piece is None:
                more = False
            elif isinstance(piece, list):
                pending.append(piece)
            else:
                function, arguments = piece
                pending.append(client.submit(function, *arguments, pure=False))
        if pending:
            head = pending.popleft()
            write(head if isinstance(head, list) else head.result())


def table_pieces(items, chunk, threads):
    """Runs of error lines, and the boards between them in chunks."""
    boards = []
    for item in items:
        if isinstance(item, str):
            if boards:
                yield (_tasks.table_lines, (boards, threads))
                boards = []
            yield [item]
        else:
            boards.append(item)
            if len(boards) == chunk:
                yield (_tasks.table_lines, (boards, threads))
                boards = []
    if boards:
        yield (_tasks.table_lines, (boards, threads))


def run_pieces(args, make_pieces, write):
    """make_pieces(threads): the pieces, for a cluster of that many worker threads."""
    client, cluster = connect(args)
    try:
        run_in_order(client, make_pieces(sum(client.nthreads().values()) or 1), write)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()


def resumed_output(path, lines):
    """OUT opened to go on after its first lines."""
    out = open(path, "r+" if os.path.exists(path) else "w", encoding="ascii")
    out.seek(sum(len(line) + 1 for line in lines))
    out.truncate()
    return out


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
        out = resumed_output(args.resume, lines)
    else:
        out = sys.stdout

    def write(lines):
        for line in lines:
            out.write(line + "\n")
        out.flush()

    failed = any(isinstance(item, str) for item in items) or bool(first_lines)
    write(first_lines[skip:])
    items = items[max(0, skip - len(first_lines)):]
    boards = sum(not isinstance(item, str) for item in items)
    if boards:
        def pieces(threads):
            # Without --chunk: 16 boards, fewer for a small run, so that
            # every worker thread gets several chunks and none waits long
            # at the end.
            chunk = args.chunk or max(1, min(16, boards // (8 * threads)))
            return table_pieces(items, chunk, args.threads)

        run_pieces(args, pieces, write)
    else:
        write(items)
    if out is not sys.stdout:
        out.close()
    return 1 if failed else 0


def deal_command(args):
    """ddsolve deal's output, made in chunks of deal numbers."""
    def made(first, count, pbn):
        try:
            return _ddsolve._deal_texts(args.constraints, args.seed, first, count, pbn)
        except ValueError as e:
            print("ddsolve.cluster deal: %s" % e, file=sys.stderr)
            sys.exit(2)

    made(0, 0, False)  # the constraints refused here, before any work
    start = 0
    if args.resume:
        if args.pbn:
            sys.exit("ddsolve.cluster deal: --resume takes deal lines, not --pbn")
        lines = kept_lines(args.resume)
        if len(lines) > args.count or (lines and made(len(lines) - 1, 1, False) != lines[-1:]):
            sys.exit("ddsolve.cluster deal: %s is not this run's" % args.resume)
        start = len(lines)
        out = resumed_output(args.resume, lines)
    else:
        out = sys.stdout

    def write(texts):
        nonlocal written
        for text in texts:
            # PBN boards with a blank line between them; deal strings a line each.
            out.write(("\n" if written else "") + text if args.pbn else text + "\n")
            written += 1
        out.flush()

    written = 0
    chunk = args.chunk or 10000

    def pieces(threads):
        return ((_tasks.deal_texts, (args.constraints, args.seed, first,
                                     min(chunk, args.count - first), args.pbn))
                for first in range(start, args.count, chunk))

    try:
        if start < args.count:
            run_pieces(args, pieces, write)
    except ValueError as e:  # the dealer gave up on a deal
        print("ddsolve.cluster deal: %s" % e, file=sys.stderr)
        return 1
    finally:
        if out is not sys.stdout:
            out.close()
    return 0


def add_cluster_options(parser, chunk):
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the Dask scheduler, e.g. tcp://10.0.0.1:8786")
    where.add_argument("--local", metavar="N", type=int,
                       help="a cluster of N worker processes on this machine")
    parser.add_argument("--chunk", metavar="N", type=int,
                        help="boards or deals a task (default %s)" % chunk)
    parser.add_argument("--resume", metavar="OUT",
                        help="write to OUT, keeping the lines it holds and making the rest")


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python3 -m ddsolve.cluster",
                                     description="ddsolve's commands on a Dask cluster")
    commands = parser.add_subparsers(dest="command", required=True)
    table = commands.add_parser("table", help="tables and par of PBN files, as ddsolve table")
    add_cluster_options(table, "16, fewer for a small run")
    table.add_argument("--threads", metavar="N", type=int, default=1,
                       help="threads a task solves on (default 1; give workers one thread each)")
    table.add_argument("files", metavar="FILE", nargs="*", default=["-"])
    deal = commands.add_parser("deal", help="deals meeting constraints, as ddsolve deal")
    add_cluster_options(deal, "10000")
    deal.add_argument("--count", metavar="N", type=int, default=10)
    deal.add_argument("--seed", metavar="S", type=int, default=1)
    deal.add_argument("--pbn", action="store_true", help="a PBN file instead of deal lines")
    deal.add_argument("constraints", metavar="CONSTRAINT", nargs="*")
    args = parser.parse_args(argv)
    if (args.chunk is not None and args.chunk < 1) or getattr(args, "threads", 1) < 1 or (args.local is not None and args.local < 1):
        parser.error("--chunk, --threads and --local take a number from 1")
    if args.command == "deal":
        if args.count < 0 or args.seed < 0:
            parser.error("--count and --seed take a number from 0")
        return deal_command(args)
    return table_command(args)


if __name__ == "__main__":
    sys.exit(main())
