// ddsolve used carelessly or with hostile input: output that cannot be
// written, input that cannot be read, any line ends, endless input, and more
// threads than memory allows. Each ends with a clear message and status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/command_run.h"

namespace {

const std::string kPosition = "xx001234000000000000000000000000000000000000000000000000";
const std::string kAnswer = "{\"ns\":1,\"ew\":0,\"best\":\"as\",\"cards\":{\"as\":1}";
const std::string kDeal =
    "[Deal \"N:AKQJ.T987.654.32 T987.AKQ.32.AKQJ 654.J65.AKQJ.T98 32.432.T987.7654\"]\n";
// The same deal played: North leads the ace of spades against 1NT by West.
const std::string kPlayed =
    kDeal + "[Contract \"1NT\"]\n[Declarer \"W\"]\n[Play \"N\"]\nSA S7 S4 S2\n*\n";

TEST(Faults, OutputThatCannotBeWrittenIsAnError) {
  const std::string positions = support::fileWith(kPosition + "\n");
  const std::string record = support::fileWith(kDeal);
  const std::string played = support::fileWith(kPlayed);
  for (const std::string& command :
       {std::string("figures > /dev/full"), "table " + record + " > /dev/full",
        "table --pbn " + record + " > /dev/full", "play " + played + " > /dev/full",
        std::string("deal --count 5 > /dev/full"), std::string("deal --pbn --count 5 > /dev/full"),
        std::string("simulate --count 2 --deals > /dev/full"),
        std::string("lead --contract 3NT-S --count 2 W=KQJ52.T93.K4.862 > /dev/full")}) {
    const support::CommandRun run = support::runCommand(command, positions);
    EXPECT_EQ(run.exitStatus, 1) << command;
    EXPECT_NE(run.errors.find("cannot write the output: No space left on device"),
              std::string::npos)
        << command << ": " << run.errors;
  }
  std::remove(positions.c_str());
  std::remove(record.c_str());
  std::remove(played.c_str());
}

// With SIGPIPE ignored, a reader that goes away makes the next write fail:
// ddsolve must stop then, not solve the rest of its input for nobody.
TEST(Faults, FiguresStopWhenTheReaderHasGone) {
  std::string input;
  for (int i = 0; i < 5000; i++) input += kPosition + "\n";
  const std::string positions = support::fileWith(input);
  int fromChild[2];
  ASSERT_EQ(pipe(fromChild), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_IGN);
    const int in = open(positions.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(fromChild[1], 1);
    close(fromChild[0]);
    execl(DDSOLVE, DDSOLVE, "figures", "--threads", "2", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fromChild[1]);
  char buffer[64];
  ASSERT_GT(read(fromChild[0], buffer, sizeof buffer), 0);
  close(fromChild[0]);
  // 5000 answers would fill the pipe many times over: it must end on a failed write.
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < deadline)
    usleep(10000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "ddsolve figures went on after its reader had gone";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  std::remove(positions.c_str());
}

TEST(Faults, InputThatCannotBeReadIsAnError) {
  const std::string garbage = support::fileWith(std::string("\x01\xff\x8b\0zz\x7f", 7) + "[[[\n");
  const std::string noTags = support::fileWith("% a comment\n{ only text }\n\n");
  const std::string malformed = support::fileWith("[Board \"1\"\n[Dealer \"N]\n");
  const std::string unplayed = support::fileWith(kDeal + "\n" + kDeal);
  struct Case {
    std::string command;
    std::string input;     // standard input, a file
    const char* expected;  // on standard output when it starts with '{', else on standard error
  };
  const Case cases[] = {
      {"figures", "/", "ddsolve figures: cannot read standard input: Is a directory"},
      {"table", "/",
       "{\"file\":\"-\",\"game\":0,\"board\":\"\",\"error\":\"cannot read the file: "
       "Is a directory\"}"},
      {"table /", "",
       "{\"file\":\"/\",\"game\":0,\"board\":\"\",\"error\":\"cannot read the file: "
       "Is a directory\"}"},
      {"table --pbn /", "", "ddsolve table: /: cannot read the file: Is a directory"},
      {"table " + garbage, "", "\"error\":\"line 1: a malformed tag\"}"},
      {"table " + noTags, "", "\"game\":0,\"board\":\"\",\"error\":\"no PBN game in the file\"}"},
      {"table --pbn " + noTags, "", ": no PBN game in the file"},
      {"table " + malformed, "",
       "\"game\":1,\"board\":\"\",\"error\":\"line 1: a malformed tag\"}"},
      {"table", "/dev/null", "\"error\":\"no PBN game in the file\"}"},
      // play reads its files as table does.
      {"play /", "",
       "{\"file\":\"/\",\"game\":0,\"board\":\"\",\"error\":\"cannot read the file: "
       "Is a directory\"}"},
      {"play " + garbage, "", "\"error\":\"line 1: a malformed tag\"}"},
      {"play " + noTags, "", "\"game\":0,\"board\":\"\",\"error\":\"no PBN game in the file\"}"},
      {"play " + malformed, "", "\"game\":1,\"board\":\"\",\"error\":\"line 1: a malformed tag\"}"},
      {"play", "/dev/null", "\"error\":\"no PBN game in the file\"}"},
      {"play " + unplayed, "", "ddsolve play: no game has a Play section"},
  };
  for (const Case& c : cases) {
    const support::CommandRun run = support::runCommand(c.command, c.input);
    EXPECT_EQ(run.exitStatus, 1) << c.command;
    std::string output;
    for (const std::string& line : run.lines) output += line + "\n";
    const std::string& where = c.expected[0] == '{' || c.expected[0] == '"' ? output : run.errors;
    EXPECT_NE(where.find(c.expected), std::string::npos) << c.command << ": " << where;
  }
  for (const std::string& file : {garbage, noTags, malformed, unplayed}) std::remove(file.c_str());
}

TEST(Faults, FiguresTakeEveryKindOfLineEnd) {
  // LF, CR LF and a lone CR (an old Mac file), and no line end at the end.
  const std::string input =
      kPosition + "\r" + kPosition + "\r\n" + kPosition + "\n\r" + kPosition + "\r\r" + kPosition;
  const std::string file = support::fileWith(input);
  const support::CommandRun run = support::runCommand("figures --threads 2", file);
  // The empty lines after "\n\r" and "\r\r" are refused as empty positions.
  ASSERT_EQ(run.lines.size(), 7u) << input;
  for (size_t i : {0, 1, 2, 4, 6}) EXPECT_EQ(run.lines[i].rfind(kAnswer, 0), 0u) << i;
  for (size_t i : {3, 5})
    EXPECT_EQ(run.lines[i],
              "{\"error\":\"request error: the request has 0 characters; it needs 56\"}");
  EXPECT_EQ(run.exitStatus, 1);
  std::remove(file.c_str());
}

// Endless input (yes <position> | ddsolve figures) whose answers nobody
// reads yet: ddsolve reads only a bounded way ahead of its answers.
TEST(Faults, FiguresReadABoundedWayAheadOfTheirAnswers) {
  const support::PipedFigures figures = support::startPipedFigures();
  ASSERT_GT(figures.pid, 0);
  fcntl(figures.input, F_SETFL, O_NONBLOCK);
  const std::string line = kPosition + "\n";
  size_t written = 0;
  const size_t limit = size_t(8) << 20;
  auto quiet = std::chrono::steady_clock::now();
  // Write until the writes have blocked for a whole second, or far too much went in.
  while (written < limit && std::chrono::steady_clock::now() - quiet < std::chrono::seconds(1)) {
    const ssize_t n = write(figures.input, line.data(), line.size());
    if (n > 0) {
      written += size_t(n);
      quiet = std::chrono::steady_clock::now();
      if (size_t(n) < line.size()) {
        pollfd room{figures.input, POLLOUT, 0};
        poll(&room, 1, 1000);
        written += size_t(write(figures.input, line.data() + n, line.size() - size_t(n)));
      }
    } else {
      usleep(1000);
    }
  }
  // Two pipes of 64 KiB, the stdio buffers and the queue: well under a megabyte.
  EXPECT_LT(written, size_t(1) << 20);
  close(figures.input);
  close(figures.output);
  kill(figures.pid, SIGKILL);
  waitpid(figures.pid, nullptr, 0);
}

TEST(Faults, ThreadsBeyondWhatMemoryAllowsAreRefused) {
  const double memory = double(sysconf(_SC_PHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
  if (memory >= 128.0 * (1 << 30)) GTEST_SKIP() << "1024 engines fit in this machine's memory";
  for (const char* command :
       {"figures --threads 1024", "table --threads=1024", "deal --threads 1024",
        "lead --threads=1024", "simulate --threads 1024"}) {
    const support::CommandRun run = support::runCommand(command, "/dev/null");
    EXPECT_EQ(run.exitStatus, 2) << command;
    EXPECT_NE(run.errors.find("--threads 1024 needs 65536 MiB for the engines' tables (64 MiB a "
                              "thread), more than half of this machine's"),
              std::string::npos)
        << run.errors;
  }
}

}  // namespace
