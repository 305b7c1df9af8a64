"""The Python module against ddsolve's command line, on threads, and its refusals."""

import os
import random
import re
import subprocess
import sys
import threading
import unittest

import ddsolve
from deals import deal_text, ddsolve as run_ddsolve, pbn_file, play_rows, random_deal, random_play

STRAINS = ["S", "H", "D", "C", "NT"]
SEATS = "NESW"


class Tables(unittest.TestCase):
    def test_tables_and_par_as_ddsolve_table(self):
        rng = random.Random(33)
        deals = [deal_text(random_deal(rng), first=i % 4) for i in range(4)]
        boards = run_ddsolve(["table", "--threads", "2"], pbn_file(deals))
        self.assertEqual(len(boards), len(deals))
        batch = ddsolve.tables(deals, threads=3)
        for i, (deal, board) in enumerate(zip(deals, boards)):
            table = ddsolve.table(deal)
            self.assertEqual(table, board["tricks"], deal)
            self.assertEqual(batch[i], board["tricks"], deal)
            self.assertEqual(ddsolve.par(table, dealer=board["dealer"], vul=board["vul"]),
                             board["par"], deal)
        # par of a deal solves it; the board's dealer and vulnerability from the file.
        self.assertEqual(ddsolve.par(deals[1], dealer=boards[1]["dealer"], vul=boards[1]["vul"]),
                         boards[1]["par"])
        self.assertEqual(ddsolve.tables([]), [])
        # The vulnerability in every form a PBN file and --vul take.
        for form, plain in [("N-S", "NS"), ("e-w", "EW"), ("Both", "All"), ("Love", "None")]:
            self.assertEqual(ddsolve.par(table, dealer="E", vul=form),
                             ddsolve.par(table, dealer="E", vul=plain), form)

    def test_figures_after_played_cards_as_ddsolve_figures(self):
        rng = random.Random(7)
        cases = []  # (deal, strain, leader, played, request line)
        for count in [0, 1, 6, 13, 27, 42, 51]:
            hands = random_deal(rng)
            strain, leader = rng.randrange(5), rng.randrange(4)
            played, line = random_play(rng, hands, strain, leader, count)
            cases.append((deal_text(hands, first=rng.randrange(4)), strain, leader, played, line))
        expected = run_ddsolve(["figures", "--threads", "2"],
                               "".join(case[4] + "\n" for case in cases))
        solver = ddsolve.Solver()
        for (deal, strain, leader, played, line), answer in zip(cases, expected):
            got = ddsolve.figures(deal, STRAINS[strain], SEATS[leader], played)
            self.assertIsInstance(got.pop("ms"), float)
            self.assertGreater(got.pop("nodes"), 0)
            self.assertEqual(got, answer, line)
            self.assertEqual(list(got["cards"]), list(answer["cards"]))  # card order too
            side = got["ns"] if line[3] in "02" else got["ew"]
            self.assertEqual(solver.tricks(deal, STRAINS[strain], SEATS[leader], played), side)


class Simulations(unittest.TestCase):
    def test_deals_stream_as_ddsolve_deal(self):
        constraints = ["hcp:N=10+", "S:S=4+"]
        lines = subprocess.run([os.environ["DDSOLVE"], "deal", "--count", "300", "--seed", "7",
                                *constraints], stdout=subprocess.PIPE, check=True)
        expected = lines.stdout.decode().splitlines()
        # Across the chunks the iterator makes them in, and from any first deal.
        self.assertEqual(list(ddsolve.deals(count=300, seed=7, constraints=constraints)), expected)
        self.assertEqual(list(ddsolve.deals(count=40, seed=7, constraints=constraints, first=250)),
                         expected[250:290])
        # The most the command takes: the first deal at once, nothing held.
        self.assertEqual(next(ddsolve.deals(count=10**12, seed=7, constraints=constraints)),
                         expected[0])

    def test_leads_odds_and_played_cards_as_ddsolve(self):
        lead = ["E=KQ2.AJ93.T84.962", "hcp:N=12-14", "S:N=5+"]
        lines = run_ddsolve(["lead", "--contract", "4S-N", "--vul", "EW", "--count", "20",
                             "--seed", "3", *lead], "")
        got = ddsolve.leads("4S-N", lead, count=20, seed=3, vul="EW", threads=2)
        lines[-1].pop("seconds")
        got["summary"].pop("seconds")
        self.assertEqual(got, {"leads": lines[:-1], "summary": lines[-1]})

        odds = run_ddsolve(["simulate", "--count", "6", "--contract", "3NT-NS", "--contract", "4S-S",
                            "hcp:NS=25+"], "")
        self.assertEqual(ddsolve.simulate(["hcp:NS=25+"], count=6, contracts=["3NT-NS", "4S-S"]),
                         odds[0])

        # Hands played at random, part way and to the end, as a PBN game's
        # Play section (columns from West).
        rng = random.Random(9)
        for count in (30, 52):
            hands = random_deal(rng)
            seats = []
            played, _ = random_play(rng, hands, 4, 3, count, seats)
            rows = play_rows(played, seats)
            game = ('[Board "1"]\n[Deal "%s"]\n[Declarer "S"]\n[Contract "3NT"]\n[Play "W"]\n'
                    '%s\n*\n' % (deal_text(hands), "\n".join(rows)))
            expected = run_ddsolve(["play"], game)[0]
            expected.pop("board")
            self.assertEqual(ddsolve.play_costs(deal_text(hands), "3NT-S", played), expected,
                             count)
        # The last card must be the one left.
        with self.assertRaises(ValueError) as raised:
            ddsolve.play_costs(deal_text(hands), "3NT-S", played[:51] + [played[0]])
        self.assertEqual(str(raised.exception),
                         'card 52 ("%s") is not in %s\'s hand'
                         % (played[0], ["North", "East", "South", "West"][seats[51]]))


class Threads(unittest.TestCase):
    def test_threads_solve_at_once_and_agree(self):
        rng = random.Random(5)
        deals = [deal_text(random_deal(rng)) for _ in range(3)]
        expected = [ddsolve.table(deal) for deal in deals]
        shared = ddsolve.Solver()
        results = {}

        def solve(t):
            # Every thread its own calls, and one solver shared by all of them.
            results[t] = ([ddsolve.table(deals[(t + i) % 3]) for i in range(2)],
                          shared.table(deals[t % 3]))

        threads = [threading.Thread(target=solve, args=(t,)) for t in range(4)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for t in range(4):
            own, from_shared = results[t]
            self.assertEqual(own, [expected[(t + i) % 3] for i in range(2)])
            self.assertEqual(from_shared, expected[t % 3])


class Refusals(unittest.TestCase):
    GOOD = "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98"

    def test_bad_deals_raise_value_error_with_the_engines_message(self):
        bad = ["N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T9",
               "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ",
               "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T92",
               "X:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98"]
        # ddsolve table's error for each deal is the message.
        errors = [board["error"] for board in run_ddsolve(["table"], pbn_file(bad))]
        self.assertEqual(len(errors), len(bad))
        for deal, error in zip(bad, errors):
            for call in (ddsolve.table, lambda d: ddsolve.par(d, "N", "None"),
                         lambda d: ddsolve.figures(d, "NT", "W")):
                with self.assertRaises(ValueError) as raised:
                    call(deal)
                self.assertEqual(str(raised.exception), error)
        with self.assertRaises(ValueError) as raised:
            ddsolve.tables([self.GOOD, bad[0]])
        self.assertEqual(str(raised.exception), "deal 1: " + errors[0])

    def test_bad_arguments(self):
        cases = [
            (lambda: ddsolve.figures(self.GOOD, "NT", "W", ["2s", "th"]),
             'card 2 ("th"): North must follow suit (spades)'),
            (lambda: ddsolve.figures(self.GOOD, "X", "W"), 'bad strain "X" (S, H, D, C or NT)'),
            (lambda: ddsolve.figures(self.GOOD, "NT", "Q"), 'bad seat "Q" (N, E, S or W)'),
            (lambda: ddsolve.par(self.GOOD, "N", "Red"),
             'bad vulnerability "Red" (None, NS, EW or All)'),
            (lambda: ddsolve.par({"N": {}}, "N", "None"), "the table's row N has no S"),
            (lambda: ddsolve.figures(self.GOOD, "NT", "W", "2s"),
             'played is a list of cards, e.g. ["2s"], not a string'),
            (lambda: ddsolve.tricks(self.GOOD, "NT", "W", played="2s"),
             'played is a list of cards, e.g. ["2s"], not a string'),
        ]
        for call, message in cases:
            with self.assertRaises(ValueError) as raised:
                call()
            self.assertEqual(str(raised.exception), message)

    def test_bad_numbers_raise_value_error_as_ddsolve_refuses_them(self):
        lead = ["W=KQJ52.T93.K4.862"]
        calls = {  # every call taking the number, given it alone
            "count": [lambda n: ddsolve.deals(count=n),
                      lambda n: ddsolve.leads("3NT-S", lead, count=n),
                      lambda n: ddsolve.simulate(count=n)],
            "seed": [lambda n: ddsolve.deals(count=1, seed=n),
                     lambda n: ddsolve.leads("3NT-S", lead, count=1, seed=n),
                     lambda n: ddsolve.simulate(count=1, seed=n)],
            "threads": [lambda n: ddsolve.tables([self.GOOD], threads=n),
                        lambda n: ddsolve.leads("3NT-S", lead, count=1, threads=n),
                        lambda n: ddsolve.simulate(count=1, threads=n)],
        }
        def refusal(option, value):
            """ddsolve's message for the option's value, without the option's name."""
            run = subprocess.run([os.environ["DDSOLVE"], "simulate", "--count", "0", option, value],
                                 stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
            self.assertNotEqual(run.returncode, 0, (option, value))
            return run.stderr.decode().splitlines()[0].split("%s %s" % (option, value))[-1]

        threads = refusal("--threads", "0")[2:]
        messages = {"count": refusal("--count", "-1")[2:], "seed": refusal("--seed", "-1")[2:],
                    "threads": threads.replace("--threads takes", "threads is") + " (None: all cores)"}
        bad = {"count": [-1, 10**12 + 1, 2**64, 1.5, "5"],
               "seed": [-1, 2**64, 0.5, "1"],
               "threads": [0, -3, 1025, 2**70, "2"]}
        for name, values in bad.items():
            for value in values:
                for call in calls[name]:
                    with self.assertRaises(ValueError, msg=(name, value)) as raised:
                        call(value)
                    self.assertEqual(str(raised.exception), messages[name], (name, value))
        # Above what memory allows: its reason, as ddsolve gives it.
        most = int(re.search(r"from 1 to (\d+)", threads).group(1))
        if most < 1024:
            reason = refusal("--threads", str(most + 1))[1:]
            for call in calls["threads"]:
                with self.assertRaises(ValueError) as raised:
                    call(most + 1)
                self.assertEqual(str(raised.exception), "threads=%d %s" % (most + 1, reason))


class Interrupts(unittest.TestCase):
    """Ctrl-C stops a long call: each run alone, interrupted after a moment."""
    CALLS = {
        "deals": "list(ddsolve.deals(count=10**12))",
        "leads": 'ddsolve.leads("3NT-S", ["W=KQJ52.T93.K4.862"], count=10**9, threads=2)',
        "simulate": "ddsolve.simulate(count=10**9, threads=2)",
        "tables": "ddsolve.tables(deals, threads=2)",
        "cluster's leads": '_ddsolve._lead_values("3NT-S", ["W=KQJ52.T93.K4.862"], 1, 0, 10**9)',
        "cluster's tables": "_ddsolve._deal_tables([], 1, 0, 10**9, False)",
        "cluster's deals": "_ddsolve._deal_texts([], 1, 0, 10**12, False)",
    }
    SCRIPT = """
import _thread, threading, ddsolve
from ddsolve import _ddsolve
deals = list(ddsolve.deals(count=30000))
threading.Timer(0.3, _thread.interrupt_main).start()
try:
    %s
    print("finished")
except KeyboardInterrupt:
    print("interrupted")
"""

    def test_long_calls_stop_on_keyboard_interrupt(self):
        for name, call in self.CALLS.items():
            try:
                run = subprocess.run([sys.executable, "-c", self.SCRIPT % call],
                                     stdout=subprocess.PIPE, timeout=60)
            except subprocess.TimeoutExpired:
                self.fail("%s went on after Ctrl-C" % name)
            self.assertEqual(run.stdout.decode().strip(), "interrupted", name)


if __name__ == "__main__":
    unittest.main()
