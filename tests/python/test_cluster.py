"""ddsolve.cluster on Dask: a scheduler and three worker processes, one
killed mid-run, and a local cluster resuming a run that stopped; the
output is ddsolve table's either way (times aside)."""

import json
import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from deals import DDSOLVE, deal_text, pbn_file, play_rows, random_deal, random_play

PYTHON = "/usr/bin/python3"  # Debian's, whose Dask the workers run on


def without_times(text):
    return re.sub(r',"ms":[0-9.]+', "", text)


class Cluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()
        rng = random.Random(11)
        deals = [deal_text(random_deal(rng)) for _ in range(15)]
        # A bad board in the middle and an unreadable file: their lines too.
        deals.insert(7, "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ")
        cls.file = os.path.join(cls.work.name, "boards.pbn")
        with open(cls.file, "w") as f:
            f.write(pbn_file(deals))
        cls.files = [cls.file, os.path.join(cls.work.name, "missing.pbn")]
        run = subprocess.run([DDSOLVE, "table", "--threads", "2"] + cls.files,
                             stdout=subprocess.PIPE, check=False)
        cls.expected = run.stdout.decode()
        cls.expected_status = run.returncode
        assert len(cls.expected.splitlines()) == 17

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def cluster(self, *arguments, **options):
        return subprocess.Popen([PYTHON, "-m", "ddsolve.cluster", "table", *arguments, *self.files],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **options)

    def test_a_worker_killed_mid_run_loses_nothing(self):
        scheduler_file = os.path.join(self.work.name, "scheduler.json")
        quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        scheduler = subprocess.Popen(
            [PYTHON, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
             "--no-dashboard", "--scheduler-file", scheduler_file], **quiet)
        workers = []
        try:
            while not os.path.exists(scheduler_file):
                self.assertIsNone(scheduler.poll(), "the scheduler did not start")
                time.sleep(0.1)
            time.sleep(0.2)  # written, and complete
            with open(scheduler_file) as f:
                address = json.load(f)["address"]
            # Without a nanny, so that a killed worker stays dead.
            workers = [subprocess.Popen(
                [PYTHON, "-m", "distributed.cli.dask_worker", address, "--nthreads", "1",
                 "--no-nanny", "--no-dashboard", "--name", "worker-%d" % i], **quiet)
                for i in range(3)]
            wait = subprocess.run(
                [PYTHON, "-c", "import sys; from distributed import Client; "
                 "Client(sys.argv[1], timeout=60).wait_for_workers(3, timeout=60)", address],
                check=False)
            self.assertEqual(wait.returncode, 0, "the workers did not join")

            run = self.cluster("--scheduler", address, "--chunk", "1")
            lines = [run.stdout.readline(), run.stdout.readline()]  # solving has begun
            workers[0].send_signal(signal.SIGKILL)
            workers[0].wait()
            rest, errors = run.communicate(timeout=300)
            output = "".join(lines) + rest
            self.assertLess(len(lines[0]) + len(lines[1]), len(output) // 4, "the run was over")
            self.assertEqual(without_times(output), without_times(self.expected), errors)
            self.assertEqual(run.returncode, self.expected_status)
        finally:
            for process in workers + [scheduler]:
                if process.poll() is None:
                    process.terminate()
                    process.wait()

    def test_pbn_output_as_ddsolve_table_pbn(self):
        # Games with CRLF line ends and no blank line at the end, one bad;
        # the same file twice: the blank lines between files as ddsolve writes them.
        crlf = os.path.join(self.work.name, "crlf.pbn")
        with open(crlf, "wb") as f:
            f.write(b'[Event "x"]\r\n[Board "1"]\r\n[Deal "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 '
                    b'765.J65.AKQ.AKQJ 432.432.7432.T9"]\r\n\r\n[Board "2"]\r\n[Dealer "E"]\r\n'
                    b'[Deal "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98"]')
        files = [self.file, crlf, self.files[1], crlf, self.file]
        expected = subprocess.run([DDSOLVE, "table", "--pbn", *files], capture_output=True)
        run = subprocess.run([PYTHON, "-m", "ddsolve.cluster", "table", "--local", "2", "--chunk",
                              "2", "--pbn", *files], capture_output=True, timeout=300)
        self.assertEqual(run.stdout, expected.stdout)
        # Dask may add its own warnings.
        messages = [line.replace(b"ddsolve.cluster", b"ddsolve")
                    for line in run.stderr.splitlines() if line.startswith(b"ddsolve.cluster")]
        self.assertEqual(messages, expected.stderr.splitlines())
        self.assertEqual(run.returncode, expected.returncode)
        self.assertEqual(expected.stderr.count(b"\n"), 5)  # four bad games, a missing file

    def test_play_as_ddsolve_play(self):
        rng = random.Random(4)
        games = []
        for number, count in enumerate([52, 13, 0, 30, 7, 52, 21]):
            hands = random_deal(rng)
            seats = []
            played, _ = random_play(rng, hands, 4, 3, count, seats)
            rows = play_rows(played, seats)
            play = '[Play "W"]\n%s\n*\n' % "\n".join(rows) if count else ""
            games.append('[Board "%d"]\n[Deal "%s"]\n[Declarer "S"]\n[Contract "3NT"]\n%s'
                         % (number + 1, deal_text(hands), play))
        games[4] = games[4].replace('[Play "W"]', '[Play "N"]')  # not the opening leader
        games.append('[Board "8"]\n[Deal "N:AKQJ.T987.65.432 T98.AKQ.JT98.765"]\n'
                     '[Declarer "S"]\n[Contract "3NT"]\n[Play "W"]\nS2 - - -\n*\n')
        path = os.path.join(self.work.name, "played.pbn")
        with open(path, "w") as f:
            f.write("\n".join(games))
        files = [path, self.files[1], path]
        expected = subprocess.run([DDSOLVE, "play", *files], capture_output=True, text=True)
        self.assertEqual(len(expected.stdout.splitlines()), 15)
        run = subprocess.run([PYTHON, "-m", "ddsolve.cluster", "play", "--local", "2", "--chunk",
                              "2", *files], capture_output=True, text=True, timeout=300)
        self.assertEqual(run.stdout, expected.stdout, run.stderr)
        self.assertEqual(run.returncode, expected.returncode)

    def test_a_scheduler_not_there_is_one_message(self):
        quick = dict(os.environ, DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT="1s")
        lead = ["lead", "--contract", "3NT-S", "W=KQJ52.T93.K4.862"]
        for command in (["table", self.file], lead):
            for address in ("tcp://127.0.0.1:1", "nonsense"):
                run = subprocess.run([PYTHON, "-m", "ddsolve.cluster", command[0], "--scheduler",
                                      address, *command[1:]], capture_output=True, text=True,
                                     env=quick, timeout=120)
                self.assertEqual(run.returncode, 2, (command, address))
                self.assertRegex(run.stderr, r"\Addsolve\.cluster %s: cannot reach the scheduler: "
                                 r"[^\n]*%s[^\n]*\n\Z" % (command[0], address), (command, address))

    def test_more_threads_than_memory_allows_is_one_message(self):
        for command in ("table", "play"):
            run = subprocess.run([PYTHON, "-m", "ddsolve.cluster", command, "--local", "1",
                                  "--threads", "100000", self.file], capture_output=True,
                                 text=True, timeout=120)
            self.assertEqual(run.returncode, 2, command)
            self.assertRegex(run.stderr, r"error: --threads 100000: --threads takes a number "
                             r"from 1 to [0-9]+\n\Z", command)
            self.assertEqual(run.stdout, "", command)

    def test_a_local_cluster_resumes_a_run(self):
        lines = self.expected.splitlines(keepends=True)
        out = os.path.join(self.work.name, "resumed.jsonl")
        # What a run that stopped leaves: whole lines and a cut-off one.
        with open(out, "w") as f:
            f.write("".join(lines[:9]) + lines[9][:30])
        run = self.cluster("--local", "2", "--chunk", "3", "--resume", out)
        output, errors = run.communicate(timeout=300)
        self.assertEqual(output, "")
        self.assertEqual(run.returncode, self.expected_status, errors)
        with open(out) as f:
            resumed = f.read()
        self.assertEqual(without_times(resumed), without_times(self.expected))
        self.assertEqual(resumed.splitlines(keepends=True)[:9], lines[:9])
        # Another run's output is not taken for this one's.
        with open(out, "w") as f:
            f.write(lines[3])
        run = self.cluster("--local", "1", "--resume", out)
        _, errors = run.communicate(timeout=300)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("line 1 of", errors)

    def test_deals_in_chunks_as_ddsolve_deal(self):
        constraints = ["hcp:N=15-17", "S:N=5+"]
        for pbn, resume in ((["--pbn"], None), ([], 4)):
            arguments = ["--count", "23", "--seed", "9", *pbn, *constraints]
            expected = subprocess.run([DDSOLVE, "deal", *arguments], stdout=subprocess.PIPE,
                                      text=True, check=True).stdout
            out = os.path.join(self.work.name, "deals.txt")
            if resume:
                with open(out, "w") as f:
                    f.write("".join(expected.splitlines(keepends=True)[:resume]) + "N:AK")
            run = subprocess.run(
                [PYTHON, "-m", "ddsolve.cluster", "deal", "--local", "2", "--chunk", "5",
                 *(["--resume", out] if resume else []), *arguments],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
            self.assertEqual(run.returncode, 0, run.stderr)
            if resume:
                with open(out) as f:
                    self.assertEqual(f.read(), expected)
            else:
                self.assertEqual(run.stdout, expected)

    def test_leads_and_odds_as_ddsolve_lead_and_simulate(self):
        def cluster(*arguments):
            run = subprocess.run([PYTHON, "-m", "ddsolve.cluster", *arguments],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                 check=False)
            self.assertEqual(run.returncode, 0, run.stderr)
            return run.stdout

        def ddsolve(*arguments):
            return subprocess.run([DDSOLVE, *arguments], stdout=subprocess.PIPE, text=True,
                                  check=True).stdout

        lead = ["--contract", "4S-N", "--vul", "EW", "--count", "30", "--seed", "4",
                "E=KQ2.AJ93.T84.962", "hcp:N=12-14", "S:N=5+"]
        seconds = r',"seconds":[0-9.]+'
        self.assertEqual(re.sub(seconds, "", cluster("lead", "--local", "2", "--chunk", "7", *lead)),
                         re.sub(seconds, "", ddsolve("lead", *lead)))
        # simulate --deals, resumed from the chunks a stopped run kept.
        simulate = ["--count", "12", "--deals", "--contract", "3NT-NS", "--vul", "All",
                    "hcp:NS=24-26"]
        expected = ddsolve("simulate", *simulate)
        kept = os.path.join(self.work.name, "simulate.chunks")
        arguments = ["simulate", "--local", "2", "--chunk", "3", "--resume", kept, *simulate]
        self.assertEqual(cluster(*arguments), expected)
        with open(kept) as f:
            chunks = f.read().splitlines(keepends=True)
        self.assertEqual(len(chunks), 1 + 4)  # the run's header, four chunks
        with open(kept, "w") as f:
            f.write("".join(chunks[:3]) + chunks[3][:20])
        self.assertEqual(cluster(*arguments), expected)
        with open(kept) as f:
            self.assertEqual(len(f.read().splitlines()), 5)


if __name__ == "__main__":
    unittest.main()
