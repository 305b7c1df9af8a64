// The C interface over the engine: every call catches what C++ may throw
// and turns it into a status, so nothing but plain C crosses it.
#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/par.h"
#include "library/batch.h"
#include "library/ddsolve.h"
#include "library/deal_position.h"

// The handle a C caller holds: the engine and the text of the last failure live and die together.
// Calls on one handle share both, so each call may change the message an earlier one left.
struct dds_solver {
  explicit dds_solver(std::size_t tableBytes) : engine(tableBytes) {}
  engine::Solver engine;
  std::string message;
};

namespace {

// Hands back the status it was given, so a caller can store the message and return in one
// statement. A null solver is allowed: the message is then dropped and only the status gets out.
dds_status fail(dds_solver* solver, dds_status status, const std::string& message) {
  if (solver) solver->message = message;
  return status;
}

// Runs body, which returns a status; anything it throws becomes one.
template <typename Body>
dds_status guarded(dds_solver* solver, Body body) {
  try {
    // Clearing comes first, so a message from an earlier failure can't outlive a later success. If
    // body fails it sets its own message after this point.
    if (solver) solver->message.clear();
    return body();
  } catch (const std::bad_alloc&) {
    // This handler has to stay ahead of the std::exception one: std::bad_alloc derives from it,
    // and in the other order a lack of memory would come back as DDS_INTERNAL_ERROR.
    return fail(solver, DDS_OUT_OF_MEMORY, "out of memory");
  } catch (const std::exception& e) {
    return fail(solver, DDS_INTERNAL_ERROR, e.what());
  } catch (...) {
    return fail(solver, DDS_INTERNAL_ERROR, "unknown error");
  }
}

void copyTable(const engine::TrickTable& from, dds_table* to) {
  // The byte count is taken from the destination, 4 * 5 ints, so rows() must give as many ints in
  // the same order, declarer first and then strain.
  std::memcpy(to->tricks, from.rows(), sizeof to->tricks);
  to->nodes = from.nodes;
}

void copyFigures(const engine::Figures& from, dds_figures* to) {
  to->ns = from.ns;
  to->ew = from.ew;
  to->best = from.best;
  for (int i = 0; i < 52; ++i) to->card_value[i] = from.cardValue[i];
  to->nodes = from.nodes;
}

// A full deal in hands only, as the table needs it.
bool isFullDeal(const int cards[52], std::string* error) {
  int count[4] = {0, 0, 0, 0};
  // The value test must precede the count: a card of 0 or 5 would otherwise index count at -1 or
  // 4. With 52 values in 1..4, a 14-13-13-12 split is still possible, hence the second loop.
  for (int i = 0; i < 52; ++i) {
    if (cards[i] < 1 || cards[i] > 4)
      return *error = "a full deal has every card in a hand (values 1 to 4)", false;
    count[cards[i] - 1]++;
  }
  for (int seat = 0; seat < 4; ++seat)
    if (count[seat] != 13) return *error = "a full deal has 13 cards in every hand", false;
  return true;
}

// "as 2s,ks" as separate names.
std::vector<std::string> cardNames(const char* played) {
  // The last element is the name being built. A separator opens a new one only if that name has
  // letters, so "as, 2s" gives two names and not three; an empty name left at the end is dropped,
  // which also makes NULL or "" an empty list.
  std::vector<std::string> names(1);
  for (const char* c = played ? played : ""; *c; ++c) {
    if (*c == ' ' || *c == ',' || *c == '\t') {
      if (!names.back().empty()) names.emplace_back();
    } else {
      names.back() += *c;
    }
  }
  if (names.back().empty()) names.pop_back();
  return names;
}

}  // namespace

extern "C" {

dds_solver* dds_solver_new(size_t table_bytes) {
  try {
    // Whatever the allocation or the engine's constructor throws ends as NULL, since without a
    // handle there is nowhere to keep a message.
    return new dds_solver(table_bytes ? table_bytes : engine::kDefaultTableBytes);
  } catch (...) {
    return nullptr;
  }
}

void dds_solver_free(dds_solver* solver) { delete solver; }

// The pointer leads into the handle's own string, so it dies with the handle and must not be freed
// by the caller.
const char* dds_message(const dds_solver* solver) { return solver ? solver->message.c_str() : ""; }

const char* dds_status_text(dds_status status) {
  // There is no default case: a C caller can pass any integer, and one that matches no status
  // drops through to the text after the switch.
  switch (status) {
    case DDS_OK:
      return "ok";
    case DDS_BAD_DEAL:
      return "bad deal";
    case DDS_BAD_ARGUMENT:
      return "bad argument";
    case DDS_OUT_OF_MEMORY:
      return "out of memory";
    case DDS_INTERNAL_ERROR:
      return "internal error";
  }
  return "unknown status";
}

dds_status dds_table_pbn(dds_solver* solver, const char* deal, dds_table* table) {
  // Without a handle no message can be stored, so this test stands apart from the other pointer
  // checks, which do leave one.
  if (!solver) return DDS_BAD_ARGUMENT;
  if (!deal || !table) return fail(solver, DDS_BAD_ARGUMENT, "a null pointer");
  return guarded(solver, [&] {
    std::array<int, 52> cards;
    std::string error;
    if (!ddsolve::readDeal(deal, &cards, &error)) return fail(solver, DDS_BAD_DEAL, error);
    // The caller's table is written last, once the deal has been read and the engine has returned,
    // so a failed call leaves it as it was.
    copyTable(solver->engine.table(cards.data()), table);
    return DDS_OK;
  });
}

dds_status dds_table_cards(dds_solver* solver, const int cards[52], dds_table* table) {
  if (!solver) return DDS_BAD_ARGUMENT;
  if (!cards || !table) return fail(solver, DDS_BAD_ARGUMENT, "a null pointer");
  return guarded(solver, [&] {
    std::string error;
    // The array goes to the engine as the caller gave it, so this test stands in for the PBN
    // reader: cards out of play (0) or on the table (5 to 8) are refused.
    if (!isFullDeal(cards, &error)) return fail(solver, DDS_BAD_DEAL, error);
    copyTable(solver->engine.table(cards), table);
    return DDS_OK;
  });
}

dds_status dds_figures_pbn(dds_solver* solver, const char* deal, int strain, int leader,
                           const char* played, dds_figures* figures) {
  if (!solver) return DDS_BAD_ARGUMENT;
  if (!deal || !figures) return fail(solver, DDS_BAD_ARGUMENT, "a null pointer");
  // Tested before anything is read, so that a number out of range is reported as a bad argument
  // and not as a bad deal, and strainAt never sees it.
  if (strain < 0 || strain > 4 || leader < 0 || leader > 3)
    return fail(solver, DDS_BAD_ARGUMENT, "the strain is 0..4 and the leader 0..3");
  return guarded(solver, [&] {
    std::array<int, 52> cards;
    ddsolve::Position position;
    std::string error;
    // The order matters: the replay needs the cards readDeal fills in, and || skips it when
    // reading failed. Whichever step fails has put its reason in error.
    if (!ddsolve::readDeal(deal, &cards, &error) ||
        !ddsolve::positionAfterPlay(cards, strain, leader, cardNames(played), &position, &error))
      return fail(solver, DDS_BAD_DEAL, error);
    // The figures are for whoever is to move after the played cards, not for the opening leader:
    // with leader 0 and three cards played, the mover is 3.
    copyFigures(solver->engine.figures(position.cards.data(), notation::strainAt(strain),
                                       notation::seatAt(position.mover)),
                figures);
    return DDS_OK;
  });
}

dds_status dds_figures_cards(dds_solver* solver, const int cards[52], int strain, int mover,
                             dds_figures* figures) {
  if (!solver) return DDS_BAD_ARGUMENT;
  if (!cards || !figures) return fail(solver, DDS_BAD_ARGUMENT, "a null pointer");
  return guarded(solver, [&] {
    std::string error;
    // strainAt and seatAt get the caller's numbers only after this check has accepted them.
    if (!ddsolve::checkPosition(cards, strain, mover, &error))
      return fail(solver, DDS_BAD_DEAL, error);
    copyFigures(solver->engine.figures(cards, notation::strainAt(strain), notation::seatAt(mover)),
                figures);
    return DDS_OK;
  });
}

dds_status dds_tables_pbn(dds_solver* solver, const char* const* deals, size_t count, int threads,
                          dds_table* tables) {
  if (!solver) return DDS_BAD_ARGUMENT;
  // Null arrays are accepted when count is 0, because no element of them is then touched.
  if ((count > 0 && (!deals || !tables)) || threads < 0)
    return fail(solver, DDS_BAD_ARGUMENT, "a null pointer or a negative thread count");
  return guarded(solver, [&] {
    std::vector<std::array<int, 52>> cards(count);
    std::string error;
    // All deals are read into cards before any is solved, so one bad deal costs no search time and
    // leaves the caller's tables unwritten.
    for (size_t i = 0; i < count; ++i) {
      if (!deals[i])
        return fail(solver, DDS_BAD_ARGUMENT, "deal " + std::to_string(i) + " is NULL");
      if (!ddsolve::readDeal(deals[i], &cards[i], &error))
        return fail(solver, DDS_BAD_DEAL, "deal " + std::to_string(i) + ": " + error);
    }
    // The handle's own engine takes no part here; the handle only carries the message. The results
    // are matched to the deals by index.
    const std::vector<engine::TrickTable> solved = ddsolve::solveTables(cards, threads);
    for (size_t i = 0; i < count; ++i) copyTable(solved[i], &tables[i]);
    return DDS_OK;
  });
}

dds_status dds_tables_cards(dds_solver* solver, const int (*cards)[52], size_t count, int threads,
                            dds_table* tables) {
  if (!solver) return DDS_BAD_ARGUMENT;
  if ((count > 0 && (!cards || !tables)) || threads < 0)
    return fail(solver, DDS_BAD_ARGUMENT, "a null pointer or a negative thread count");
  return guarded(solver, [&] {
    std::vector<std::array<int, 52>> deals(count);
    std::string error;
    for (size_t i = 0; i < count; ++i) {
      if (!isFullDeal(cards[i], &error))
        return fail(solver, DDS_BAD_DEAL, "deal " + std::to_string(i) + ": " + error);
      // cards points to whole arrays of 52 ints, so sizeof cards[i] is the size of a full deal.
      // Were the parameter a plain int pointer, it would be the size of one int.
      std::memcpy(deals[i].data(), cards[i], sizeof cards[i]);
    }
    const std::vector<engine::TrickTable> solved = ddsolve::solveTables(deals, threads);
    for (size_t i = 0; i < count; ++i) copyTable(solved[i], &tables[i]);
    return DDS_OK;
  });
}

dds_status dds_table_par(const dds_table* table, int dealer, int vulnerability, dds_par* par) {
  if (!table || !par || dealer < 0 || dealer > 3 || vulnerability < 0 || vulnerability > 3)
    return DDS_BAD_ARGUMENT;
  // With no handle in this call, guarded gets a null solver and a failure is told by its status
  // alone.
  return guarded(nullptr, [&] {
    const engine::Par result =
        engine::par(engine::TrickTable::ofRows(table->tricks), notation::seatAt(dealer),
                    static_cast<engine::Vulnerability>(vulnerability));
    // Tested before par is touched: contracts has room for DDS_MAX_PAR_CONTRACTS texts, and the
    // loop below would write past it with more.
    if (result.contracts.size() > DDS_MAX_PAR_CONTRACTS) return DDS_INTERNAL_ERROR;
    par->score = result.score;
    par->contract_count = int(result.contracts.size());
    // Zeroing first is what ends each text: strncpy copies at most 7 of the 8 chars and adds no
    // terminator when it fills them, so the last char must already be 0.
    std::memset(par->contracts, 0, sizeof par->contracts);
    for (size_t i = 0; i < result.contracts.size(); ++i)
      std::strncpy(par->contracts[i], result.contracts[i].c_str(), sizeof par->contracts[i] - 1);
    return DDS_OK;
  });
}

void dds_card_name(int card, char name[3]) {
  // All three chars are cleared before the range test, so a bad index yields "" and a good one is
  // already terminated.
  name[0] = name[1] = name[2] = '\0';
  if (card < 0 || card > 51) return;
  // Ranks run from the ace down within a suit. Card 17 gives 17 % 13 = 4, 't', and 17 / 13 = 1,
  // 'h': "th".
  name[0] = "akqjt98765432"[card % 13];
  name[1] = "shdc"[card / 13];
}

}  // extern "C"
