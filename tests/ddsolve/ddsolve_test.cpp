// ddsolve figures as a user runs it: one JSON line per input line, in input
// order whatever the threads, refusals in the request check's words, and the
// exit status.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "notation/request_check.h"
#include "support/command_run.h"
#include "support/deals.h"

namespace {

using DdsolveRun = support::CommandRun;

DdsolveRun runDdsolve(const std::string& arguments, const std::string& input) {
  const std::string path = support::fileWith(input);
  const DdsolveRun run = support::runCommand(arguments, path);
  std::remove(path.c_str());
  return run;
}

std::string refusal(const std::string& body) {
  const notation::RequestPosition p =
      notation::readRequest(body.data(), body.size(), notation::RequestRules::kExact);
  EXPECT_NE(p.error, "") << body;
  return std::string("{\"error\":\"") + p.error + "\"}";
}

// The JSON line without its timing, which differs from run to run.
std::string withoutTime(const std::string& line) {
  const size_t at = line.find(",\"ms\":");
  return at == std::string::npos ? line : line.substr(0, at);
}

TEST(DdsolveFigures, AnswersEachLineAndRefusesBadOnes) {
  const std::string good = "xx001234000000000000000000000000000000000000000000000000";
  const std::string noTrick = "xx40" + std::string(52, '0');
  const std::string shortLine = "xx0012340000";
  const std::string badStrain = "xx901234000000000000000000000000000000000000000000000000";
  const DdsolveRun run =
      runDdsolve("figures --threads 2", good + "\nhello world\n" + shortLine + "\n" + badStrain +
                                            "\n" + noTrick + "\n" + good);
  ASSERT_EQ(run.lines.size(), 6u);
  EXPECT_EQ(run.lines[0].substr(0, run.lines[0].find(",\"nodes\":")),
            "{\"ns\":1,\"ew\":0,\"best\":\"as\",\"cards\":{\"as\":1}");
  EXPECT_EQ(run.lines[1], refusal("hello world"));
  EXPECT_EQ(run.lines[2], refusal(shortLine));
  EXPECT_EQ(run.lines[3], refusal(badStrain));
  EXPECT_EQ(run.lines[4], refusal(noTrick));
  EXPECT_EQ(withoutTime(run.lines[5]), withoutTime(run.lines[0]));
  EXPECT_EQ(run.exitStatus, 1);
}

TEST(DdsolveFigures, KeepsInputOrderWithThreads) {
  std::mt19937 rng(31);
  std::string input;
  for (int i = 0; i < 60; i++)
    input += deals::requestBody(
                 deals::randomEnding(rng, 1 + i % 8, i % 5, i % 4, deals::below(rng, 4))) +
             (i % 7 == 3 ? "\r\n" : "\n");  // lines may end in CRLF; text after 56 is ignored
  const DdsolveRun alone = runDdsolve("figures --threads 1", input);
  const DdsolveRun many = runDdsolve("figures --threads=8", input);
  ASSERT_EQ(alone.lines.size(), 60u);
  ASSERT_EQ(many.lines.size(), 60u);
  EXPECT_EQ(alone.exitStatus, 0);
  EXPECT_EQ(many.exitStatus, 0);
  for (size_t i = 0; i < alone.lines.size(); i++) {
    EXPECT_EQ(alone.lines[i].find("{\"ns\":"), 0u) << alone.lines[i];
    // Nodes differ with the table's history; tricks and figures may not.
    const std::string a = alone.lines[i].substr(0, alone.lines[i].find(",\"nodes\""));
    const std::string m = many.lines[i].substr(0, many.lines[i].find(",\"nodes\""));
    EXPECT_EQ(a, m) << "line " << i;
  }
}

// A program talking to ddsolve through a pipe gets each answer before it
// sends the next line.
TEST(DdsolveFigures, AnswersALineBeforeTheInputEnds) {
  const support::PipedFigures figures = support::startPipedFigures();
  ASSERT_GT(figures.pid, 0);
  const std::string line = "xx001234000000000000000000000000000000000000000000000000\n";
  ASSERT_EQ(write(figures.input, line.data(), line.size()), ssize_t(line.size()));
  // The input stays open: the answer must come anyway.
  pollfd ready{figures.output, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 10000), 1) << "no answer while the input is open";
  char buffer[256];
  const ssize_t n = read(figures.output, buffer, sizeof buffer - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, size_t(n)).find("{\"ns\":1,\"ew\":0,\"best\":\"as\""), 0u);
  close(figures.input);
  int status = 0;
  waitpid(figures.pid, &status, 0);
  close(figures.output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DdsolveFigures, BadArgumentsAreRefused) {
  for (const char* args : {"figures --threads 0", "figures --threads", "figures --frobnicate",
                           "figures --threads x", "nosuchcommand", ""}) {
    const DdsolveRun run = runDdsolve(args, "");
    EXPECT_EQ(run.exitStatus, 2) << args;
    EXPECT_TRUE(run.lines.empty()) << args;
  }
}

// Asked for, the usage is an answer: on standard output, status 0, and every
// option a command takes is in it.
TEST(Ddsolve, HelpIsTheUsageOnStandardOutput) {
  struct Case {
    const char* arguments;
    std::vector<const char*> shows;
  };
  const Case cases[] = {
      {"--help", {"ddsolve lead", "[--shard I/K] [--threads N]", "ddsolve simulate", "--deals"}},
      {"-h", {"ddsolve figures", "ddsolve play"}},
      {"figures --help", {"usage: ddsolve figures [--threads N]"}},
      {"table --pbn --help", {"usage: ddsolve table"}},
      {"deal --count 5 --help", {"usage: ddsolve deal", "--shard I/K"}},
      {"lead --help", {"usage: ddsolve lead", "--threads N"}},
      {"simulate -h", {"usage: ddsolve simulate", "--contract"}},
      {"play --help", {"usage: ddsolve play"}},
  };
  for (const Case& c : cases) {
    const DdsolveRun run = runDdsolve(c.arguments, "");
    EXPECT_EQ(run.exitStatus, 0) << c.arguments;
    EXPECT_EQ(run.errors, "") << c.arguments;
    std::string output;
    for (const std::string& line : run.lines) output += line + "\n";
    for (const char* text : c.shows)
      EXPECT_NE(output.find(text), std::string::npos) << c.arguments << ": " << output;
  }
}

}  // namespace
