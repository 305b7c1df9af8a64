// ddsolve play's JSON line for one analysed board, shared with the Python
// module's cluster runner.
#pragma once

#include <string>

#include "engine/play_analysis.h"
#include "notation/contract_text.h"

// {"board":...,"contract":...,"dd":...,"cards":[...],"taken":{...},"result":...}
std::string playReportJson(const std::string& board, const notation::Contract& contract,
                           const engine::PlayAnalysis& analysis);
