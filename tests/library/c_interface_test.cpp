// The C interface against the C++ engine it wraps, its refusals, and the
// shared library's want of process-wide state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/par.h"
#include "library/batch.h"
#include "library/ddsolve.h"
#include "library/deal_position.h"
#include "notation/pbn.h"
#include "notation/table_json.h"

namespace {

using Solver = std::unique_ptr<dds_solver, void (*)(dds_solver*)>;
// The deleter frees the handle on every way out of a test, including the early return of a failed
// ASSERT.
Solver newSolver() { return Solver(dds_solver_new(0), dds_solver_free); }

// The index is the card and the value its holder, 1 to 4. Each holder gets thirteen entries before
// the shuffle, so any order it gives is a full deal.
std::array<int, 52> randomDeal(std::mt19937& rng) {
  std::array<int, 52> cards;
  for (int i = 0; i < 52; ++i) cards[i] = 1 + i / 13;
  std::shuffle(cards.begin(), cards.end(), rng);
  return cards;
}

// The deal as PBN writes it, hands from first (0..3 = N, E, S, W) on.
std::string dealFrom(const std::array<int, 52>& cards, int first) {
  // Drops the seat letter and colon, leaving four hands separated by blanks, North's first.
  const std::string north = pbn::dealText(cards).substr(2);
  std::vector<std::string> hands;
  for (size_t start = 0, end; start <= north.size(); start = end + 1) {
    // After the last hand find gives npos, which min cuts to the text's length; start then becomes
    // length + 1 and the loop ends.
    end = std::min(north.find(' ', start), north.size());
    hands.push_back(north.substr(start, end - start));
  }
  std::string text = std::string(1, "NESW"[first]) + ":";
  // The hands go round with the letter, so the deal itself stays the same: first = 2 writes "S:"
  // and then hands 2, 3, 0, 1.
  for (int h = 0; h < 4; ++h) text += (h ? " " : "") + hands[(first + h) % 4];
  return text;
}

// Relies on both tables being indexed by declarer first and strain second; the deal's text tells
// which deal a failure belongs to.
void expectSameTable(const dds_table& table, const engine::TrickTable& expected,
                     const std::string& deal) {
  for (int declarer = 0; declarer < 4; ++declarer)
    for (int strain = 0; strain < 5; ++strain)
      EXPECT_EQ(table.tricks[declarer][strain], expected.rows()[declarer][strain])
          << deal << " declarer " << declarer << " strain " << strain;
}

// The engine gets the card array and the C interface the same deal as text, so the expected tables
// also check the reading of deals that start at different seats.
TEST(LibraryC, TablesAndParAsTheEngineSolvesThem) {
  std::mt19937 rng(33);
  std::vector<std::string> deals;
  std::vector<engine::TrickTable> expected;
  engine::Solver engine;
  for (int i = 0; i < 4; ++i) {
    const std::array<int, 52> cards = randomDeal(rng);
    deals.push_back(dealFrom(cards, i));  // every first seat once
    expected.push_back(engine.table(cards.data()));
  }
  Solver solver = newSolver();
  for (size_t i = 0; i < deals.size(); ++i) {
    dds_table table;
    // Stops on failure, since the table below would otherwise be compared without having been
    // filled.
    ASSERT_EQ(dds_table_pbn(solver.get(), deals[i].c_str(), &table), DDS_OK)
        << dds_message(solver.get());
    expectSameTable(table, expected[i], deals[i]);
    for (int dealer = 0; dealer < 4; ++dealer) {
      // One number serves as dealer and vulnerability, which gives four of the sixteen pairs. It
      // needs the engine's enum to number vulnerabilities as the C interface does.
      const auto vulnerability = static_cast<engine::Vulnerability>(dealer);
      const engine::Par par = engine::par(expected[i], notation::seatAt(dealer), vulnerability);
      dds_par got;
      ASSERT_EQ(dds_table_par(&table, dealer, dealer, &got), DDS_OK);
      EXPECT_EQ(got.score, par.score);
      // Must hold before the loop, which indexes the C result by the engine's number of contracts.
      ASSERT_EQ(got.contract_count, int(par.contracts.size()));
      for (size_t c = 0; c < par.contracts.size(); ++c)
        EXPECT_EQ(got.contracts[c], par.contracts[c]);
    }
  }
  // The batch call, on more threads than deals and on one.
  std::vector<const char*> texts;
  // The pointers borrow from the strings in deals, which must stay unchanged until the batch calls
  // are done.
  for (const std::string& deal : deals) texts.push_back(deal.c_str());
  for (int threads : {1, 7}) {
    std::vector<dds_table> tables(deals.size());
    ASSERT_EQ(dds_tables_pbn(solver.get(), texts.data(), texts.size(), threads, tables.data()),
              DDS_OK);
    // Results must come back in the order of the input, whichever thread solved a deal.
    for (size_t i = 0; i < deals.size(); ++i) expectSameTable(tables[i], expected[i], deals[i]);
  }
}

// One handle takes all the refusals in turn, so each message checked must have replaced the one
// before it. Status codes separate a faulty deal from a faulty argument such as a null pointer or
// a number out of range.
TEST(LibraryC, RefusalsSayWhatIsWrong) {
  Solver solver = newSolver();
  const char good[] = "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98";
  // The good deal without West's last club, the eight: 51 cards.
  const char shortDeal[] = "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T9";
  dds_table table;
  dds_figures figures;
  EXPECT_EQ(dds_table_pbn(solver.get(), shortDeal, &table), DDS_BAD_DEAL);
  EXPECT_STREQ(dds_message(solver.get()), "the deal has 51 cards (West holds 12)");
  // West leads the two of spades and North, who holds AKQJ of spades, plays a heart. The message
  // counts cards from 1.
  EXPECT_EQ(dds_figures_pbn(solver.get(), good, DDS_NOTRUMP, DDS_WEST, "2s th", &figures),
            DDS_BAD_DEAL);
  EXPECT_STREQ(dds_message(solver.get()), "card 2 (\"th\"): North must follow suit (spades)");
  // Strains run from 0 to 4, so 5 is the first value out of range.
  EXPECT_EQ(dds_figures_pbn(solver.get(), good, 5, DDS_WEST, "", &figures), DDS_BAD_ARGUMENT);
  EXPECT_EQ(dds_table_pbn(solver.get(), nullptr, &table), DDS_BAD_ARGUMENT);
  EXPECT_EQ(dds_table_pbn(nullptr, good, &table), DDS_BAD_ARGUMENT);
  // A good call clears the message.
  ASSERT_EQ(dds_figures_pbn(solver.get(), good, DDS_NOTRUMP, DDS_WEST, "2s,as 8s", &figures),
            DDS_OK);
  // The play just accepted mixes a comma and a blank as separators. The empty text shows that the
  // refusals before it left nothing behind in the handle.
  EXPECT_STREQ(dds_message(solver.get()), "");

  // The card array: the request check's words; a table needs hands only.
  int cards[52];
  // Deals the cards round in turn, thirteen to each holder, so that the single entry changed next
  // is the one thing wrong.
  for (int i = 0; i < 52; ++i) cards[i] = 1 + i % 4;
  cards[0] = 9;
  EXPECT_EQ(dds_figures_cards(solver.get(), cards, DDS_SPADES, DDS_NORTH, &figures), DDS_BAD_DEAL);
  EXPECT_NE(std::string(dds_message(solver.get())).find("request error"), std::string::npos)
      << dds_message(solver.get());
  // A value of 5 or more puts a card on the table instead of in a hand, and a table of tricks
  // starts from full hands.
  cards[0] = 5;
  EXPECT_EQ(dds_table_cards(solver.get(), cards, &table), DDS_BAD_DEAL);
  // A batch names its bad deal and solves nothing.
  const char* deals[] = {good, good, shortDeal};
  dds_table tables[3];
  EXPECT_EQ(dds_tables_pbn(solver.get(), deals, 3, 2, tables), DDS_BAD_DEAL);
  // Deals are counted from 0 here, unlike the cards of a play: the short deal is the third of the
  // array.
  EXPECT_STREQ(dds_message(solver.get()), "deal 2: the deal has 51 cards (West holds 12)");
  EXPECT_EQ(dds_tables_pbn(solver.get(), deals, 3, -1, tables), DDS_BAD_ARGUMENT);
  dds_par par;
  // Dealers run from 0 to 3; the vulnerability is a valid one, so the refusal is about the dealer.
  EXPECT_EQ(dds_table_par(&tables[0], 4, DDS_VUL_NONE, &par), DDS_BAD_ARGUMENT);
  EXPECT_STREQ(dds_status_text(DDS_BAD_DEAL), "bad deal");
}

// Played out card by card, each figure the play's own figures confirm: the
// card's value is what its side takes after it, counting the trick it ends.
TEST(LibraryC, FiguresAlongThePlay) {
  std::mt19937 rng(7);
  const std::array<int, 52> cards = randomDeal(rng);
  const std::string deal = dealFrom(cards, 0);
  const int strain = DDS_HEARTS, leader = DDS_EAST;
  Solver solver = newSolver();
  dds_figures before;
  ASSERT_EQ(dds_figures_pbn(solver.get(), deal.c_str(), strain, leader, "", &before), DDS_OK);
  const engine::Figures engineFigures =
      engine::Solver().figures(cards.data(), notation::strainAt(strain), notation::seatAt(leader));
  // The opening figures are tied to the engine first. The later steps are checked against one
  // another, so this is the anchor for the whole chain.
  EXPECT_EQ(before.ns, engineFigures.ns);
  for (int i = 0; i < 52; ++i) EXPECT_EQ(before.card_value[i], engineFigures.cardValue[i]) << i;

  std::string played;
  int mover = leader;
  // Stops one card short of the full deal: after 51 cards there is still a player to move with a
  // card to value, which the checks below need.
  for (int step = 0; step < 51; ++step) {
    std::vector<int> legal;
    // A value of 0 or more marks a card the player to move may play; cards with a negative value
    // are left out.
    for (int i = 0; i < 52; ++i)
      if (before.card_value[i] >= 0) legal.push_back(i);
    ASSERT_FALSE(legal.empty());
    const int card = legal[rng() % legal.size()];
    char name[3];
    dds_card_name(card, name);
    // The list keeps growing and each call gets the original deal with all of it, so the library
    // replays the play from the lead every time.
    played += std::string(played.empty() ? "" : " ") + name;
    dds_figures after;
    ASSERT_EQ(dds_figures_pbn(solver.get(), deal.c_str(), strain, leader, played.c_str(), &after),
              DDS_OK)
        << played << ": " << dds_message(solver.get());
    // The player to move now holds the cards with figures.
    int next = -1;
    // The first card with a figure is enough, as all of them belong to the player to move. The
    // original deal still names its holder, and subtracting 1 turns holders 1 to 4 into seats 0 to
    // 3.
    for (int i = 0; i < 52 && next < 0; ++i)
      if (after.card_value[i] >= 0) next = cards[i] - 1;
    const bool trickEnds = (step + 1) % 4 == 0;
    // Figures count the tricks not yet completed: 13 after three cards, 12 after four, 11 after
    // eight.
    EXPECT_EQ(after.ns + after.ew, 13 - (step + 1) / 4) << played;
    // Within a trick the turn passes to the next seat, West (3) being followed by North (0). At a
    // trick's end next is compared with itself, since the winner may be anyone.
    EXPECT_EQ(next, trickEnds ? next : (mover + 1) % 4) << played;
    // The card's value: its side's tricks after it, with the trick it ends
    // when the side's player won it (and leads now).
    const int side = mover % 2;
    // North and South are even seats, East and West odd. If North's card is worth 9 and ends a
    // trick his side wins, after.ns must be 8, and 8 + 1 gives 9; if the other side wins it,
    // after.ns must itself be 9.
    const int won = trickEnds && next % 2 == side;
    EXPECT_EQ(before.card_value[card], (side == 0 ? after.ns : after.ew) + won) << played;
    before = after;
    mover = next;
  }
}

// Cards played at random, each one the rules allow, from the opening lead.
std::vector<std::string> randomPlay(std::mt19937& rng, const std::array<int, 52>& deal, int strain,
                                    int leader, size_t count) {
  std::vector<std::string> played;
  ddsolve::Position position;
  std::string error;
  // Draws from all 52 cards and keeps those the rules accept. The count must not exceed 52: with
  // every card played no draw is accepted, and the loop would not end.
  while (played.size() < count) {
    char name[3];
    dds_card_name(int(rng() % 52), name);
    played.push_back(name);
    // The whole play is checked again with the new card at its end, and a refused card is taken
    // off before the next draw.
    if (!ddsolve::positionAfterPlay(deal, strain, leader, played, &position, &error))
      played.pop_back();
  }
  return played;
}

// One partly played deal in two forms: deal, leader and played are what the C interface takes,
// position is what the engine takes. The leader made the opening lead; the player to move now is
// position.mover.
struct Ending {
  std::string deal, played;
  int leader;
  ddsolve::Position position;
};

// Positions of six to eight tricks left: cheap enough for many threads
// under ThreadSanitizer.
std::vector<Ending> endings(int count) {
  // The fixed seed gives the same endings on each call within a build, so a failure can be
  // repeated.
  std::mt19937 rng(5);
  std::vector<Ending> out;
  for (int i = 0; i < count; ++i) {
    const std::array<int, 52> cards = randomDeal(rng);
    const int strain = i % 5, leader = i % 4;
    // Plays 20 to 28 cards, which is five to seven complete tricks. Counts not divisible by four
    // leave cards on the table: i = 3 plays 23 cards, five tricks and three cards.
    const std::vector<std::string> played = randomPlay(rng, cards, strain, leader, 20 + i % 9);
    Ending ending{dealFrom(cards, i % 4), "", leader, {}};
    for (const std::string& card : played) ending.played += card + " ";
    std::string error;
    // The result needs no check, because randomPlay has already had this very play accepted.
    ddsolve::positionAfterPlay(cards, strain, leader, played, &ending.position, &error);
    out.push_back(ending);
  }
  return out;
}

void expectSameFigures(const dds_figures& got, const engine::Figures& expected,
                       const std::string& what) {
  EXPECT_EQ(got.ns, expected.ns) << what;
  EXPECT_EQ(got.ew, expected.ew) << what;
  for (int i = 0; i < 52; ++i)
    EXPECT_EQ(got.card_value[i], expected.cardValue[i]) << what << " card " << i;
}

// The expected figures are solved beforehand on one thread by the engine, so a difference found
// later comes from the C interface or from threads disturbing one another.
TEST(LibraryC, SolversOnThreadsShareNothing) {
  const std::vector<Ending> positions = endings(8);
  std::vector<engine::Figures> expected;
  engine::Solver engine;
  for (const Ending& e : positions)
    expected.push_back(engine.figures(e.position.cards.data(),
                                      notation::strainAt(e.position.strain),
                                      notation::seatAt(e.position.mover)));
  // Every thread its own handle, the positions in its own order.
  std::vector<std::vector<dds_figures>> got(4, std::vector<dds_figures>(positions.size()));
  // The result rows have their full size before a thread starts, and thread t writes to row t
  // alone, so the threads need no lock.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      Solver solver = newSolver();
      for (size_t i = 0; i < positions.size(); ++i) {
        // Thread t starts at position t and wraps round, so different positions are being solved
        // at the same moment. The comparison below must use the same shift: thread 3's first
        // result belongs to position 3.
        const Ending& e = positions[(i + t) % positions.size()];
        // A failed call is marked with -1, which no number of tricks equals, so the comparison
        // after the join reports it.
        if (dds_figures_pbn(solver.get(), e.deal.c_str(), e.position.strain, e.leader,
                            e.played.c_str(), &got[t][i]) != DDS_OK)
          got[t][i].ns = -1;
      }
    });
  // The results may be read only after every thread has been joined.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t)
    for (size_t i = 0; i < positions.size(); ++i)
      expectSameFigures(
          got[t][i], expected[(i + t) % positions.size()],
          "thread " + std::to_string(t) + ", " + positions[(i + t) % positions.size()].played);
}

TEST(Library, FiguresInOneBatchCall) {
  const std::vector<Ending> endingList = endings(12);
  std::vector<ddsolve::Position> positions;
  for (const Ending& e : endingList) positions.push_back(e.position);
  std::vector<engine::Figures> expected;
  engine::Solver engine;
  for (const ddsolve::Position& p : positions)
    expected.push_back(
        engine.figures(p.cards.data(), notation::strainAt(p.strain), notation::seatAt(p.mover)));
  // Twelve positions on one thread, on fewer threads than positions and on more; the figures must
  // not depend on the number.
  for (int threads : {1, 3, 20}) {
    const std::vector<engine::Figures> got = ddsolve::solveFigures(positions, threads);
    ASSERT_EQ(got.size(), positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      EXPECT_EQ(got[i].ns, expected[i].ns) << i;
      EXPECT_EQ(got[i].cardValue, expected[i].cardValue) << i;
    }
  }
  // An empty batch is a valid request and gives an empty result, even with several threads asked
  // for.
  EXPECT_TRUE(ddsolve::solveFigures({}, 4).empty());
}

// Runs the command through the shell and collects its standard output. A pipe that cannot be
// opened gives an empty text, and the exit status is not passed on, so callers must judge by the
// text.
std::string output(const std::string& command) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return text;
  char buffer[4096];
  // The buffer has no terminating zero, so the number of bytes read must go along with it.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  pclose(pipe);
  return text;
}

// The library's data that a program could write to after start-up: only
// what the compiler's runtime puts in every shared library.
TEST(Library, NoProcessWideWritableState) {
  const std::string symbols = output("objdump -t " LIBRARY_FILE);
  // Without this check an empty listing would pass, as the loop below would find no line to object
  // to.
  ASSERT_NE(symbols.find("dds_table_pbn"), std::string::npos) << "objdump failed";
  const char* const runtime[] = {"completed.0", "__dso_handle", "__TMC_END__", "DW.ref."};
  size_t start = 0;
  for (size_t end; (end = symbols.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = symbols.substr(start, end - start);
    // The blank before and the tab after the name match whole section names, so .data.rel.ro,
    // read-only once relocated, is not taken for .data. The last two sections hold thread-local
    // data.
    const bool writable =
        line.find(" .data\t") != std::string::npos || line.find(" .bss\t") != std::string::npos ||
        line.find(" .tbss\t") != std::string::npos || line.find(" .tdata\t") != std::string::npos;
    // The O flag marks data objects; section names and functions in the listing are passed over.
    if (!writable || line.find(" O ") == std::string::npos) continue;
    bool known = false;
    for (const char* name : runtime) known = known || line.find(name) != std::string::npos;
    EXPECT_TRUE(known) << "writable: " << line;
  }
}

// The first argument is a whole deal and the second lacks a hand: the program must print the first
// result and then an error line for the second, both on standard output. The expected text is
// built from the engine and the JSON writers.
TEST(LibraryC, ProgramInC) {
  const char good[] = "N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ 432.432.7432.T98";
  const std::string text = output(std::string(SOLVE_DEAL) + " '" + good +
                                  "' 'N:AKQJ.T987.65.432 T98.AKQ.JT98.765 765.J65.AKQ.AKQJ'");
  // The deal is wrapped as a PBN tag because this reader takes a file's text, not a bare deal.
  std::array<int, 52> cards = pbn::read(std::string("[Deal \"") + good + "\"]\n")[0].cards;
  const engine::TrickTable table = engine::Solver().table(cards.data());
  const engine::Par par = engine::par(table, notation::Seat::kNorth, engine::Vulnerability::kNone);
  EXPECT_EQ(text, notation::tricksJson(table.rows()) + " " +
                      notation::parJson(par.score, par.contracts) +
                      "\nerror: the Deal has 3 hands\n");
}

}  // namespace
