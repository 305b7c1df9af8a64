#include "notation/request_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/cards.h"

namespace {

// A 56-character body: head is the first four characters (two skipped ones,
// strain, player to move); cards is a list like "as1 7h5" (card name, value);
// every other card is out of play.
std::string request(const char* head, const char* cards) {
  std::string body = std::string(head) + std::string(52, '0');
  for (const char* c = cards; *c;) {
    if (*c == ' ') {
      c++;
      continue;
    }
    body[4 + size_t(support::cardIndexOf(std::string(c, 2)))] = c[2];
    c += 3;
  }
  return body;
}

std::string withChar(std::string body, size_t offset, char c) {
  return body.replace(offset, 1, 1, c);
}

const std::string kFullDeal = "xx301224333212334442334123413121342442411441134322212131";

TEST(RequestCheck, AcceptsAndRefusesAsCases) {
  struct Case {
    std::string body;
    const char* expected;  // null: accepted
  };
  const Case cases[] = {
      // Accepted: every table size, every strain, play wrapping past West, a full deal,
      // any two leading characters, anything after the 56th character.
      {request("xx40", "as1 ks2 qs3 js4"), nullptr},
      {request("xx01", "as5 ks2 qs3 js4"), nullptr},
      {request("xx12", "2c5 3c6 qs3 js4"), nullptr},
      {request("xx20", "ah1 kh6 qh7 jh8"), nullptr},
      {request("xx31", "as5 ks2 qd7 jc8 ah1 kh2 qh3 jh4"), nullptr},
      {kFullDeal, nullptr},
      {withChar(withChar(kFullDeal, 0, '\0'), 1, '\xff'), nullptr},
      {kFullDeal + "\n", nullptr},
      {kFullDeal + std::string("9x\0\n", 4), nullptr},

      // The body must hold 56 characters on one line.
      {"", "request error: the request has 0 characters; it needs 56"},
      {kFullDeal.substr(0, 55), "request error: the request has 55 characters; it needs 56"},
      {"\n" + kFullDeal,
       "request error: line break after 0 characters; a request needs 56 on one line"},
      {kFullDeal.substr(0, 30) + "\n",
       "request error: line break after 30 characters; a request needs 56 on one line"},
      {withChar(kFullDeal, 55, '\n'),
       "request error: line break after 55 characters; a request needs 56 on one line"},
      // A short body is refused as short even when its other characters are bad too.
      {"xx9", "request error: the request has 3 characters; it needs 56"},

      // Digits out of range, in the order strain, player, cards.
      {withChar(kFullDeal, 2, '5'),
       "request error: strain 5; strains are 0 to 4 (spades, hearts, diamonds, clubs, notrump)"},
      {withChar(withChar(kFullDeal, 2, 'n'), 3, '9'),
       "request error: the strain is not a digit; strains are 0 to 4 (spades, hearts, diamonds, "
       "clubs, notrump)"},
      {withChar(kFullDeal, 3, '4'),
       "request error: player to move 4; players are 0 to 3 (North, East, South, West)"},
      {withChar(kFullDeal, 3, '\0'),
       "request error: the player to move is not a digit; players are 0 to 3 (North, East, South, "
       "West)"},
      {withChar(kFullDeal, 4, '9'), "request error: card as has value 9; card values are 0 to 8"},
      {withChar(request("xx40", "as1 ks2 qs3 js4"), 24, '9'),
       "request error: card 7h has value 9; card values are 0 to 8"},
      {withChar(kFullDeal, 55, '\0'),
       "request error: card 2c has no digit value; card values are 0 to 8"},
      {withChar(withChar(kFullDeal, 30, '-'), 40, '9'),
       "request error: card ad has no digit value; card values are 0 to 8"},

      // Too many table cards, before any check of whose they are.
      {request("xx40", "as5 ks6 qs7 js8"),
       "request error: the table holds a complete trick (4 cards); gather it before asking"},
      {request("xx40", "as5 ks5 qs5 js5 ts5"),
       "request error: the table holds 5 cards; at most 3 may lie on it"},

      // Table cards in turn: from the leader up to the player before the one to move.
      {request("xx22", "as5 ks5 qs2 js2 ts3 9s3 8s4 7s4"),
       "request error: North has two cards on the table, as and ks"},
      {request("xx22", "as5 ks8 qs2 js3 ts4 ah1"),
       "request error: table card ks of West is out of turn; with South to move the 2 table "
       "cards must be North's and East's"},
      {request("xx01", "as7 ks2 qs3 js4 ah1"),
       "request error: table card as of South is out of turn; with East to move it must be "
       "North's"},
      {request("xx01", "as6 ks2 qs3 js4 ah1"),
       "request error: table card as is East's, but East is to move"},
      {request("xx00", "as5 ks6 qs7 ah2"),
       "request error: table card as is North's, but North is to move"},

      // Hands: the player to move must hold a card, and all hands are of one size.
      {request("xx40", "ks2 qs3 js4"), "request error: North is to move but holds no card"},
      {request("xx01", "as5 qs3 js4"), "request error: East is to move but holds no card"},
      {request("xx40", "as1 ah1 ks2 qs3 js4"),
       "request error: hands differ in size (table cards counted with their players): North 2, "
       "East 1, South 1, West 1"},
      {request("xx01", "as5 ks2 kh2 qs3 js4"),
       "request error: hands differ in size (table cards counted with their players): North 1, "
       "East 2, South 1, West 1"},
      {request("xx22", "as5 ks6 qs3 js4 ah4"),
       "request error: hands differ in size (table cards counted with their players): North 1, "
       "East 1, South 1, West 2"},
      {request("xx40", ""), "request error: no card is in play"},
  };
  for (const Case& c : cases) {
    // Exactly n bytes, so that a read past them is caught by the address sanitizer.
    const std::vector<char> body(c.body.begin(), c.body.end());
    char message[200] = "untouched";
    const bool accepted = checkRequest(body.data(), int(body.size()), message, sizeof message);
    if (c.expected) {
      EXPECT_FALSE(accepted) << c.body;
      EXPECT_STREQ(message, c.expected) << c.body;
    } else {
      EXPECT_TRUE(accepted) << c.body << ": " << message;
      EXPECT_STREQ(message, "untouched") << c.body;
    }
  }
}

TEST(RequestCheck, ReadsOnlyTheBytesItIsGiven) {
  // The buffer holds a valid request, but only 55 of its bytes were read.
  EXPECT_FALSE(checkRequest(kFullDeal.data(), 55, nullptr, 0));
  EXPECT_FALSE(checkRequest(kFullDeal.data(), -1, nullptr, 0));
}

TEST(RequestCheck, MessageIsCutToTheBufferAndTerminated) {
  const std::string body = withChar(kFullDeal, 2, '5');
  char message[9];
  std::memset(message, 'z', sizeof message);
  EXPECT_FALSE(checkRequest(body.data(), int(body.size()), message, sizeof message));
  EXPECT_STREQ(message, "request ");
}

}  // namespace
