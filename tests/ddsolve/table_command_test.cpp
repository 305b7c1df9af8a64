// ddsolve table over inputs larger than one chunk of games, on a terminal
// shared with its progress line, and as PBN across files with CRLF lines.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "notation/pbn.h"
#include "support/command_run.h"
#include "support/deals.h"

namespace {

std::string randomDeal(std::mt19937& rng) {
  const deals::Deal deal = deals::randomFullDeal(rng, 4, 0);
  std::array<int, 52> cards;
  std::copy(deal.cards.begin(), deal.cards.end(), cards.begin());
  return pbn::dealText(cards);
}

TEST(TableCommand, GamesPastAChunkKeepTheirOrderAndRepeats) {
  // 2048 games make a chunk: good boards at both sides of the edge, and a
  // "#" Deal that repeats the one before it across the edge.
  std::mt19937 rng(5);
  std::vector<std::string> deals(2500);
  std::string record;
  for (int game = 1; game <= 2500; ++game) {
    const bool good = game == 1 || game == 2048 || game == 2049 || game == 2500;
    if (good) deals[game - 1] = game == 2049 ? deals[2047] : randomDeal(rng);
    record += "[Board \"" + std::to_string(game) + "\"]\n[Deal \"" +
              (!good          ? std::string("N:AKQ")
               : game == 2049 ? "#"
                              : deals[game - 1]) +
              "\"]\n\n";
  }
  const std::string file = support::fileWith(record);
  const support::CommandRun run = support::runCommand("table --threads 2 " + file);
  EXPECT_EQ(run.exitStatus, 1);
  ASSERT_EQ(run.lines.size(), 2500u);
  for (int game = 1; game <= 2500; ++game) {
    const std::string& line = run.lines[game - 1];
    const std::string board = "\"board\":\"" + std::to_string(game) + "\"";
    if (deals[game - 1].empty()) {
      EXPECT_EQ(line, "{\"file\":\"" + file + "\",\"game\":" + std::to_string(game) + "," + board +
                          ",\"error\":\"the Deal has 1 hands\"}");
    } else {
      EXPECT_EQ(line.rfind("{" + board + ",\"deal\":\"" + deals[game - 1] + "\",", 0), 0u) << line;
    }
  }
  // The repeated deal has the same table and par.
  auto results = [&](size_t i) {
    const std::string& line = run.lines[i];
    return line.substr(line.find("\"tricks\""), line.find(",\"ms\"") - line.find("\"tricks\""));
  };
  EXPECT_EQ(results(2047), results(2048));
  std::remove(file.c_str());
}

// On one terminal the progress line is taken off before each answer, so
// that no answer line starts with progress text.
TEST(TableCommand, ProgressAndAnswersOnOneTerminal) {
  std::mt19937 rng(9);
  std::string record;
  for (int game = 1; game <= 12; ++game) record += "[Deal \"" + randomDeal(rng) + "\"]\n\n";
  const std::string file = support::fileWith(record);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    execl(DDSOLVE, DDSOLVE, "table", "--threads", "1", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;)
    screen.append(buffer, size_t(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  size_t answers = 0;
  bool progressShown = false;
  size_t start = 0;
  for (size_t stop; (stop = screen.find('\n', start)) != std::string::npos; start = stop + 1) {
    std::string line = screen.substr(start, stop - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    // What the line shows: the text after its last carriage return.
    const std::string shown =
        line.substr(line.rfind('\r') == std::string::npos ? 0 : line.rfind('\r') + 1);
    progressShown = progressShown || line.find(" boards") != std::string::npos;
    if (shown.find("{\"board\"") == std::string::npos) continue;
    ++answers;
    EXPECT_EQ(shown.rfind("{\"board\"", 0), 0u) << shown;
  }
  EXPECT_EQ(answers, 12u);
  EXPECT_TRUE(progressShown) << screen;
  std::remove(file.c_str());
}

TEST(TableCommand, PbnOfTwoFilesAsTheyWere) {
  std::mt19937 rng(2);
  const std::string crlf = "% from a program that writes CRLF\r\n[Board \"1\"]\r\n[Deal \"" +
                           randomDeal(rng) + "\"]\r\n{ caf\xE9 }\r\n";
  const std::string plain = "[Board \"2\"]\n[Deal \"" + randomDeal(rng) + "\"]\n";
  const std::string first = support::fileWith(crlf), second = support::fileWith(plain);
  const support::CommandRun run =
      support::runCommand("table --pbn --threads 2 " + first + " " + second);
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  std::string output;
  for (const std::string& line : run.lines) output += line + "\n";
  // The first file as it was, its results in its own line ends, a blank line, then the second.
  EXPECT_EQ(output.substr(0, crlf.size()), crlf);
  const size_t second_at = output.find(plain);
  ASSERT_NE(second_at, std::string::npos) << output;
  const std::string firstGame = output.substr(0, second_at);
  EXPECT_EQ(firstGame.substr(firstGame.size() - 4), "\r\n\r\n");
  EXPECT_EQ(std::count(firstGame.begin(), firstGame.end(), '\n'),
            std::count(firstGame.begin(), firstGame.end(), '\r'));
  EXPECT_NE(firstGame.find("[DoubleDummyTricks \""), std::string::npos);
  const std::vector<pbn::Board> back = pbn::read(output);
  ASSERT_EQ(back.size(), 2u);
  for (const pbn::Board& board : back) EXPECT_EQ(pbn::recordedTricks(board).error, "");
  std::remove(first.c_str());
  std::remove(second.c_str());
}

}  // namespace
