// Batch calls: the tables or figures of any number of deals and positions,
// solved on as many threads as the call asks for. Nothing outlives a call
// (every thread makes its own solver), so calls may run at the same time.
#pragma once

#include <array>
#include <vector>

#include "engine/engine.h"
#include "library/deal_position.h"

namespace ddsolve {

// The number of cores, at least 1 and at most what memory allows
// (engine::maxThreads()): what a thread count of 0 means.
int defaultThreads();

// The 4x5 table of every deal (full deals in hands only), in order; one
// strain of a deal at a time goes to a thread, so a slow deal keeps several
// busy. threads 0: all cores.
std::vector<engine::TrickTable> solveTables(const std::vector<std::array<int, 52>>& deals,
                                            int threads = 0);

// The figures of every position (each one the request check accepts), in
// order. threads 0: all cores.
std::vector<engine::Figures> solveFigures(const std::vector<Position>& positions, int threads = 0);

}  // namespace ddsolve
