/*
 * Checks that a lead problem is complete and turns finished summaries into JSON text. The
 * functions keep no state and write nothing themselves: they return strings, and the caller adds
 * the last line break. Both reports use the same helper to give figures a fixed number of
 * decimals. Contract, seat and strain names are put between quotes as they come, without escaping.
 */
#include "ddsolve/simulation_report.h"

#include <cstdio>
#include <vector>

#include "notation/report_json.h"

namespace {

// The format must take exactly one double. Text beyond 31 characters would be cut off by snprintf.
std::string number(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string leadProblemError(const notation::Contract& contract,
                             const notation::DealConstraints& constraints) {
  const notation::Seat leader = engine::openingLeader(contract);
  int held = 0;
  // given marks a card's holder as the seat's index plus one, so a seat with index 2 is looked for
  // as 3, and an entry of 0 matches no seat. Each match adds 1 to held.
  for (int value : constraints.given) held += value == notation::index(leader) + 1;
  if (held == 13) return "";
  return std::string("the leader, ") + notation::seatLetter(leader) + ", needs a whole hand (" +
         notation::seatLetter(leader) + "=AKQ2.K43.J92.A87); " + std::to_string(held) +
         (held == 1 ? " of his cards is given" : " of his cards are given");
}

std::string leadReport(const engine::LeadSummary& summary, const notation::Contract& contract,
                       engine::Vulnerability vulnerability, bool withScore, std::uint64_t seed,
                       double seconds) {
  // The order comes from the summary and is kept; the "best" field below relies on the first card
  // being the best lead.
  const std::vector<engine::LeadSummary::Card> cards = summary.cards();
  std::string out;
  for (const engine::LeadSummary::Card& card : cards) {
    out += "{\"card\":\"" + notation::cardName(card.card) +
           "\",\"tricks\":" + number("%.2f", card.tricks) + ",\"set\":" + number("%.3f", card.set) +
           ",\"se\":" + number("%.3f", card.error);
    if (withScore) out += ",\"score\":" + number("%.1f", card.score);
    out += "}\n";
  }
  const notation::Seat leader = engine::openingLeader(contract);
  char line[256];
  // snprintf cuts a line longer than the buffer without any sign, so a new field must still fit in
  // its 256 bytes. With no cards, best is a bare null; otherwise it is a quoted name, whose
  // temporary string lives until the call is over.
  std::snprintf(line, sizeof line,
                "{\"contract\":\"%s\",\"leader\":\"%c\",\"vul\":\"%s\",\"deals\":%llu,"
                "\"seed\":%llu,\"best\":%s,\"seconds\":%.1f}",
                notation::contractText(contract).c_str(), notation::seatLetter(leader),
                notation::vulnerabilityName(vulnerability), (unsigned long long)summary.deals(),
                (unsigned long long)seed,
                cards.empty() ? "null" : ("\"" + notation::cardName(cards[0].card) + "\"").c_str(),
                seconds);
  return out + line;
}

// Nests the tricks by declarer, then by strain, each strain holding its average and its counts.
// The contracts follow as an array, which is empty when none was asked about.
std::string tableSummaryJson(const engine::TableSummary& summary,
                             engine::Vulnerability vulnerability, std::uint64_t seed) {
  std::string out = "{\"deals\":" + std::to_string(summary.deals()) +
                    ",\"seed\":" + std::to_string(seed) + ",\"vul\":\"" +
                    notation::vulnerabilityName(vulnerability) + "\",\"tricks\":{";
  for (int declarer = 0; declarer < notation::kSeats; ++declarer) {
    const notation::Declarer seat = notation::declarerAt(declarer);
    out += std::string(declarer ? "," : "") + "\"" + notation::seatLetter(seat.seat) + "\":{";
    for (int strain = 0; strain < notation::kStrains; ++strain) {
      const notation::Strain trumps = notation::strainAt(strain);
      out += std::string(strain ? "," : "") + "\"" + notation::strainName(trumps) +
             "\":{\"average\":" + number("%.2f", summary.averageTricks(seat, trumps)) +
             ",\"counts\":[";
      // Writes 14 counts, one for each result from 0 to 13 tricks, so a count's place in the array
      // is its number of tricks.
      for (int tricks = 0; tricks <= 13; ++tricks)
        out += (tricks ? "," : "") + std::to_string(summary.count(seat, trumps, tricks));
      out += "]}";
    }
    out += "}";
  }
  out += "},\"contracts\":[";
  // This loop has no index to test, so a flag keeps the comma from the first contract.
  bool first = true;
  for (const engine::TableSummary::ContractOdds& odds : summary.contracts()) {
    out += std::string(first ? "" : ",") + "{\"contract\":\"" +
           notation::contractText(odds.contract) + "\",\"make\":" + number("%.3f", odds.make) +
           ",\"score\":" + number("%.1f", odds.score) + "}";
    first = false;
  }
  return out + "]}";
}
