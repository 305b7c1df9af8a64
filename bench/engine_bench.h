// The fast engine on the bench's full deals.
#pragma once

#include <string>
#include <vector>

// Per-card figures of every deal (one thread, a fresh solver each), then the
// 4x5 table of every deal, one thread and then on all cores. Prints times,
// nodes per second and the engine's node signature (the nodes of the
// figures and the tables); returns the signature.
unsigned long long runEngineBench(const std::vector<std::string>& bodies, bool tables);

// The engine's signature alone: the nodes of the per-card figures of the
// given positions, a fresh solver each.
unsigned long long engineSignature(const std::vector<std::string>& bodies);
