"""The Python module's and the Dask runner's speed against ddsolve table.

    PYTHONPATH=build/python /usr/bin/python3 bench/python_bench.py [--build build] [--boards 1000]

1. Call overhead: ddsolve.table on one thread, board after board, against
   `ddsolve table --threads 1` on the same boards (time a board; the best of
   three rounds each, taken in turns).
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
    parser.add_argument("--cores", help="taskset core list for the Dask comparison, e.g. 0-3")
    args = parser.parse_args()
    ddsolve_program = os.path.join(args.build, "ddsolve")
    cores = os.cpu_count()
    work = tempfile.TemporaryDirectory()

    # 1. Call overhead on one thread.
    deals = random_deals(args.overhead_boards, 1)
    path = pbn_file(deals, work.name, "overhead.pbn")
    print("load average %.1f on %d cores" % (os.getloadavg()[0], cores))
    command, module, solver_rounds, batch = [], [], [], []
    solver = ddsolve.Solver()
    for _ in range(3):
        command.append(run([ddsolve_program, "table", "--threads", "1", path], None)[0])
        module.append(timed(lambda: [ddsolve.table(d) for d in deals])[0])
        solver_rounds.append(timed(lambda: [solver.table(d) for d in deals])[0])
        batch.append(timed(lambda: ddsolve.tables(deals, threads=1))[0])
    per_board = lambda rounds: 1000 * min(rounds) / len(deals)
    print("call overhead, %d boards, best of 3: ddsolve table --threads 1 %.1f ms a board; "
          "ddsolve.table %.1f ms (%.3f x), a kept Solver's table %.1f ms (%.3f x), "
          "ddsolve.tables(threads=1) %.1f ms (%.3f x); target within 5%%"
          % (len(deals), per_board(command), per_board(module), min(module) / min(command),
             per_board(solver_rounds), min(solver_rounds) / min(command), per_board(batch),
             min(batch) / min(command)))

    # 2. 16 Python threads against one after another: 16 different deals
    # (the slowest table bounds the threads' time), and one deal 16 times
    # (the scaling alone).
    usable = min(16, cores)
    for name, sixteen in (("16 deals", random_deals(16, 2)), ("one deal 16 times", deals[:1] * 16)):
        serial, expected = timed(lambda: [ddsolve.table(d) for d in sixteen])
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
        print("16 tables, %s: one after another %.2f s, in 16 Python threads %.2f s: %.1f x on "
              "%d cores (target at least %.1f x)"
              % (name, serial, parallel, serial / parallel, usable, 0.8 * usable))

    # 3. A 4-worker local Dask run against ddsolve table on four threads.
    path = pbn_file(random_deals(args.boards, 3), work.name, "dask.pbn")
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
