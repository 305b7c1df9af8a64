/*
 * Runs the shared case table through the request decoder under both rule sets, comparing the
 * refusal's exact words or, for an accepted body, the decoded strain, mover and cards. An empty
 * error string means acceptance throughout. The other tests look at the edges of the 56
 * characters: trailing bytes that one rule set ignores and the other counts, and a length shorter
 * than the buffer behind it.
 */
#include "notation/request_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notation/request_cases.h"

namespace {

using notation::RequestPosition;
using notation::RequestRules;
using request_cases::Refused;

RequestPosition read(const std::string& text, RequestRules rules) {
  // Exactly the body's bytes, so that a read past them is caught by the address sanitizer.
  const std::vector<char> body(text.begin(), text.end());
  return notation::readRequest(body.data(), body.size(), rules);
}

TEST(RequestCheck, EveryCaseUnderBothRules) {
  for (const request_cases::Case& c : request_cases::cases()) {
    for (const RequestRules rules : {RequestRules::kSolverCgi, RequestRules::kExact}) {
      // A kByEngineReaders case must give opposite results: a 57-character body is accepted under
      // kSolverCgi and refused under kExact.
      const bool refused =
          c.refused == Refused::kByAll ||
          (c.refused == Refused::kByEngineReaders && rules == RequestRules::kExact);
      const RequestPosition p = read(c.body, rules);
      // The message is null only in kByNone cases, where refused is false and the empty string is
      // compared instead.
      EXPECT_EQ(p.error, refused ? c.message : "") << c.body << " rules " << int(rules);
      if (refused) continue;
      // Accepted: the digits as they stand.
      EXPECT_EQ(notation::index(p.strain), c.body[2] - '0') << c.body;
      EXPECT_EQ(notation::index(p.mover), c.body[3] - '0') << c.body;
      for (int i = 0; i < 52; i++) EXPECT_EQ(p.cards[i], c.body[4 + i] - '0') << c.body << i;
    }
  }
}

TEST(RequestCheck, AFullDealAndWhatSolverCgiLeavesUnread) {
  const std::string deal = request_cases::kFullDeal;
  // The explicit length 4 keeps the zero byte and the newline after it; a plain literal would end
  // at the zero.
  for (const std::string& body : {deal, deal + "\n", deal + std::string("9x\0\n", 4)}) {
    const RequestPosition p = read(body, RequestRules::kSolverCgi);
    EXPECT_EQ(p.error, "") << body;
    EXPECT_EQ(notation::index(p.strain), 3);
    EXPECT_EQ(p.mover, notation::Seat::kNorth);
    int held[4] = {0, 0, 0, 0};
    // In a full deal every card lies in a hand, so values run from 1 to 4 and value - 1 is a seat.
    for (int value : p.cards) held[value - 1]++;
    for (int seat = 0; seat < 4; seat++) EXPECT_EQ(held[seat], 13) << body;
  }
  EXPECT_EQ(read(deal, RequestRules::kExact).error, "");
  EXPECT_EQ(read(deal + "\n", RequestRules::kExact).error,
            "request error: the request has 57 characters; it needs 56");
}

TEST(RequestCheck, ReadsOnlyTheBytesItIsGiven) {
  // The buffer holds a valid request, but only 55 of its bytes were read.
  const std::string deal = request_cases::kFullDeal;
  for (const RequestRules rules : {RequestRules::kSolverCgi, RequestRules::kExact}) {
    const RequestPosition p = notation::readRequest(deal.data(), 55, rules);
    EXPECT_EQ(p.error, "request error: the request has 55 characters; it needs 56");
    // A refused body leaves no half-read position behind.
    for (int value : p.cards) EXPECT_EQ(value, 0);
  }
}

}  // namespace
