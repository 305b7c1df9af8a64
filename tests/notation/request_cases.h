// One table of request bodies with what each reading must make of them,
// fed to the decoder itself here and to every program that reads a body
// (solver.cgi, ddsolve figures, the JSON endpoint) in the ddsolve room's
// tests, so that readers that disagree are caught.
#pragma once

#include <string>
#include <vector>

#include "support/cards.h"

namespace request_cases {

// A 56-character body: head is the first four characters (two skipped ones,
// strain, player to move); cards is a list like "as1 7h5" (card name, value);
// every other card is out of play.
inline std::string request(const char* head, const char* cards) {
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

inline std::string withChar(std::string body, size_t offset, char c) {
  return body.replace(offset, 1, 1, c);
}

const std::string kFullDeal = "xx301224333212334442334123413121342442411441134322212131";

// Which readers refuse a body.
enum class Refused { kByNone, kByAll, kByEngineReaders };

struct Case {
  std::string body;
  const char* message;  // the refusal's words; null when no reader refuses it
  Refused refused;
};

inline std::vector<Case> cases() {
  const Refused none = Refused::kByNone, all = Refused::kByAll;
  const Refused engine = Refused::kByEngineReaders;
  // Two cards each, North to lead at spades: cheap to solve for every reader.
  const std::string kEnding = request("xx00", "as1 ah1 ks2 kh2 qs3 qh3 js4 jh4");
  return {
      // Accepted by every reader: every table size, every strain, play wrapping past West,
      // any two leading characters.
      {request("xx40", "as1 ks2 qs3 js4"), nullptr, none},
      {request("xx01", "as5 ks2 qs3 js4"), nullptr, none},
      {request("xx12", "2c5 3c6 qs3 js4"), nullptr, none},
      {request("xx20", "ah1 kh6 qh7 jh8"), nullptr, none},
      {request("xx31", "as5 ks2 qd7 jc8 ah1 kh2 qh3 jh4"), nullptr, none},
      {withChar(withChar(kEnding, 0, '\0'), 1, '\xff'), nullptr, none},
      // A follower off the led suit with none of it left: a discard, not a revoke.
      {request("xx22", "as5 ah1 kh6 2d2 qs3 qd3 js4 jd4"), nullptr, none},

      // Past the 56th character solver.cgi reads nothing; the engine's readers refuse it.
      {kEnding + "0", "request error: the request has 57 characters; it needs 56", engine},
      {kEnding + std::string("9x\0 ", 4),
       "request error: the request has 60 characters; it needs 56", engine},
      // A table that shows a revoke: East played a heart to the spade lead holding the 2s;
      // South a heart to it holding the queen.
      {request("xx22", "as5 ah1 kh6 2s2 qs3 qd3 js4 jd4"),
       "request error: table card kh of East revokes: East still holds 2s of the suit led (as)",
       engine},
      {request("xx33", "as5 ah1 ks6 2d2 qh7 qs3 js4 jd4"),
       "request error: table card qh of South revokes: South still holds qs of the suit led (as)",
       engine},

      // The body must hold 56 characters on one line.
      {"", "request error: the request has 0 characters; it needs 56", all},
      {kFullDeal.substr(0, 55), "request error: the request has 55 characters; it needs 56", all},
      {"\n" + kFullDeal,
       "request error: line break after 0 characters; a request needs 56 on one line", all},
      {kFullDeal.substr(0, 30) + "\n",
       "request error: line break after 30 characters; a request needs 56 on one line", all},
      // A short body is refused as short even when its other characters are bad too.
      {"xx9", "request error: the request has 3 characters; it needs 56", all},
      {"x", "request error: the request has 1 character; it needs 56", all},

      // Digits out of range, in the order strain, player, cards.
      {withChar(kFullDeal, 2, '5'),
       "request error: strain 5; strains are 0 to 4 (spades, hearts, diamonds, clubs, notrump)",
       all},
      {withChar(withChar(kFullDeal, 2, 'n'), 3, '9'),
       "request error: the strain is not a digit; strains are 0 to 4 (spades, hearts, diamonds, "
       "clubs, notrump)",
       all},
      {withChar(kFullDeal, 3, '4'),
       "request error: player to move 4; players are 0 to 3 (North, East, South, West)", all},
      {withChar(kFullDeal, 3, '\0'),
       "request error: the player to move is not a digit; players are 0 to 3 (North, East, "
       "South, West)",
       all},
      {withChar(kFullDeal, 4, '9'), "request error: card as has value 9; card values are 0 to 8",
       all},
      {withChar(request("xx40", "as1 ks2 qs3 js4"), 24, '9'),
       "request error: card 7h has value 9; card values are 0 to 8", all},
      {withChar(kFullDeal, 55, '\0'),
       "request error: card 2c has no digit value; card values are 0 to 8", all},
      {withChar(withChar(kFullDeal, 30, '-'), 40, '9'),
       "request error: card ad has no digit value; card values are 0 to 8", all},

      // Too many table cards, before any check of whose they are.
      {request("xx40", "as5 ks6 qs7 js8"),
       "request error: the table holds a complete trick (4 cards); gather it before asking", all},
      {request("xx40", "as5 ks5 qs5 js5 ts5"),
       "request error: the table holds 5 cards; at most 3 may lie on it", all},

      // Table cards in turn: from the leader up to the player before the one to move.
      {request("xx22", "as5 ks5 qs2 js2 ts3 9s3 8s4 7s4"),
       "request error: North has two cards on the table, as and ks", all},
      {request("xx22", "as5 ks8 qs2 js3 ts4 ah1"),
       "request error: table card ks of West is out of turn; with South to move the 2 table "
       "cards must be North's and East's",
       all},
      {request("xx01", "as7 ks2 qs3 js4 ah1"),
       "request error: table card as of South is out of turn; with East to move it must be "
       "North's",
       all},
      {request("xx01", "as6 ks2 qs3 js4 ah1"),
       "request error: table card as is East's, but East is to move", all},
      {request("xx00", "as5 ks6 qs7 ah2"),
       "request error: table card as is North's, but North is to move", all},

      // Hands: the player to move must hold a card, and all hands are of one size.
      {request("xx40", "ks2 qs3 js4"), "request error: North is to move but holds no card", all},
      {request("xx01", "as5 qs3 js4"), "request error: East is to move but holds no card", all},
      {request("xx40", "as1 ah1 ks2 qs3 js4"),
       "request error: hands differ in size (table cards counted with their players): North 2, "
       "East 1, South 1, West 1",
       all},
      {request("xx01", "as5 ks2 kh2 qs3 js4"),
       "request error: hands differ in size (table cards counted with their players): North 1, "
       "East 2, South 1, West 1",
       all},
      {request("xx22", "as5 ks6 qs3 js4 ah4"),
       "request error: hands differ in size (table cards counted with their players): North 1, "
       "East 1, South 1, West 2",
       all},
      {request("xx40", ""), "request error: no card is in play", all},
  };
}

}  // namespace request_cases
