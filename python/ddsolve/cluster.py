"""Runs of ddsolve's commands across machines, on Dask.

    python3 -m ddsolve.cluster table [--scheduler ADDRESS | --local N]
        [--chunk N] [--threads N] [--pbn | --resume OUT] FILE...

    python3 -m ddsolve.cluster play [--scheduler ADDRESS | --local N]
        [--chunk N] [--threads N] FILE...

    python3 -m ddsolve.cluster deal [--scheduler ADDRESS | --local N]
        [--count N] [--seed S] [--pbn] [--chunk N] [--resume OUT] [CONSTRAINT ...]
    python3 -m ddsolve.cluster lead --contract C [--vul V] ... CONSTRAINT ...
    python3 -m ddsolve.cluster simulate [--contract C ...] [--vul V] [--deals] ... CONSTRAINT ...

print what `ddsolve table|play FILE...`, `ddsolve deal|lead|simulate ...` print
(the same lines in the same order; only the times differ), the boards or
deal numbers sent to the workers in chunks and the answers merged back in
order. A worker that dies loses nothing: Dask runs its chunks again
elsewhere. With --resume OUT, table and deal write to OUT and keep what it
already holds (from a run that stopped); lead and simulate keep their
finished chunks in OUT and take them up again, printing their report at the end.
"""

import argparse
import base64
import collections
import json
import logging
import os
import sys
import time

from . import _ddsolve, _tasks

# Chunks out ahead of the writing for every worker thread: enough that no
# worker waits for work while an earlier chunk is still being solved.
AHEAD_PER_THREAD = 8


def read_games(files):
    """The games of the files as ddsolve table reads them, in file order:
    (file number, name, entry) with _read_pbn's entry for each game, or
    with the error of a file that cannot be read or holds no game instead."""
    games = []
    for number, name in enumerate(files):
        try:
            if name == "-":
                text = sys.stdin.buffer.read()
            else:
                with open(name, "rb") as f:
                    text = f.read()
        except OSError as e:
            games.append((number, name, "cannot read the file: " + os.strerror(e.errno or 0)))
            continue
        boards = _ddsolve._read_pbn(text)
        if not boards:
            games.append((number, name, "no PBN game in the file"))
        games.extend((number, name, board) for board in boards)
    return games


def board_item(game):
    """A game's error line, or its job (number, deal, dealer, vul)."""
    _, name, board = game
    if isinstance(board, str):
        return _ddsolve._board_error_line(os.fsencode(name), 0, b"", board.encode())
    if board["error"]:
        return _ddsolve._board_error_line(
            os.fsencode(name), board["game"], board["board"], board["error"])
    return (board["board"], board["deal"], board["dealer"], board["vul"])


def read_boards(files):
    """The boards as ddsolve table reads them, in file order: a file that
    cannot be read or holds no game gives its error line in its place, every
    board either an error line or a job (number, deal, dealer, vul)."""
    return [board_item(game) for game in read_games(files)]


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
        try:
            return Client(args.scheduler), None
        except (OSError, ValueError) as e:  # nothing there, or no address
            print("ddsolve.cluster %s: cannot reach the scheduler: %s" % (args.command, e),
                  file=sys.stderr)
            sys.exit(2)
    # Only warnings (a worker lost) among the output's lines on a terminal.
    logging.getLogger("distributed").setLevel(logging.WARNING)
    cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=logging.WARNING)
    return Client(cluster), cluster


def run_in_order(client, pieces, write):
    """pieces: lists of finished lines, or (function, arguments[, extra])
    tasks, whose result goes to write (with the extra arguments). Tasks go
    to the workers a bounded number ahead of the writing, a new one as soon
    as any finishes; every piece is written in order, as soon as it and all
    before it are there."""
    from distributed import wait

    total_threads = sum(client.nthreads().values()) or 1
    limit = max(2, AHEAD_PER_THREAD * total_threads)
    pieces = iter(pieces)
    entries = collections.deque()  # in order: [lines] or (future, extra), not yet written
    running = set()
    more = True
    while more or entries:
        while more and len(entries) < limit:
            piece = next(pieces, None)
            if piece is None:
                more = False
            elif isinstance(piece, list):
                entries.append(piece)
            else:
                function, arguments, *extra = piece
                future = client.submit(function, *arguments, pure=False)
                running.add(future)
                entries.append((future, extra[0] if extra else ()))
        # Everything at the front that is there goes out.
        while entries and (isinstance(entries[0], list) or entries[0][0].done()):
            head = entries.popleft()
            if isinstance(head, list):
                write(head)
            else:
                future, extra = head
                running.discard(future)
                write(future.result(), *extra)
        if entries and not isinstance(entries[0], list):
            # Until the first unfinished chunk or any other is done: then
            # more go out.
            running -= wait(list(running), return_when="FIRST_COMPLETED").done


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


def table_pbn_command(args):
    """ddsolve table --pbn: every game written back with its double-dummy
    tags, in file order; a game that cannot be solved as it was read, and
    its error (or a file's) on standard error."""
    if args.resume:
        sys.exit("ddsolve.cluster table: --resume takes JSON lines, not --pbn")
    games = read_games(args.files)
    out = sys.stdout.buffer
    previous = None  # (file number, text, game) of the game written last
    failed = False

    def write(results, chunk=None):
        nonlocal previous, failed
        lines = iter(results if chunk is not None else [])
        for number, name, board in chunk if chunk is not None else results:
            if isinstance(board, str):
                print("ddsolve.cluster table: %s: %s" % (name, board), file=sys.stderr)
                failed = True
                continue
            if board["error"]:
                print('ddsolve.cluster table: %s: game %d (board "%s"): %s'
                      % (name, board["game"], board["board"].decode("latin-1"),
                         board["error"].decode("latin-1")), file=sys.stderr)
                failed = True
                text = _ddsolve._pbn_text(board["record"], None)
            else:
                text = _ddsolve._pbn_text(board["record"], json.loads(next(lines))["tricks"])
            if previous is not None and previous[0] != number:
                text = _ddsolve._pbn_separator(previous[1], previous[2]) + text
            out.write(text)
            previous = (number, text, board["record"])
        out.flush()

    def pieces(threads):
        boards = sum(not isinstance(g[2], str) and not g[2]["error"] for g in games)
        chunk = args.chunk or max(1, min(16, boards // (32 * threads)))
        jobs, held = [], []
        for game in games:
            item = board_item(game)
            if isinstance(item, str):
                if jobs:
                    yield (_tasks.table_lines, (jobs, args.threads), (held,))
                    jobs, held = [], []
                yield [game]
            else:
                jobs.append(item)
                held.append(game)
                if len(jobs) == chunk:
                    yield (_tasks.table_lines, (jobs, args.threads), (held,))
                    jobs, held = [], []
        if jobs:
            yield (_tasks.table_lines, (jobs, args.threads), (held,))

    if any(not isinstance(g[2], str) and not g[2]["error"] for g in games):
        run_pieces(args, pieces, write)
    else:
        write(games)
    return 1 if failed else 0


def play_command(args):
    """ddsolve play: every played game's line in file order (games without
    a Play section passed over), the games analysed in chunks."""
    items = []
    for number, name, board in read_games(args.files):
        if isinstance(board, str) or board["error"]:
            items.append(board_item((number, name, board)))
        elif board["play"] is not None:
            items.append((os.fsencode(name), board["game"], board["board"], board["deal"],
                          board["play"]))
    failed = False

    def write(lines):
        nonlocal failed
        for line in lines:
            failed = failed or "error" in json.loads(line)
            sys.stdout.write(line + "\n")
        sys.stdout.flush()

    def pieces(threads):
        games = sum(not isinstance(item, str) for item in items)
        chunk = args.chunk or max(1, min(16, games // (32 * threads)))
        jobs = []
        for item in items:
            if isinstance(item, str):
                if jobs:
                    yield (_tasks.play_lines, (jobs, args.threads))
                    jobs = []
                yield [item]
            else:
                jobs.append(item)
                if len(jobs) == chunk:
                    yield (_tasks.play_lines, (jobs, args.threads))
                    jobs = []
        if jobs:
            yield (_tasks.play_lines, (jobs, args.threads))

    if any(not isinstance(item, str) for item in items):
        run_pieces(args, pieces, write)
    else:
        write(items)
    return 1 if failed else 0


def table_command(args):
    if args.pbn:
        return table_pbn_command(args)
    items = read_boards(args.files)
    failed = any(isinstance(item, str) for item in items)
    if args.resume:
        lines = kept_lines(args.resume)
        if len(lines) > len(items):
            sys.exit("ddsolve.cluster: %s has more lines than the run makes" % args.resume)
        for number, line in enumerate(lines):
            if not same_board(line, items[number]):
                sys.exit("ddsolve.cluster: line %d of %s is not this run's" % (number + 1, args.resume))
        out = resumed_output(args.resume, lines)
        items = items[len(lines):]
    else:
        out = sys.stdout

    def write(lines):
        for line in lines:
            out.write(line + "\n")
        out.flush()

    boards = sum(not isinstance(item, str) for item in items)
    if boards:
        def pieces(threads):
            # Without --chunk: 16 boards, fewer for a smaller run, so that
            # every worker thread gets many chunks and none waits long at
            # the end.
            chunk = args.chunk or max(1, min(16, boards // (32 * threads)))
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


def simulation_command(args):
    """ddsolve lead's or simulate's report from chunks of deal numbers; the
    chunks' results fed into one summary in deal order."""
    name = "ddsolve.cluster " + args.command
    lead = args.command == "lead"
    try:
        if lead:
            summary = _ddsolve._LeadRun(args.contract[0], args.constraints, args.vul or "")
        else:
            summary = _ddsolve._TableRun(args.contract, args.constraints, args.vul or "None")
    except ValueError as e:
        print("%s: %s" % (name, e), file=sys.stderr)
        return 2
    start_time = time.monotonic()
    # --resume: a header naming the run, then one line a finished chunk.
    header = json.dumps({"command": args.command, "contract": args.contract, "vul": args.vul,
                         "count": args.count, "seed": args.seed, "deals": args.deals,
                         "constraints": args.constraints})
    start, checkpoint = 0, None
    if args.resume:
        lines = kept_lines(args.resume)
        if lines and lines[0] != header:
            sys.exit("%s: %s is not this run's" % (name, args.resume))
        for line in lines[1:]:
            chunk = json.loads(line)
            if chunk["first"] != start:
                sys.exit("%s: %s is not this run's" % (name, args.resume))
            summary.add(base64.b64decode(chunk["values"]))
            write_lines(chunk["lines"])
            start += chunk["count"]
        checkpoint = resumed_output(args.resume, lines)
        if not lines:
            checkpoint.write(header + "\n")

    def write(result, first, count):
        values, lines = result
        summary.add(values)
        write_lines(lines)
        if checkpoint:
            checkpoint.write(json.dumps({"first": first, "count": count, "lines": lines,
                                         "values": base64.b64encode(values).decode()}) + "\n")
            checkpoint.flush()

    def pieces(threads):
        chunk = args.chunk or max(1, min(64 if lead else 16, args.count // (32 * threads)))
        for first in range(start, args.count, chunk):
            count = min(chunk, args.count - first)
            if lead:
                task = (_tasks.lead_values, (args.contract[0], args.constraints, args.seed, first,
                                             count))
            else:
                task = (_tasks.deal_tables, (args.constraints, args.seed, first, count, args.deals))
            yield task + ((first, count),)

    try:
        if start < args.count:
            run_pieces(args, pieces, write)
    except ValueError as e:  # the dealer gave up on a deal
        print("%s: %s" % (name, e), file=sys.stderr)
        return 1
    finally:
        if checkpoint:
            checkpoint.close()
    seconds = time.monotonic() - start_time
    if lead:
        report = summary.report(args.seed, seconds)
    else:
        report = summary.summary(args.seed)
    write_lines([report])
    if sys.stdout.isatty():
        write_lines(terminal_table(args, report))
    return 0


def write_lines(lines):
    for line in lines:
        sys.stdout.write(line + "\n")
    sys.stdout.flush()


def terminal_table(args, report):
    """The readable table ddsolve lead and simulate add on a terminal."""
    answers = [json.loads(line) for line in report.splitlines()]
    summary = answers[-1]
    if args.command == "lead":
        out = ["", "%s led by %s, %d deals: the defenders' tricks"
               % (summary["contract"], summary["leader"], summary["deals"]),
               "  card  tricks     se   sets" + ("   score" if args.vul else "")]
        for card in answers[:-1]:
            line = "  %-4s  %6.2f  %5.3f  %4.1f%%" % (card["card"], card["tricks"], card["se"],
                                                      100 * card["set"])
            out.append(line + ("  %6.1f" % card["score"] if args.vul else ""))
        return out
    out = ["", "%d deals: average tricks" % summary["deals"],
           "        S      H      D      C     NT"]
    for seat in "NESW":
        out.append("  " + seat + "".join(" %6.2f" % summary["tricks"][seat][strain]["average"]
                                         for strain in ("S", "H", "D", "C", "NT")))
    for odds in summary["contracts"]:
        out.append("  %-7s makes %5.1f%%, average score %7.1f"
                   % (odds["contract"], 100 * odds["make"], odds["score"]))
    return out


def add_cluster_options(parser, chunk, unit="boards or deals", resume=True):
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the Dask scheduler, e.g. tcp://10.0.0.1:8786")
    where.add_argument("--local", metavar="N", type=int,
                       help="a cluster of N worker processes on this machine")
    parser.add_argument("--chunk", metavar="N", type=int,
                        help="%s a task (default %s)" % (unit, chunk))
    if resume:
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
    table.add_argument("--pbn", action="store_true",
                       help="the files written back with their tables, as ddsolve table --pbn")
    table.add_argument("files", metavar="FILE", nargs="*", default=["-"])
    play = commands.add_parser("play", help="what each played card cost, as ddsolve play")
    add_cluster_options(play, "16, fewer for a small run", unit="games", resume=False)
    play.add_argument("--threads", metavar="N", type=int, default=1,
                      help="threads a task solves on (default 1; give workers one thread each)")
    play.add_argument("files", metavar="FILE", nargs="*", default=["-"])
    deal = commands.add_parser("deal", help="deals meeting constraints, as ddsolve deal")
    add_cluster_options(deal, "10000")
    deal.add_argument("--count", metavar="N", type=int, default=10)
    deal.add_argument("--seed", metavar="S", type=int, default=1)
    deal.add_argument("--pbn", action="store_true", help="a PBN file instead of deal lines")
    deal.add_argument("constraints", metavar="CONSTRAINT", nargs="*")
    for command, count, help_text in (("lead", 1000, "opening leads, as ddsolve lead"),
                                      ("simulate", 100, "contract odds, as ddsolve simulate")):
        simulation = commands.add_parser(command, help=help_text)
        add_cluster_options(simulation, "64 deals" if command == "lead" else "16 deals")
        simulation.add_argument("--count", metavar="N", type=int, default=count)
        simulation.add_argument("--seed", metavar="S", type=int, default=1)
        simulation.add_argument("--contract", metavar="C", action="append", default=[],
                                required=command == "lead")
        simulation.add_argument("--vul", metavar="V")
        if command == "simulate":
            simulation.add_argument("--deals", action="store_true",
                                    help="a line for every deal before the summary")
        simulation.add_argument("constraints", metavar="CONSTRAINT", nargs="*")
    args = parser.parse_args(argv)
    if (args.chunk is not None and args.chunk < 1) or getattr(args, "threads", 1) < 1 or (args.local is not None and args.local < 1):
        parser.error("--chunk, --threads and --local take a number from 1")
    if args.command in ("table", "play"):
        # The workers' own check, made here too, so that a thread count this
        # machine cannot hold ends in one line rather than a worker's traceback.
        error = _ddsolve._threads_option_error(args.threads)
        if error:
            parser.error(error)
    if args.command in ("deal", "lead", "simulate"):
        # ddsolve's bounds and messages.
        for option, count, seed in (("--count", args.count, 0), ("--seed", 0, args.seed)):
            try:
                _ddsolve._check_run(count, seed)
            except ValueError as e:
                parser.error("%s %d: %s" % (option, count if option == "--count" else seed, e))
    if args.command == "deal":
        return deal_command(args)
    if args.command in ("lead", "simulate"):
        args.deals = getattr(args, "deals", False)
        if args.command == "lead" and len(args.contract) != 1:
            parser.error("lead takes one --contract")
        return simulation_command(args)
    if args.command == "play":
        return play_command(args)
    return table_command(args)


if __name__ == "__main__":
    sys.exit(main())
