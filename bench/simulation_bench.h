// The simulations' speed: the dealer on one thread, opening leads over
// 1,000 deals on all cores against the same figures on one thread, and the
// memory of a run of 10^6 deals.
#pragma once

// Prints what it measures; returns 0, or 1 when a run failed.
int runSimulationBench();
