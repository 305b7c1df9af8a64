// The C++ interface from outside: the deals of the command line in one batch
// call on two threads, printed as the C program prints them; with --deal,
// the first deal of ddsolve deal's run instead.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/dealer.h"
#include "engine/engine.h"
#include "engine/par.h"
#include "engine/simulation_runs.h"
#include "library/batch.h"
#include "library/deal_position.h"
#include "notation/pbn.h"
#include "notation/table_json.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--deal") {
    const engine::Dealer dealer{notation::DealConstraints()};
    engine::RunSettings settings;
    std::string error;
    engine::runDeals(
        dealer, settings,
        [](std::uint64_t, const engine::DealCards& cards) {
          std::printf("%s\n", pbn::dealText(cards).c_str());
          return true;
        },
        error);
    return error.empty() ? 0 : 1;
  }
  std::vector<std::array<int, 52>> deals;
  std::vector<std::string> errors;
  for (int i = 1; i < argc; ++i) {
    std::array<int, 52> cards;
    std::string error;
    if (ddsolve::readDeal(argv[i], &cards, &error)) deals.push_back(cards);
    errors.push_back(error);
  }
  const std::vector<engine::TrickTable> tables = ddsolve::solveTables(deals, 2);
  size_t next = 0;
  for (const std::string& error : errors) {
    if (!error.empty()) {
      std::printf("error: %s\n", error.c_str());
      continue;
    }
    const engine::TrickTable& table = tables[next++];
    const engine::Par par = engine::par(table, engine::Seat::kNorth, engine::Vulnerability::kNone);
    std::printf("%s %s\n", notation::tricksJson(table.rows()).c_str(),
                notation::parJson(par.score, par.contracts).c_str());
  }
  return 0;
}
