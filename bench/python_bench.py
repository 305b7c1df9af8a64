"""The Python module's and the Dask runner's speed against ddsolve table.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--build build] [--boards 1000]

1. Call overhead: ddsolve.table on one thread, board after board, against
   `ddsolve table --threads 1` on the same boards (processor time a board;
   the best of three rounds each, taken in turns).
2. Threads: 16 tables in 16 Python threads against the same 16 one after
   another (16 deals, and one deal 16 times).
3. Dask: `python3 -m ddsolve.cluster table --local 4` on --boards boards
   against `ddsolve table --threads 4` on the same file (pinned to the same
   four cores with --cores, e.g. --cores 0-3).
"""

import argparse
import os
import random
import re
import resource
import subprocess
import sys
import tempfile
import threading
import time

import ddsolve

RANKS = "AKQJT98765432"


def random_deals(count, seed):
    rng = random.Random(seed)
    deals = []
    for _ in range(count):
        cards = list(range(52))
        rng.shuffle(cards)
        hands = [sorted(cards[13 * h:13 * h + 13]) for h in range(4)]
        deals.append("N:" + " ".join(
            ".".join("".join(RANKS[c % 13] for c in hand if c // 13 == s) for s in range(4))
            for hand in hands))
    return deals


def pbn_file(deals, directory, name):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        for i, deal in enumerate(deals):
            f.write('[Board "%d"]\n[Dealer "N"]\n[Vulnerable "None"]\n[Deal "%s"]\n\n' % (i + 1, deal))
    return path


def timed(function):
    start = time.perf_counter()
    result = function()
    return time.perf_counter() - start, result


def cpu_timed(function):
    """The processor time (user and system) the call took, in this process or its children."""
    def cpu():
        own = resource.getrusage(resource.RUSAGE_SELF)
        children = resource.getrusage(resource.RUSAGE_CHILDREN)
        return own.ru_utime + own.ru_stime + children.ru_utime + children.ru_stime
    start = cpu()
    function()
    return cpu() - start


def run(command, pin):
    prefix = ["taskset", "-c", pin] if pin else []
    seconds, out = timed(lambda: subprocess.run(prefix + command, stdout=subprocess.PIPE,
                                                 check=True).stdout.decode())
    return seconds, out


def without_times(text):
    return re.sub(r',"ms":[0-9.]+', "", text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--boards", type=int, default=1000, help="boards of the Dask run")
    parser.add_argument("--overhead-boards", type=int, default=40)
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the call overhead")
    parser.add_argument("--parts", default="123", help="which of the three to run, e.g. 13")
    parser.add_argument("--cores", help="taskset core list for the Dask comparison, e.g. 0-3")
    args = parser.parse_args()
    ddsolve_program = os.path.join(args.build, "ddsolve")
    cores = os.cpu_count()
    work = tempfile.TemporaryDirectory()

    deals = random_deals(args.overhead_boards, 1)
    print("load average %.1f on %d cores" % (os.getloadavg()[0], cores))
    if "1" in args.parts:
        call_overhead(args, ddsolve_program, deals, work.name)
    if "2" in args.parts:
        python_threads(cores, deals)
    if "3" in args.parts:
        dask_run(args, ddsolve_program, work.name)


def call_overhead(args, ddsolve_program, deals, directory):
    # 1. Call overhead on one thread.
    path = pbn_file(deals, directory, "overhead.pbn")
    # Processor time, which a busy machine disturbs less than the clock.
    solver = ddsolve.Solver()
    ways = [("ddsolve table --threads 1",
             lambda: run([ddsolve_program, "table", "--threads", "1", path], None)),
            ("ddsolve.table", lambda: [ddsolve.table(d) for d in deals]),
            ("a kept Solver's table", lambda: [solver.table(d) for d in deals]),
            ("ddsolve.tables(threads=1)", lambda: ddsolve.tables(deals, threads=1))]
    rounds = {name: [] for name, _ in ways}
    for _ in range(args.rounds):
        for name, way in ways:
            rounds[name].append(cpu_timed(way))
    base = min(rounds[ways[0][0]])
    print("call overhead, %d boards, processor time a board, best of %d: " % (len(deals), args.rounds)
          + ", ".join("%s %.1f ms (%.3f x)" % (name, 1000 * min(times) / len(deals), min(times) / base)
                      for name, times in rounds.items())
          + "; target within 5%")


def python_threads(cores, deals):
    # 2. 16 Python threads against one after another: 16 different deals
    # (the slowest table bounds the threads' time), and one deal 16 times
    # (the scaling alone).
    usable = min(16, cores)
    for name, sixteen in (("16 deals", random_deals(16, 2)), ("one deal 16 times", deals[:1] * 16)):
        singles = [timed(lambda: ddsolve.table(d)) for d in sixteen]
        serial = sum(seconds for seconds, _ in singles)
        expected = [table for _, table in singles]
        results = [None] * 16

        def solve(i):
            results[i] = ddsolve.table(sixteen[i])

        threads = [threading.Thread(target=solve, args=(i,)) for i in range(16)]
        start = time.perf_counter()
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        parallel = time.perf_counter() - start
        assert results == expected
        # No thread count does better than the slowest table allows.
        bound = serial / max(seconds for seconds, _ in singles)
        print("16 tables, %s: one after another %.2f s, in 16 Python threads %.2f s: %.1f x on "
              "%d cores (target at least %.1f x; the slowest table allows %.1f x)"
              % (name, serial, parallel, serial / parallel, usable, 0.8 * usable, min(bound, usable)))


def dask_run(args, ddsolve_program, directory):
    # 3. A 4-worker local Dask run against ddsolve table on four threads.
    path = pbn_file(random_deals(args.boards, 3), directory, "dask.pbn")
    direct, direct_out = run([ddsolve_program, "table", "--threads", "4", path], args.cores)
    env_python = [sys.executable, "-m", "ddsolve.cluster", "table", "--local", "4", path]
    dask, dask_out = run(env_python, args.cores)
    assert without_times(dask_out) == without_times(direct_out), "the outputs differ"
    print("load average %.1f" % os.getloadavg()[0])
    print("%d boards: ddsolve table --threads 4 %.1f s, cluster --local 4 %.1f s (start-up "
          "included): %.2f x ddsolve's speed (target at least 0.8)%s"
          % (args.boards, direct, dask, direct / dask, " on cores " + args.cores if args.cores else ""))


if __name__ == "__main__":
    main()
