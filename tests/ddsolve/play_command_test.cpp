// ddsolve play as a user runs it: boards played out at random, and every
// card's cost and tricks against the engine's figures at that card, worked
// out here trick by trick; a hand that stops early, illegal cards, and
// boards without play.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "notation/pbn.h"
#include "notation/report_json.h"
#include "support/command_run.h"
#include "support/deals.h"

namespace {

const char* kSeats = "NESW";

std::string pbnCard(int card) {
  return std::string(1, "SHDC"[card / 13]) + "AKQJT98765432"[card % 13];
}

struct Board {
  std::string pbn;       // the game as PBN
  std::string expected;  // ddsolve play's line for it
};

// Board `number`: a random deal of seed, `cardsPlayed` random legal cards
// from the opening lead against level/strain by declarer, and the line
// that the figures at every card give.
Board playedBoard(int number, unsigned seed, int level, int strain, int declarer, int cardsPlayed) {
  std::mt19937 rng(seed);
  const int leader = (declarer + 1) % 4;
  deals::Deal deal = deals::randomFullDeal(rng, strain, leader);
  int cards[52];
  for (int i = 0; i < 52; ++i) cards[i] = deal.cards[i];
  const std::string dealText = pbn::dealText(deal.cards);
  engine::Solver solver;
  const engine::Figures start =
      solver.figures(cards, notation::strainAt(strain), notation::seatAt(leader));
  const int declarerSide = declarer % 2;
  const int doubleDummy = declarerSide == 0 ? start.ns : start.ew;
  int result = doubleDummy;
  std::string cardsJson;
  std::vector<std::array<std::string, 4>> rows;  // by column from the leader
  int taken[2] = {0, 0};
  int onLead = leader;
  int trick[4];
  for (int k = 0; k < cardsPlayed; ++k) {
    const int place = k % 4, seat = (onLead + place) % 4;
    std::vector<int> legal, all;
    for (int card = 0; card < 52; ++card) {
      if (cards[card] != seat + 1) continue;
      all.push_back(card);
      if (place > 0 && card / 13 == trick[0] / 13) legal.push_back(card);
    }
    if (legal.empty()) legal = all;
    const int card = legal[deals::below(rng, int(legal.size()))];
    const engine::Figures figures =
        solver.figures(cards, notation::strainAt(strain), notation::seatAt(seat));
    EXPECT_GE(figures.cardValue[card], 0);
    const int best = taken[seat % 2] + (seat % 2 == 0 ? figures.ns : figures.ew);
    const int tricks = taken[seat % 2] + figures.cardValue[card];
    cardsJson += std::string(k ? "," : "") + "{\"card\":\"" + notation::cardName(card) +
                 "\",\"seat\":\"" + kSeats[seat] + "\",\"cost\":" + std::to_string(best - tricks) +
                 ",\"tricks\":" + std::to_string(tricks) + "}";
    const int left = 13 - taken[0] - taken[1];
    result = taken[declarerSide] +
             (seat % 2 == declarerSide ? figures.cardValue[card] : left - figures.cardValue[card]);
    if (place == 0) rows.push_back({"-", "-", "-", "-"});
    rows.back()[(seat - leader + 4) % 4] = pbnCard(card);
    cards[card] = 5 + seat;
    trick[place] = card;
    if (place < 3) continue;
    int winner = 0;
    for (int p = 1; p < 4; ++p) {
      const bool trumps = strain < 4 && trick[p] / 13 == strain;
      const bool winnerTrumps = strain < 4 && trick[winner] / 13 == strain;
      if ((trumps && !winnerTrumps) ||
          (trick[p] / 13 == trick[winner] / 13 && trick[p] < trick[winner]))
        winner = p;
    }
    for (int p = 0; p < 4; ++p) cards[trick[p]] = 0;
    onLead = (onLead + winner) % 4;
    ++taken[onLead % 2];
  }
  const char* strains[5] = {"S", "H", "D", "C", "NT"};
  Board board;
  board.pbn = "[Board \"" + std::to_string(number) + "\"]\n[Deal \"" + dealText +
              "\"]\n[Declarer \"" + kSeats[declarer] + "\"]\n[Contract \"" + std::to_string(level) +
              strains[strain] + "\"]\n[Play \"" + kSeats[leader] + "\"]\n";
  for (const auto& row : rows)
    board.pbn += row[0] + " " + row[1] + " " + row[2] + " " + row[3] + "\n";
  board.pbn += "*\n";
  board.expected = "{\"board\":\"" + std::to_string(number) + "\",\"contract\":\"" +
                   std::to_string(level) + strains[strain] + "-" + kSeats[declarer] +
                   "\",\"dd\":" + std::to_string(doubleDummy) + ",\"cards\":[" + cardsJson +
                   "],\"taken\":{\"declarer\":" + std::to_string(taken[declarerSide]) +
                   ",\"defenders\":" + std::to_string(taken[1 - declarerSide]) +
                   "},\"result\":" + std::to_string(result) + "}";
  return board;
}

// A board whose Play section is the one row given, from the opening leader.
std::string boardWithRow(int number, const std::string& deal, char declarer, char leader,
                         const std::string& row) {
  return "[Board \"" + std::to_string(number) + "\"]\n[Deal \"" + deal + "\"]\n[Declarer \"" +
         declarer + "\"]\n[Contract \"4S\"]\n[Play \"" + leader + "\"]\n" + row + "\n*\n";
}

TEST(PlayCommand, EveryCardAgainstTheFiguresThereAndIllegalCardsRefused) {
  const Board whole = playedBoard(1, 11, 4, 0, 2, 52);
  const Board early = playedBoard(2, 12, 3, 4, 0, 30);  // stops in the eighth trick
  const Board other = playedBoard(3, 13, 5, 2, 1, 52);

  // Board 4: East, on lead, leads a card he does not hold. Board 5: West
  // leads and North discards while he holds the suit led. Board 6 has no
  // play and is passed over. Board 7 plays on after a trick of no cards.
  std::mt19937 rng(14);
  const deals::Deal deal = deals::randomFullDeal(rng, 0, 3);
  const std::string dealText = pbn::dealText(deal.cards);
  int notEast = 0;
  while (deal.cards[notEast] == 2) ++notEast;
  int lead = -1, discard = -1;
  for (int card = 0; card < 52 && discard < 0; ++card) {
    if (deal.cards[card] != 4) continue;
    for (int other = 0; other < 52; ++other) {
      if (deal.cards[other] != 1 || other / 13 == card / 13) continue;
      bool follows = false;
      for (int c = card / 13 * 13; c < card / 13 * 13 + 13; ++c) follows |= deal.cards[c] == 1;
      if (follows) lead = card, discard = other;
    }
  }
  ASSERT_GE(discard, 0);
  const std::string path = testing::TempDir() + "play_command_test.pbn";
  {
    std::ofstream out(path);
    out << whole.pbn << "\n"
        << early.pbn << "\n"
        << other.pbn << "\n"
        << boardWithRow(4, dealText, 'N', 'E', pbnCard(notEast) + " - - -") << "\n"
        << boardWithRow(5, dealText, 'S', 'W', pbnCard(lead) + " " + pbnCard(discard) + " - -")
        << "\n[Board \"6\"]\n[Deal \"" << dealText << "\"]\n\n"
        << boardWithRow(7, dealText, 'S', 'W', "- - - -\n" + pbnCard(lead) + " - - -");
  }
  const support::CommandRun run = support::runCommand("play --threads 3 " + path);
  ASSERT_EQ(run.lines.size(), 6u) << run.errors;
  EXPECT_EQ(run.lines[0], whole.expected);
  EXPECT_EQ(run.lines[1], early.expected);
  EXPECT_EQ(run.lines[2], other.expected);
  EXPECT_NE(run.lines[3].find("\"board\":\"4\",\"error\":\"trick 1: East plays " +
                              pbnCard(notEast) + ", which is not in East's hand\""),
            std::string::npos)
      << run.lines[3];
  EXPECT_NE(run.lines[4].find("\"board\":\"5\",\"error\":\"trick 1: North plays " +
                              pbnCard(discard) + " but holds"),
            std::string::npos)
      << run.lines[4];
  EXPECT_NE(run.lines[5].find("\"board\":\"7\",\"error\":\"trick 2: West plays " + pbnCard(lead) +
                              " after a trick left unfinished"),
            std::string::npos)
      << run.lines[5];
  EXPECT_EQ(run.exitStatus, 1);
  std::remove(path.c_str());
}

}  // namespace
