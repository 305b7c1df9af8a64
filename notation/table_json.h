// JSON of makeable-tricks tables and par, for ddsolve table and the page.
#pragma once

#include <string>
#include <vector>

#include "notation/types.h"

namespace notation {

// {"N":{"S":7,"H":10,"D":9,"C":8,"NT":7},"E":{...},"S":{...},"W":{...}}:
// per declarer, the tricks in each strain.
std::string tricksJson(const int (&tricks)[kSeats][kStrains]);

// {"score":420,"contracts":["4H-NS"]}
std::string parJson(int score, const std::vector<std::string>& contracts);

// One solved board: {"board":"1","deal":"N:...","dealer":"N","vul":"None",
// "tricks":{...},"par":{...},"ms":80.1}.
std::string boardJson(const std::string& board, const std::string& deal, Seat dealer,
                      Vulnerability vulnerability, const DealResults& results, double milliseconds);

// A board that could not be solved: {"file":"a.pbn","game":3,"board":"3","error":"..."};
// game counts the file's games from 1.
std::string boardErrorJson(const std::string& file, int game, const std::string& board,
                           const std::string& error);

}  // namespace notation
