// What ddsolve lead and ddsolve simulate check and report, shared with the
// page's simulations in the browser (web/engine), so that both say the same.
#pragma once

#include <cstdint>
#include <string>

#include "engine/par.h"
#include "engine/simulation.h"
#include "notation/contract_text.h"
#include "notation/deal_constraints.h"

// Empty when the constraints give the opening leader's whole hand, as a lead
// problem needs; otherwise the refusal.
std::string leadProblemError(const notation::Contract& contract,
                             const notation::DealConstraints& constraints);

// ddsolve lead's output without a line break at the end: one JSON line per
// lead, best first ({"card":"4s","tricks":1.25,"set":0.500,"se":0.125}, with
// "score" when withScore), then the summary line.
std::string leadReport(const engine::LeadSummary& summary, const notation::Contract& contract,
                       engine::Vulnerability vulnerability, bool withScore, std::uint64_t seed,
                       double seconds);

// ddsolve simulate's summary: each declarer's and strain's average tricks and
// counts, then each contract's odds.
std::string tableSummaryJson(const engine::TableSummary& summary,
                             engine::Vulnerability vulnerability, std::uint64_t seed);
