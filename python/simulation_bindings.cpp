// The simulations in the Python module: leads, contract odds and the cost
// of the cards of a played hand, and the pieces the cluster runner splits
// a run into (deals by number: deal j comes from the seed and j alone).
#include "python/simulation_bindings.h"

#include <pybind11/stl.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ddsolve/play_report.h"
#include "ddsolve/simulation_report.h"
#include "engine/dealer.h"
#include "engine/ordered_run.h"
#include "engine/play_analysis.h"
#include "engine/simulation.h"
#include "engine/simulation_runs.h"
#include "library/deal_position.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"
#include "notation/pbn.h"
#include "notation/table_json.h"
#include "python/arguments.h"
#include "python/interrupts.h"

namespace py = pybind11;

namespace {

// A parse error comes back as text in the result, and here it becomes a Python ValueError. The
// callers run this before they release the GIL, so bad arguments are refused before any dealing
// starts.
notation::DealConstraints constraintsOf(const std::vector<std::string>& arguments) {
  notation::DealConstraints constraints = notation::parseConstraints(arguments);
  if (!constraints.error.empty()) throw py::value_error(constraints.error);
  return constraints;
}

// allowSide goes straight to the parser: the lead and played-hand functions pass false, the
// contract-odds ones true.
notation::Contract contractOf(const std::string& text, bool allowSide) {
  const notation::ParsedContract parsed = notation::parseContract(text, allowSide);
  if (!parsed.error.empty()) throw py::value_error(parsed.error);
  return parsed.contract;
}

// The lead functions call this only for a non-empty text and use kNone otherwise; the
// contract-odds functions pass their text through as given.
engine::Vulnerability vulnerabilityOf(const std::string& text) {
  engine::Vulnerability vulnerability;
  if (!notation::parseVulnerability(text, vulnerability))
    throw py::value_error("bad vulnerability \"" + text + "\" (None, NS, EW or All)");
  return vulnerability;
}

// Deals are counted from 0 in the code but from 1 in messages, so number 0 is reported as deal 1.
std::string gaveUp(std::uint64_t number) {
  return "the dealer found no deal meeting the constraints for deal " + std::to_string(number + 1) +
         " within its attempts";
}

// A lead problem as ddsolve lead checks it.
struct LeadProblem {
  // The contract is declared before the constraints and so is parsed first: when both are bad, the
  // contract's error is the one raised.
  LeadProblem(const std::string& contractText, const std::vector<std::string>& arguments)
      : contract(contractOf(contractText, false)), constraints(constraintsOf(arguments)) {
    // Each part has parsed by now; this check looks at the two together and can still refuse the
    // pair.
    const std::string problem = leadProblemError(contract, constraints);
    if (!problem.empty()) throw py::value_error(problem);
  }
  notation::Contract contract;
  notation::DealConstraints constraints;
};

// A run's summary, fed deal by deal, reported as the command reports it.
class LeadRun {
 public:
  // Members are built in the order they are declared, and summary_ reads problem_ and
  // vulnerability_, so it must stay after both. withScore_ records whether vul was given at all,
  // because an empty text also ends up as kNone and the two could not be told apart later.
  LeadRun(const std::string& contract, const std::vector<std::string>& constraints,
          const std::string& vul)
      : problem_(contract, constraints),
        withScore_(!vul.empty()),
        vulnerability_(vul.empty() ? engine::Vulnerability::kNone : vulnerabilityOf(vul)),
        summary_(problem_.contract, vulnerability_) {
    // This dealer deals nothing. It is built to learn whether the constraints can be dealt, so
    // that a bad set fails here and not at the first block of deals.
    const engine::Dealer dealer(problem_.constraints);
    if (!dealer.error().empty()) throw py::value_error(dealer.error());
  }
  // values: 52 bytes a deal, every lead's defenders' tricks + 1 (0: not a lead).
  void add(const py::bytes& values) {
    const std::string bytes = values;
    // Only whole groups of 52 are read: 104 bytes add two deals, 110 bytes add the same two and
    // leave the last 6 unread, and an empty buffer adds none.
    for (std::size_t at = 0; at + 52 <= bytes.size(); at += 52) {
      engine::Figures leads;
      // Undoes the shift made by leadValues: byte 0 becomes -1, byte 1 means 0 tricks and byte 14
      // means 13. Going through uint8_t keeps the result the same whether char is signed or not.
      for (int card = 0; card < 52; ++card)
        leads.cardValue[card] = int(std::uint8_t(bytes[at + card])) - 1;
      summary_.add(leads);
    }
  }
  // The seed and the time come from the caller, as this object neither deals nor measures anything
  // itself.
  std::string report(std::uint64_t seed, double seconds) const {
    return leadReport(summary_, problem_.contract, vulnerability_, withScore_, seed, seconds);
  }
  std::uint64_t deals() const { return summary_.deals(); }

 private:
  LeadProblem problem_;
  bool withScore_;
  engine::Vulnerability vulnerability_;
  engine::LeadSummary summary_;
};

// Deals first .. first + count - 1: every lead's figures, 52 bytes a deal.
py::bytes leadValues(const std::string& contract, const std::vector<std::string>& constraints,
                     const py::object& seedValue, const py::object& firstValue,
                     const py::object& countValue) {
  const LeadProblem problem(contract, constraints);
  const std::uint64_t seed = seedOf(seedValue), first = dealCountOf(firstValue, "first deal"),
                      count = dealCountOf(countValue);
  // Both outlive the block below: a failure inside it is kept as text and raised once the GIL is
  // held again.
  std::string values, error;
  InterruptCheck interrupt;
  {
    // Other Python threads can run while the deals are solved. The loop works on C++ values parsed
    // beforehand, and the bytes object is made after the block.
    py::gil_scoped_release release;
    const engine::Dealer dealer(problem.constraints);
    engine::Solver solver;
    error = dealer.error();
    // A dealer error set just above keeps the loop from starting. With first 100 and count 3 the
    // deals are 100, 101 and 102; a count of 0 gives empty bytes.
    for (std::uint64_t number = first; error.empty() && number < first + count; ++number) {
      // Looked at once a deal, so an interrupt waits for the deal being solved to finish.
      if (interrupt.interrupted()) break;
      engine::DealCards cards;
      // One deal that can't be found fails the whole call: the values gathered so far are dropped
      // when the error is raised.
      if (!dealer.deal(seed, number, cards)) {
        error = gaveUp(number);
        break;
      }
      const engine::Figures leads = engine::solveLeads(solver, cards, problem.contract);
      // The shift by one lets -1, a card that is no lead, be stored as byte 0. LeadRun::add takes
      // it off again, so the two must change together.
      for (int card = 0; card < 52; ++card) values += char(leads.cardValue[card] + 1);
    }
  }
  // This has to come before the return: an interrupted loop leaves error empty, and the short
  // buffer would otherwise pass for a full block.
  interrupt.raiseIfInterrupted();
  if (!error.empty()) throw py::value_error(error);
  return py::bytes(values);
}

// Gathers trick tables made elsewhere, such as the first item dealTables returns, and turns them
// into the summary JSON. The contracts and vulnerability are fixed at construction; tables can
// then be added in blocks of different sizes.
class TableRun {
 public:
  TableRun(const std::vector<std::string>& contracts, const std::vector<std::string>& constraints,
           const std::string& vul)
      : vulnerability_(vulnerabilityOf(vul)), summary_(contractsOf(contracts), vulnerability_) {
    // Built just to check the constraints; neither they nor the dealer are kept, since add
    // receives finished tables.
    const engine::Dealer dealer(constraintsOf(constraints));
    if (!dealer.error().empty()) throw py::value_error(dealer.error());
  }
  // tables: 20 bytes a deal, tricks[declarer][strain].
  void add(const py::bytes& tables) {
    const std::string bytes = tables;
    for (std::size_t at = 0; at + 20 <= bytes.size(); at += 20) {
      engine::TrickTable table;
      // Five strains follow each other for one declarer: byte 7 is declarer 7 / 5 = 1, strain 7 %
      // 5 = 2. dealTables writes in this layout, so a change here needs the same change there.
      for (int i = 0; i < 20; ++i)
        table.tricks(notation::declarerAt(i / 5), notation::strainAt(i % 5)) = bytes[at + i];
      summary_.add(table);
    }
  }
  std::string summary(std::uint64_t seed) const {
    return tableSummaryJson(summary_, vulnerability_, seed);
  }

 private:
  // Static, because the constructor calls it while summary_ is still to be built. The first text
  // that doesn't parse throws, and no object is made.
  static std::vector<notation::Contract> contractsOf(const std::vector<std::string>& texts) {
    std::vector<notation::Contract> contracts;
    for (const std::string& text : texts) contracts.push_back(contractOf(text, true));
    return contracts;
  }
  engine::Vulnerability vulnerability_;
  engine::TableSummary summary_;
};

// Deals first .. first + count - 1: their tables (20 bytes a deal) and, with
// lines, ddsolve simulate --deals's line of each.
py::tuple dealTables(const std::vector<std::string>& constraints, const py::object& seedValue,
                     const py::object& firstValue, const py::object& countValue, bool lines) {
  const notation::DealConstraints parsed = constraintsOf(constraints);
  const std::uint64_t seed = seedOf(seedValue), first = dealCountOf(firstValue, "first deal"),
                      count = dealCountOf(countValue);
  std::string tables, error;
  std::vector<std::string> texts;
  InterruptCheck interrupt;
  {
    py::gil_scoped_release release;
    const engine::Dealer dealer(parsed);
    engine::Solver solver;
    error = dealer.error();
    for (std::uint64_t number = first; error.empty() && number < first + count; ++number) {
      if (interrupt.interrupted()) break;
      engine::DealCards cards;
      if (!dealer.deal(seed, number, cards)) {
        error = gaveUp(number);
        break;
      }
      const engine::TrickTable table = solver.table(cards.data());
      // Row i / 5 and column i % 5, the order TableRun::add reads back. Trick counts run from 0 to
      // 13, so each fits in one byte.
      for (int i = 0; i < 20; ++i) tables += char(table.rows()[i / 5][i % 5]);
      // The line numbers deals from 1, so the deal asked for as 0 has "number":1. Without lines,
      // texts stays empty and the tuple's second item is an empty list.
      if (lines)
        texts.push_back("{\"number\":" + std::to_string(number + 1) + ",\"deal\":\"" +
                        pbn::dealText(cards) +
                        "\",\"tricks\":" + notation::tricksJson(table.rows()) + "}");
    }
  }
  interrupt.raiseIfInterrupted();
  if (!error.empty()) throw py::value_error(error);
  return py::make_tuple(py::bytes(tables), texts);
}

// ddsolve lead's and simulate's whole runs on this machine's threads.
std::string leadText(const std::string& contract, const std::vector<std::string>& constraints,
                     const py::object& count, const py::object& seedValue, const std::string& vul,
                     const py::object& threads) {
  const LeadProblem problem(contract, constraints);
  engine::RunSettings settings;
  settings.count = dealCountOf(count);
  settings.seed = seedOf(seedValue);
  settings.threads = threadsOf(threads);
  const std::uint64_t seed = settings.seed;
  InterruptCheck interrupt;
  std::string error;
  bool solved;
  // The time reported covers building the dealer as well as solving. A steady clock isn't moved by
  // changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  engine::LeadSummary summary(problem.contract,
                              vul.empty() ? engine::Vulnerability::kNone : vulnerabilityOf(vul));
  {
    py::gil_scoped_release release;
    const engine::Dealer dealer(problem.constraints);
    // The callback adds to summary without a lock of its own, so it relies on runLeads making
    // these calls one at a time. Returning false asks the run to stop; the deal just delivered has
    // been counted by then.
    solved = engine::runLeads(
        dealer, problem.contract, settings,
        [&](std::uint64_t, const engine::DealCards&, const engine::Figures& leads) {
          summary.add(leads);
          return !interrupt.interrupted();
        },
        error);
  }
  // Tested before solved, so a run that its callback stopped ends as an interrupt whatever
  // runLeads returned.
  interrupt.raiseIfInterrupted();
  if (!solved) throw py::value_error(error);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return leadReport(summary, problem.contract,
                    vul.empty() ? engine::Vulnerability::kNone : vulnerabilityOf(vul), !vul.empty(),
                    seed, seconds);
}

std::string simulateText(const std::vector<std::string>& constraints,
                         const std::vector<std::string>& contracts, const py::object& count,
                         const py::object& seedValue, const std::string& vul,
                         const py::object& threads) {
  // Constraints, contracts and vulnerability are parsed in this order, before the numeric
  // settings, so the first bad one decides which error the caller sees.
  const notation::DealConstraints parsed = constraintsOf(constraints);
  std::vector<notation::Contract> parsedContracts;
  for (const std::string& text : contracts) parsedContracts.push_back(contractOf(text, true));
  const engine::Vulnerability vulnerability = vulnerabilityOf(vul);
  engine::TableSummary summary(parsedContracts, vulnerability);
  engine::RunSettings settings;
  settings.count = dealCountOf(count);
  settings.seed = seedOf(seedValue);
  settings.threads = threadsOf(threads);
  InterruptCheck interrupt;
  std::string error;
  bool solved;
  {
    py::gil_scoped_release release;
    const engine::Dealer dealer(parsed);
    // As in leadText, summary is changed without a lock and a false return asks for a stop.
    solved = engine::runTables(
        dealer, settings,
        [&](std::uint64_t, const engine::DealCards&, const engine::TrickTable& table) {
          summary.add(table);
          return !interrupt.interrupted();
        },
        error);
  }
  interrupt.raiseIfInterrupted();
  if (!solved) throw py::value_error(error);
  return tableSummaryJson(summary, vulnerability, settings.seed);
}

// What each card of a played hand cost: the cards in play order from the
// opening lead, as ddsolve play reports a game.
py::dict playCosts(const std::string& deal, const std::string& contractText,
                   const std::vector<std::string>& played) {
  std::array<int, 52> cards;
  std::string error;
  if (!ddsolve::readDeal(deal, &cards, &error)) throw py::value_error(error);
  const notation::Contract contract = contractOf(contractText, false);
  const int leader = notation::index(engine::openingLeader(contract));
  // The cards into tricks by seat, each checked as it is played.
  std::vector<std::array<int, 4>> tricks;
  // Carried from one card to the next: after each accepted card it tells whose turn follows, and
  // the check of the 52nd card still needs it as it stood after the 51st.
  ddsolve::Position position;
  std::vector<std::string> sofar;
  int seat = leader;
  for (const std::string& name : played) {
    sofar.push_back(name);
    // positionAfterPlay can't be used for this card, so its checks are made by hand.
    // position.cards holds the owner's seat plus one: with mover 2 to play, the card's entry must
    // be 3.
    if (sofar.size() == 52) {
      // The last card ends the hand (no position after it): the one card left.
      const int last = ddsolve::cardIndexOf(name);
      const std::string which = "card 52 (\"" + name + "\")";
      if (last < 0) throw py::value_error(which + " is not a card");
      if (position.cards[last] != position.mover + 1)
        throw py::value_error(which + " is not in " +
                              notation::seatName(notation::seatAt(position.mover)) + "'s hand");
    } else if (!ddsolve::positionAfterPlay(cards, notation::index(contract.strain), leader, sofar,
                                           &position, &error)) {
      throw py::value_error(error);
    }
    // Cards 1, 5, 9 and so on open a new trick. The -1 entries stand for seats that haven't
    // played, and some remain if the play stops in mid-trick.
    if ((sofar.size() - 1) % 4 == 0) tricks.push_back({-1, -1, -1, -1});
    // Stored by seat and not by turn: a card led by seat 3 goes into slot 3, and the order of play
    // is left to be worked out from the leader.
    tricks.back()[seat] = ddsolve::cardIndexOf(name);
    // Taking the next seat from the position, not by counting round the table, gives the lead to
    // the winner once a trick is complete.
    seat = position.mover;
  }
  engine::PlayAnalysis analysis;
  InterruptCheck interrupt;
  {
    py::gil_scoped_release release;
    engine::Solver solver;
    analysis = engine::analysePlay(solver, cards, contract, notation::seatAt(leader), tricks,
                                   [&] { return !interrupt.interrupted(); });
  }
  interrupt.raiseIfInterrupted();
  if (!analysis.error.empty()) throw py::value_error(analysis.error);
  // Python objects are built from here on, which needs the GIL that the block above has given
  // back.
  py::list list;
  for (const engine::PlayedCard& card : analysis.cards) {
    py::dict entry;
    entry["card"] = notation::cardName(card.card);
    entry["seat"] = std::string(1, notation::seatLetter(card.seat));
    entry["cost"] = card.cost();
    entry["tricks"] = card.tricks;
    list.append(entry);
  }
  py::dict out, taken;
  out["contract"] = notation::contractText(contract);
  out["dd"] = analysis.doubleDummy;
  out["cards"] = list;
  taken["declarer"] = analysis.declarerTaken;
  taken["defenders"] = analysis.defendersTaken;
  out["taken"] = taken;
  out["result"] = analysis.result;
  return out;
}

// For the cluster runner: ddsolve play's JSON line of every game, given as
// (file, game, board, deal, play) with play as _read_pbn gives it, the games
// analysed on threads.
using PlayedGame =
    std::tuple<py::bytes, int, py::bytes, std::string,
               std::tuple<int, int, int, int, int, std::vector<std::array<int, 4>>, py::bytes>>;

// Checks and copies the games first, then analyses them on threads. A contract, leader or deal
// that can't be used fails the whole call, while an error that came with a game's play, or arose
// in its analysis, becomes that game's own line.
std::vector<std::string> playLines(const std::vector<PlayedGame>& games,
                                   const py::object& threadsValue) {
  // Plain C++ copies of what Python passed in, so the worker threads touch no Python objects.
  struct Game {
    std::string file, board, error;
    int game;
    std::array<int, 52> cards;
    notation::Contract contract;
    notation::Seat leader;
    std::vector<std::array<int, 4>> tricks;
  };
  std::vector<Game> work;
  for (const auto& [file, game, board, deal, play] : games) {
    const auto& [level, strain, doubling, declarer, leader, tricks, error] = play;
    // These numbers index seats and strains below, so they are checked before being converted.
    if (level < 1 || level > 7 || strain < 0 || strain > 4 || doubling < 0 || doubling > 2 ||
        declarer < 0 || declarer > 3 || leader < 0 || leader > 3)
      throw py::value_error("bad contract or leader");
    // The values are matched to the fields by position, so this list must follow the order in
    // which Game declares them. The contract starts empty and is filled in next.
    Game entry{file, board, error, game, {}, {}, notation::seatAt(leader), tricks};
    entry.contract.level = level;
    entry.contract.strain = notation::strainAt(strain);
    entry.contract.doubling = doubling;
    entry.contract.declarer = notation::declarerAt(declarer);
    std::string dealError;
    if (!ddsolve::readDeal(deal, &entry.cards, &dealError)) throw py::value_error(dealError);
    work.push_back(std::move(entry));
  }
  const int threads = threadsOf(threadsValue);
  std::vector<std::string> lines;
  // Stays released until the function returns. That works because lines is a C++ vector, turned
  // into a Python list only afterwards.
  py::gil_scoped_release release;
  engine::runOrdered<std::string>(
      work.size(), threads, std::size_t(threads) * 2,
      [&work] {
        // Each call of the outer function makes a job with a solver of its own, so jobs from
        // separate calls share no solver. The shared_ptr keeps the job copyable, and copies of one
        // job use the same solver.
        return [&work, solver = std::make_shared<engine::Solver>()](std::uint64_t k) {
          const Game& game = work[k];
          // A game that arrived with an error skips the analysis and goes straight to the error
          // line.
          std::string error = game.error;
          if (error.empty()) {
            const engine::PlayAnalysis analysis =
                engine::analysePlay(*solver, game.cards, game.contract, game.leader, game.tricks);
            if (analysis.error.empty()) return playReportJson(game.board, game.contract, analysis);
            error = analysis.error;
          }
          return notation::boardErrorJson(game.file, game.game, game.board, error);
        };
      },
      [&](std::uint64_t, std::string line) {
        // The index is ignored, so line k belongs to game k only as long as runOrdered hands
        // results over in index order.
        lines.push_back(std::move(line));
        return true;
      });
  return lines;
}

}  // namespace

// play_costs alone names its arguments, so it alone can be called with keywords; the others take
// theirs by position, and reordering their parameters would break callers.
void bindSimulations(py::module_& m) {
  m.def("_lead_text", &leadText);
  m.def("_simulate_text", &simulateText);
  m.def("play_costs", &playCosts, py::arg("deal"), py::arg("contract"), py::arg("played"),
        "What each card of a played hand cost against best play.");
  py::class_<LeadRun>(m, "_LeadRun")
      .def(py::init<const std::string&, const std::vector<std::string>&, const std::string&>())
      .def("add", &LeadRun::add)
      .def("report", &LeadRun::report)
      .def_property_readonly("deals", &LeadRun::deals);
  py::class_<TableRun>(m, "_TableRun")
      .def(py::init<const std::vector<std::string>&, const std::vector<std::string>&,
                    const std::string&>())
      .def("add", &TableRun::add)
      .def("summary", &TableRun::summary);
  // The bytes from _lead_values are what _LeadRun.add takes, and the first item from _deal_tables
  // is what _TableRun.add takes.
  m.def("_lead_values", &leadValues);
  m.def("_deal_tables", &dealTables);
  m.def("_play_lines", &playLines);
}
