// The Python module's engine part, ddsolve._ddsolve: deals as PBN strings,
// seats and strains as letters, tables keyed by seat and strain. Every solve
// lets go of the interpreter lock, so Python threads solve in parallel.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/batch_pool.h"
#include "engine/dealer.h"
#include "engine/engine.h"
#include "engine/par.h"
#include "engine/thread_limit.h"
#include "library/deal_position.h"
#include "notation/board_rotation.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"
#include "notation/pbn.h"
#include "notation/pbn_play.h"
#include "notation/report_json.h"
#include "notation/table_json.h"
#include "python/arguments.h"
#include "python/interrupts.h"
#include "python/simulation_bindings.h"

namespace py = pybind11;

namespace {

// The position in each array is the seat or strain index that notation::seatAt and strainAt take,
// so the order must not change. The same strings are the keys of the table dictionaries.
const char* const kSeats[4] = {"N", "E", "S", "W"};
const char* const kStrains[5] = {"S", "H", "D", "C", "NT"};

std::string upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for a negative char,
  // which a non-ASCII byte can be.
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Accepts a letter or a full name in either case, so "s" and "South" both give 2.
int seatOf(const std::string& name) {
  const std::string s = upper(name);
  const char* const names[4] = {"NORTH", "EAST", "SOUTH", "WEST"};
  for (int seat = 0; seat < 4; ++seat)
    if (s == kSeats[seat] || s == names[seat]) return seat;
  throw py::value_error("bad seat \"" + name + "\" (N, E, S or W)");
}

int strainOf(const std::string& name) {
  const std::string s = upper(name);
  for (int strain = 0; strain < 5; ++strain)
    if (s == kStrains[strain]) return strain;
  // A lone N is a second spelling of notrump. It is tested here because kStrains holds only the
  // form used as a key, NT.
  if (s == "N") return notation::index(notation::Strain::kNotrump);
  throw py::value_error("bad strain \"" + name + "\" (S, H, D, C or NT)");
}

// The forms a PBN Vulnerable tag and ddsolve's --vul take.
engine::Vulnerability vulnerabilityOf(const std::string& name) {
  // Left unset on purpose: it is read only when parseVulnerability returns true.
  engine::Vulnerability vulnerability;
  if (notation::parseVulnerability(name, vulnerability)) return vulnerability;
  throw py::value_error("bad vulnerability \"" + name + "\" (None, NS, EW or All)");
}

// Turns readDeal's false result and error text into a ValueError, so callers continue only with
// cards that were read successfully.
std::array<int, 52> dealOf(const std::string& text) {
  std::array<int, 52> cards;
  std::string error;
  if (!ddsolve::readDeal(text, &cards, &error)) throw py::value_error(error);
  return cards;
}

// The deal, strain and leader are converted as arguments of one call, and C++ does not fix their
// order. When several are bad, which one is reported is therefore open.
ddsolve::Position positionOf(const std::string& deal, const std::string& strain,
                             const std::string& leader, const std::vector<std::string>& played) {
  ddsolve::Position position;
  std::string error;
  if (!ddsolve::positionAfterPlay(dealOf(deal), strainOf(strain), seatOf(leader), played, &position,
                                  &error))
    throw py::value_error(error);
  return position;
}

// Creates Python objects, so the interpreter lock must be held. Rows go in as N, E, S, W and
// strains as S, H, D, C, NT, the order Python then iterates them in.
py::dict tableDict(const engine::TrickTable& table) {
  py::dict out;
  for (int declarer = 0; declarer < 4; ++declarer) {
    py::dict row;
    for (int strain = 0; strain < 5; ++strain)
      row[kStrains[strain]] =
          table.tricks(notation::declarerAt(declarer), notation::strainAt(strain));
    out[kSeats[declarer]] = row;
  }
  return out;
}

// A table as table() gives it back into the engine's form.
engine::TrickTable tableOf(const py::dict& table) {
  engine::TrickTable out;
  for (int declarer = 0; declarer < 4; ++declarer) {
    // Testing for the key first gives a ValueError that names the missing row, where a plain
    // lookup would raise KeyError. Additional keys in the dictionary are ignored.
    if (!table.contains(kSeats[declarer]))
      throw py::value_error(std::string("the table has no row for ") + kSeats[declarer]);
    const py::dict row = table[kSeats[declarer]].cast<py::dict>();
    for (int strain = 0; strain < 5; ++strain) {
      if (!row.contains(kStrains[strain]))
        throw py::value_error(std::string("the table's row ") + kSeats[declarer] + " has no " +
                              kStrains[strain]);
      const int tricks = row[kStrains[strain]].cast<int>();
      // A deal has 13 tricks, so nothing outside 0 to 13 from a caller's dictionary reaches the
      // par calculation.
      if (tricks < 0 || tricks > 13) throw py::value_error("tricks are 0 to 13");
      out.tricks(notation::declarerAt(declarer), notation::strainAt(strain)) = tricks;
    }
  }
  return out;
}

// The contracts become a Python list of strings through the conversions in pybind11/stl.h.
py::dict parDict(const engine::Par& par) {
  py::dict out;
  out["score"] = par.score;
  out["contracts"] = par.contracts;
  return out;
}

py::dict figuresDict(const engine::Figures& figures, double milliseconds) {
  py::dict out, cards;
  out["ns"] = figures.ns;
  out["ew"] = figures.ew;
  // A best card of -1 means there is none and becomes None. The py::object wrapper gives both
  // branches of the conditional a common type.
  out["best"] =
      figures.best >= 0 ? py::object(py::str(notation::cardName(figures.best))) : py::none();
  // A negative value marks a card the mover cannot play; it is left out, so the keys are just the
  // playable cards.
  for (int i = 0; i < 52; ++i)
    if (figures.cardValue[i] >= 0) cards[py::str(notation::cardName(i))] = figures.cardValue[i];
  out["cards"] = cards;
  out["nodes"] = figures.nodes;
  // As ddsolve figures writes it: tenths of a millisecond.
  char text[32];
  // Printing and reading back rounds to one decimal: 3.27 becomes "3.3" and then 3.3.
  std::snprintf(text, sizeof text, "%.1f", milliseconds);
  out["ms"] = std::stod(text);
  return out;
}

// How often a batch looks for Ctrl-C while it waits for its next board.
constexpr std::chrono::milliseconds kSignalPoll{20};

// The steady clock never runs backwards, so a change of the system time cannot distort a duration.
double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A solver the caller keeps: its table stays across the calls of one deal.
// One call at a time runs on it; calls from other threads wait.
class PySolver {
 public:
  explicit PySolver(std::size_t tableBytes) : solver_(tableBytes) {}

  py::dict table(const std::string& deal) {
    // The deal is read before either lock changes hands, so a bad one fails at once and does not
    // wait for another thread's solve.
    const std::array<int, 52> cards = dealOf(deal);
    engine::TrickTable result;
    {
      // The interpreter lock is released before waiting for the mutex; waiting with it held would
      // stall the other Python threads for a whole solve. At the end of the block the guards go in
      // reverse order, so the solver is free before the interpreter lock is requested again.
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      result = solver_.table(cards.data());
    }
    // Outside the block because building the dictionary needs the interpreter lock back.
    return tableDict(result);
  }

  py::dict figures(const std::string& deal, const std::string& strain, const std::string& leader,
                   const std::vector<std::string>& played) {
    const ddsolve::Position p = positionOf(deal, strain, leader, played);
    engine::Figures result;
    double milliseconds;
    {
      py::gil_scoped_release release;
      std::lock_guard<std::mutex> lock(mutex_);
      // The clock starts once the mutex is held, so time spent waiting for another call is not
      // counted.
      const auto start = std::chrono::steady_clock::now();
      result =
          solver_.figures(p.cards.data(), notation::strainAt(p.strain), notation::seatAt(p.mover));
      milliseconds = millisecondsSince(start);
    }
    return figuresDict(result, milliseconds);
  }

  int tricks(const std::string& deal, const std::string& strain, const std::string& leader,
             const std::vector<std::string>& played) {
    const ddsolve::Position p = positionOf(deal, strain, leader, played);
    // Both guards last until the function returns. That works without an inner block because the
    // result is a plain int, and pybind11 makes the Python number only after the lock is back.
    py::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(mutex_);
    return solver_.tricks(p.cards.data(), notation::strainAt(p.strain), notation::seatAt(p.mover));
  }

  std::uint64_t nodes() const { return solver_.nodes(); }

 private:
  engine::Solver solver_;
  std::mutex mutex_;
};

// Works in three stages: read every deal with the interpreter lock held, solve them on a pool with
// it released, then build the dictionaries with it held again. The result has one table per deal
// in the order given, or an exception and no partial list.
py::list tables(const std::vector<std::string>& deals, const py::object& threads) {
  std::vector<std::array<int, 52>> cards;
  cards.reserve(deals.size());
  // The number in the message is the Python list index, so the first deal is "deal 0".
  for (size_t i = 0; i < deals.size(); ++i) {
    std::string error;
    std::array<int, 52> deal;
    if (!ddsolve::readDeal(deals[i], &deal, &error))
      throw py::value_error("deal " + std::to_string(i) + ": " + error);
    cards.push_back(deal);
  }
  // Checked even when the list is empty, so a bad thread count is refused either way.
  const int count = threadsOf(threads);
  std::vector<engine::TrickTable> solved;
  // Constructed while the interpreter lock is still held, because its constructor imports Python's
  // threading module.
  InterruptCheck interrupt;
  if (!cards.empty()) {
    py::gil_scoped_release release;
    // The pointers refer to elements of cards, which is no longer changed and outlives the pool
    // declared in this inner block.
    std::vector<const int*> pointers;
    for (const std::array<int, 52>& deal : cards) pointers.push_back(deal.data());
    engine::BatchPool pool(pointers, std::size_t(count));
    bool stopped = false;
    // Waits for the boards in index order, in slices of kSignalPoll. Each slice that ends without
    // the board gives interrupted() a chance to run Python's signal handlers; once it returns
    // true, both loops end.
    for (std::size_t i = 0; i < cards.size() && !stopped; ++i)
      while (!stopped && !pool.waitFor(i, std::chrono::steady_clock::now() + kSignalPoll))
        stopped = interrupt.interrupted();
    // A stopped pool is still waited for, and its tables are then not copied, since the exception
    // below replaces the result.
    if (stopped) pool.stop();
    pool.wait();
    for (std::size_t i = 0; i < cards.size() && !stopped; ++i) solved.push_back(pool.table(i));
  }
  // Must come after the block above, because restoring the Python error needs the interpreter
  // lock. It throws if a handler raised, so the list below is built only for a complete run.
  interrupt.raiseIfInterrupted();
  py::list out;
  for (const engine::TrickTable& table : solved) out.append(tableDict(table));
  return out;
}

// Takes either a dictionary as table() returns it or a deal string, which is solved first. Dealer
// and vulnerability are converted before that, so a bad one fails without the cost of a solve.
py::dict parOf(py::object dealOrTable, const std::string& dealer, const std::string& vul) {
  const int dealerSeat = seatOf(dealer);
  const engine::Vulnerability vulnerability = vulnerabilityOf(vul);
  engine::TrickTable table;
  if (py::isinstance<py::dict>(dealOrTable)) {
    table = tableOf(dealOrTable.cast<py::dict>());
  } else {
    const std::array<int, 52> cards = dealOf(dealOrTable.cast<std::string>());
    // The string has been converted by now, so the lock can go. It returns at the end of this
    // branch, before parDict creates Python objects.
    py::gil_scoped_release release;
    // The solver is a temporary, so nothing it learns is kept for the next call.
    table = engine::Solver().table(cards.data());
  }
  return parDict(engine::par(table, notation::seatAt(dealerSeat), vulnerability));
}

// For the cluster runner: a PBN file's boards as ddsolve table reads them.
// Text fields are bytes, as the file holds them.
py::list readPbn(const py::bytes& text) {
  py::list out;
  for (const pbn::Board& board : pbn::read(std::string(text))) {
    py::dict entry;
    entry["game"] = board.game;
    // Bytes, because a file may hold text that is not UTF-8, and converting that to a Python str
    // would raise an error.
    entry["board"] = py::bytes(board.number);
    entry["error"] = py::bytes(board.error);
    entry["dealer"] = notation::index(board.dealer);
    entry["vul"] = static_cast<int>(board.vulnerability);
    // A board with an error gets an empty deal string, so its cards are not presented as a deal.
    entry["deal"] = board.error.empty() ? pbn::dealText(board.cards) : std::string();
    // The board itself travels along as an opaque _PbnGame, which _pbn_text and _pbn_separator
    // take back.
    entry["record"] = board;
    // The played cards, for the cluster's play: (level, strain, doubling,
    // declarer, leader, tricks by seat, error), None without a Play tag.
    const std::optional<notation::PlayRecord> play = notation::readPlayRecord(board);
    if (play)
      entry["play"] =
          py::make_tuple(play->contract.level, notation::index(play->contract.strain),
                         play->contract.doubling, notation::index(play->contract.declarer),
                         notation::index(play->leader), play->tricks, py::bytes(play->error));
    else
      entry["play"] = py::none();
    out.append(entry);
  }
  return out;
}

// For the cluster runner: ddsolve table's JSON line of every board, boards
// given as (number, deal, dealer, vulnerability), solved on threads.
std::vector<std::string> tableLines(
    const std::vector<std::tuple<py::bytes, std::string, int, int>>& boards,
    const py::object& threads) {
  // Owns C++ copies of all a board needs, so that solving and writing can run without the
  // interpreter lock.
  struct Board {
    std::string number, deal;
    int dealer, vulnerability;
    std::array<int, 52> cards;
  };
  std::vector<Board> work;
  for (const auto& [number, deal, dealer, vulnerability] : boards) {
    // Needed because neither conversion below would refuse a bad number: seatAt keeps only the low
    // two bits, so dealer 4 would pass as North, and the vulnerability is cast straight to the
    // enum.
    if (dealer < 0 || dealer > 3 || vulnerability < 0 || vulnerability > 3)
      throw py::value_error("bad dealer or vulnerability");
    work.push_back({std::string(number), deal, dealer, vulnerability, dealOf(deal)});
  }
  const int count = threadsOf(threads);
  // Sized in advance so that lines[i] belongs to boards[i].
  std::vector<std::string> lines(work.size());
  // Released until the function returns, so nothing below may touch a Python object. pybind11
  // converts the finished lines after the lock is back.
  py::gil_scoped_release release;
  if (work.empty()) return lines;
  // Collected only once work is complete, because a push_back that grows the vector moves the
  // boards and their card arrays.
  std::vector<const int*> deals;
  for (const Board& board : work) deals.push_back(board.cards.data());
  engine::BatchPool pool(deals, std::size_t(count));
  pool.wait();
  for (size_t i = 0; i < work.size(); ++i) {
    const Board& board = work[i];
    const engine::TrickTable& table = pool.table(i);
    const auto vulnerability = static_cast<engine::Vulnerability>(board.vulnerability);
    const engine::Par par = engine::par(table, notation::seatAt(board.dealer), vulnerability);
    notation::DealResults results;
    // Copies 4 declarers by 5 strains, 20 numbers, as one run. Number 7 is row 1, strain 2: East
    // in diamonds.
    std::copy(&table.rows()[0][0], &table.rows()[0][0] + 20, &results.tricks[0][0]);
    results.parScore = par.score;
    results.parContracts = par.contracts;
    // The deal is written from the cards that were read, not from the caller's string.
    lines[i] = notation::boardJson(board.number, pbn::dealText(board.cards),
                                   notation::seatAt(board.dealer), vulnerability, results,
                                   pool.milliseconds(i));
  }
  return lines;
}

// For the cluster runner's --pbn: the game as ddsolve table --pbn writes it,
// with the double-dummy tags of its table (as table() gives it), or as it
// was read when the table is None.
py::bytes pbnText(const pbn::Board& board, const py::object& table) {
  // Without a table, write receives a null pointer in place of results.
  if (table.is_none()) return py::bytes(pbn::write(board, nullptr));
  const engine::TrickTable tricks = tableOf(table.cast<py::dict>());
  // Par is worked out again from the given table with the game's own dealer and vulnerability, so
  // the caller passes tricks only.
  const engine::Par par = engine::par(tricks, board.dealer, board.vulnerability);
  notation::DealResults results;
  std::copy(&tricks.rows()[0][0], &tricks.rows()[0][0] + 20, &results.tricks[0][0]);
  results.parScore = par.score;
  results.parContracts = par.contracts;
  return py::bytes(pbn::write(board, &results));
}

// What goes between the last game written of one file (its text as
// written) and the first of the next.
py::bytes pbnSeparator(const py::bytes& written, const pbn::Board& board) {
  return py::bytes(pbn::fileSeparator(std::string(written), board.lineEnd));
}

std::string boardErrorLine(const py::bytes& file, int game, const py::bytes& board,
                           const py::bytes& error) {
  return notation::boardErrorJson(std::string(file), game, std::string(board), std::string(error));
}

// ddsolve deal's deals for constraints checked once: deals first .. first +
// count - 1 of the run seed as it writes them, a PBN deal string from North,
// or with pbn the board's four tags (deal j is made from the seed and j
// alone, so any range can be made anywhere).
class DealMaker {
 public:
  // Bad constraints can fail at two points: constraintsOf throws on text that does not parse,
  // before the dealer is built, and the dealer then reports its own error here.
  explicit DealMaker(const std::vector<std::string>& constraints)
      : dealer_(constraintsOf(constraints)) {
    if (!dealer_.error().empty()) throw py::value_error(dealer_.error());
  }

  std::vector<std::string> texts(const py::object& seedValue, const py::object& firstValue,
                                 const py::object& countValue, bool pbn) const {
    // Both first and count are at most 10^12, so first + count stays far below the 64-bit limit in
    // the loop.
    const std::uint64_t seed = seedOf(seedValue), first = dealCountOf(firstValue, "first deal"),
                        count = dealCountOf(countValue);
    // Holds a failure until the interpreter lock is back and a pending interrupt has been raised,
    // which takes precedence over it.
    std::string error;
    std::vector<std::string> texts;
    InterruptCheck interrupt;
    {
      py::gil_scoped_release release;
      // Deals are numbered from 0 but boards and messages from 1: first 5 with count 3 makes deals
      // 5, 6 and 7, written as boards 6, 7 and 8. A count of 0 gives an empty list.
      for (std::uint64_t number = first; number < first + count; ++number) {
        engine::DealCards cards;
        // Asked before every deal, which is cheap because interrupted() mostly just compares the
        // clock with its next due time.
        if (interrupt.interrupted()) break;
        if (!dealer_.deal(seed, number, cards)) {
          error = "the dealer found no deal meeting the constraints for deal " +
                  std::to_string(number + 1) + " within its attempts";
          break;
        }
        texts.push_back(pbn ? boardText(number + 1, pbn::dealText(cards)) : pbn::dealText(cards));
      }
    }
    // Raises what a signal handler raised; the deals made so far are dropped with it.
    interrupt.raiseIfInterrupted();
    if (!error.empty()) throw py::value_error(error);
    return texts;
  }

 private:
  // Static because it runs in the constructor's initializer list, before dealer_ exists.
  static notation::DealConstraints constraintsOf(const std::vector<std::string>& constraints) {
    notation::DealConstraints parsed = notation::parseConstraints(constraints);
    if (!parsed.error.empty()) throw py::value_error(parsed.error);
    return parsed;
  }
  // Dealer and vulnerability follow from the board number alone, so a board gets the same tags
  // whichever range it is made in.
  static std::string boardText(std::uint64_t board, const std::string& deal) {
    return "[Board \"" + std::to_string(board) + "\"]\n[Dealer \"" +
           notation::seatLetter(notation::boardDealer(board)) + "\"]\n[Vulnerable \"" +
           notation::vulnerabilityName(notation::boardVulnerability(board)) + "\"]\n[Deal \"" +
           deal + "\"]\n";
  }
  engine::Dealer dealer_;
};

std::vector<std::string> dealTexts(const std::vector<std::string>& constraints,
                                   const py::object& seed, const py::object& first,
                                   const py::object& count, bool pbn) {
  // Reads the constraints again on every call; a caller that makes many ranges can keep a
  // _DealMaker and have them checked once.
  return DealMaker(constraints).texts(seed, first, count, pbn);
}

}  // namespace

// The name here must match the file name of the built extension, or Python cannot import it.
// py::value_error thrown by the functions above arrives in Python as ValueError.
PYBIND11_MODULE(_ddsolve, m) {
  m.doc() = "The double-dummy engine: tables, par and figures of bridge deals.";
  py::class_<PySolver>(m, "Solver")
      .def(py::init<std::size_t>(), py::arg("table_bytes") = engine::kDefaultTableBytes)
      .def("table", &PySolver::table, py::arg("deal"))
      .def("figures", &PySolver::figures, py::arg("deal"), py::arg("strain"), py::arg("leader"),
           py::arg("played") = std::vector<std::string>())
      .def("tricks", &PySolver::tricks, py::arg("deal"), py::arg("strain"), py::arg("leader"),
           py::arg("played") = std::vector<std::string>())
      .def_property_readonly("nodes", &PySolver::nodes);
  m.def("tables", &tables, py::arg("deals"), py::arg("threads") = py::none());
  m.def("par", &parOf, py::arg("deal"), py::arg("dealer") = "N", py::arg("vul") = "None");
  m.def("_deal_texts", &dealTexts, py::arg("constraints"), py::arg("seed"), py::arg("first"),
        py::arg("count"), py::arg("pbn"));
  py::class_<DealMaker>(m, "_DealMaker")
      .def(py::init<const std::vector<std::string>&>(), py::arg("constraints"))
      .def("texts", &DealMaker::texts, py::arg("seed"), py::arg("first"), py::arg("count"),
           py::arg("pbn"));
  // Only runs the checks on a run's numbers: it makes no deals and returns None, or raises the
  // same ValueError that making them would.
  m.def(
      "_check_run",
      [](const py::object& count, const py::object& seed, const py::object& first) {
        dealCountOf(count);
        seedOf(seed);
        dealCountOf(first, "first deal");
      },
      py::arg("count"), py::arg("seed"), py::arg("first") = 0);
  // Registered without a constructor or members, so Python can hold a game and pass it back but
  // not create or inspect one. Without this line, _read_pbn could not convert the board it stores
  // under "record".
  py::class_<pbn::Board>(m, "_PbnGame");
  m.def("_read_pbn", &readPbn, py::arg("text"));
  m.def("_pbn_text", &pbnText, py::arg("game"), py::arg("table"));
  m.def("_pbn_separator", &pbnSeparator, py::arg("written"), py::arg("game"));
  m.def("_table_lines", &tableLines, py::arg("boards"), py::arg("threads"));
  // For the cluster runner's --threads: what ddsolve says of a count it refuses ("" none).
  m.def("_threads_option_error", [](long n) -> std::string {
    // The parameter is a signed long so that 0 and negative counts reach this test and get the
    // message. The limits are those of threadsOf, but the outcome is returned as text and not
    // raised.
    if (n < 1 || n > engine::kMostThreads)
      return "--threads " + std::to_string(n) + ": --threads takes a number from 1 to " +
             std::to_string(engine::maxThreads());
    if (n > engine::maxThreads())
      return "--threads " + std::to_string(n) + " " + engine::threadMemoryShortage(n);
    return "";
  });
  // Registered without argument names, so it takes its arguments by position only.
  m.def("_board_error_line", &boardErrorLine);
  bindSimulations(m);
}
