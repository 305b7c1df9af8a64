/*
 * Builds the JSON object by appending to one string, with the cards in the order the analysis
 * holds them and no line break at the end.
 */
#include "ddsolve/play_report.h"

#include "notation/report_json.h"

std::string playReportJson(const std::string& board, const notation::Contract& contract,
                           const engine::PlayAnalysis& analysis) {
  // The board's name goes through jsonString, which brings its own quotes; the contract's text
  // gets its quotes here.
  std::string out = "{\"board\":" + notation::jsonString(board) + ",\"contract\":\"" +
                    notation::contractText(contract) +
                    "\",\"dd\":" + std::to_string(analysis.doubleDummy) + ",\"cards\":[";
  for (size_t i = 0; i < analysis.cards.size(); ++i) {
    const engine::PlayedCard& card = analysis.cards[i];
    // The std::string makes + join text, as two literals cannot be added; i is 0 for the first
    // card, which gets no comma.
    out += std::string(i ? "," : "") + "{\"card\":\"" + notation::cardName(card.card) +
           "\",\"seat\":\"" + notation::seatLetter(card.seat) +
           "\",\"cost\":" + std::to_string(card.cost()) +
           ",\"tricks\":" + std::to_string(card.tricks) + "}";
  }
  return out + "],\"taken\":{\"declarer\":" + std::to_string(analysis.declarerTaken) +
         ",\"defenders\":" + std::to_string(analysis.defendersTaken) +
         "},\"result\":" + std::to_string(analysis.result) + "}";
}
