// The page's engine endpoint, called as its CGI main calls it: the declared
// length, the form body on a stream, the whole response read back.
#include "cgi/answer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/engine.h"
#include "engine/par.h"
#include "notation/report_json.h"
#include "notation/request_check.h"
#include "notation/table_json.h"

namespace {

const char kJsonHeader[] = "Content-Type: application/json\nCache-Control: no-store\n\n";
const char kRefusalHeader[] =
    "Status: 400 Bad Request\nContent-Type: application/json\nCache-Control: no-store\n\n";

// A full deal (13 cards each, notrump, North to lead) and an ending with three
// cards on the table, both from known-positions.tsv.
const std::string kFullDeal = "xx404412123421232331214211434123334314124324434432321112";
const std::string kEnding = "xx411230001314401131024020410213222157343384204434302002";

std::string answer(const std::string& body, const char* contentLength = nullptr,
                   const std::atomic<bool>* stop = nullptr) {
  const std::string length = std::to_string(body.size());
  FILE* in = fmemopen(const_cast<char*>(body.data()), body.size(), "r");
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  serveAnswer(contentLength ? contentLength : length.c_str(), in, out, stop, false);
  std::fclose(in);
  std::fclose(out);
  std::string response(text, size);
  std::free(text);
  return response;
}

std::string refusal(const std::string& message) {
  return std::string(kRefusalHeader) + notation::errorJson(message) + "\n";
}

std::string checkMessage(const std::string& position) {
  const notation::RequestPosition p =
      notation::readRequest(position.data(), position.size(), notation::RequestRules::kExact);
  EXPECT_NE(p.error, "") << position;
  return p.error;
}

// The JSON object of a response with its time fields dropped (they differ run to run).
std::string withoutTimes(std::string json) {
  for (const char* field : {",\"ms\":", ",\"tableMs\":"}) {
    const std::size_t at = json.find(field);
    if (at == std::string::npos) continue;
    std::size_t end = at + std::strlen(field);
    while (end < json.size() &&
           (std::isdigit(static_cast<unsigned char>(json[end])) || json[end] == '.'))
      end++;
    json.erase(at, end - at);
  }
  return json;
}

std::string bodyOf(const std::string& response) {
  EXPECT_EQ(response.rfind(kJsonHeader, 0), 0u) << response;
  const std::size_t start = response.find('{');
  return start == std::string::npos ? "" : response.substr(start);
}

void cardsOf(const std::string& position, int cards[52]) {
  for (int i = 0; i < 52; i++) cards[i] = position[4 + i] - '0';
}

TEST(Answer, RefusesFaultyRequestsWithOneClearMessage) {
  const std::string bad = kEnding.substr(0, 7) + "1" + kEnding.substr(8);  // an eleventh card
  struct Case {
    std::string body;
    const char* contentLength;
    std::string message;
  };
  const Case cases[] = {
      {"position=" + kFullDeal, "0",
       "request error: CONTENT_LENGTH 0; a request has 1 to 512 bytes"},
      {"position=" + kFullDeal, "9999",
       "request error: CONTENT_LENGTH 9999; a request has 1 to 512 bytes"},
      {"table=1", nullptr, "request error: no position field"},
      {"position=" + kFullDeal + "&depth=3", nullptr,
       "request error: unknown field \"depth\"; the fields are position, figures, table, dealer, "
       "vul"},
      {"position=" + kFullDeal + "&table=2", nullptr, "request error: table is 0 or 1"},
      {"position=" + kFullDeal + "&table=1&dealer=X", nullptr,
       "request error: the dealer is N, E, S or W"},
      {"position=" + kFullDeal + "&table=1&vul=Both", nullptr,
       "request error: the vulnerability is None, NS, EW or All"},
      {"position=" + kFullDeal + "&figures=0", nullptr,
       "request error: figures=0 without table=1 asks for nothing"},
      {"position=" + kEnding + "&table=1", nullptr,
       "request error: the table needs a full deal, 13 cards in each hand and none played"},
      {"position=" + kFullDeal + "0", nullptr,
       "request error: the request has 57 characters; it needs 56"},
      // The position itself: the request check's own words, as solver.cgi gives them.
      {"position=" + bad, nullptr, checkMessage(bad)},
      {"position=xx4", nullptr, checkMessage("xx4")},
      {"position=" + kFullDeal.substr(0, 2) + "7" + kFullDeal.substr(3), nullptr,
       checkMessage(kFullDeal.substr(0, 2) + "7" + kFullDeal.substr(3))},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(c.body, c.contentLength), refusal(c.message)) << c.body;
  EXPECT_EQ(checkMessage(bad).rfind("request error: hands differ", 0), 0u);
}

TEST(Answer, FiguresAreTheEnginesAndTheKnownOnes) {
  // The known answers: tricks of each side, every card's figure.
  std::ifstream file(TEST_DATA_DIR "/known-positions.tsv");
  std::string line;
  int checked = 0;
  while (std::getline(file, line) && checked < 6) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string position, ns, ew, line3;
    std::getline(fields, position, '\t');
    std::getline(fields, ns, '\t');
    std::getline(fields, ew, '\t');
    std::getline(fields, line3, '\t');
    // Endings up to eight tricks keep the test quick; full deals come below.
    if (52 - int(std::count(position.begin() + 4, position.end(), '0')) > 32) continue;
    const std::string json = bodyOf(answer("position=" + position));
    EXPECT_EQ(json.rfind("{\"ns\":" + ns + ",\"ew\":" + ew + ",", 0), 0u)
        << position << " " << json;
    // "tr=4 est=[as=7,ks=7,]" names the same cards, in the same order, as "cards":{"as":7,"ks":7}.
    std::string cards;
    const std::size_t open = line3.find('[');
    std::istringstream items(line3.substr(open + 1, line3.size() - open - 2));
    std::string item;
    while (std::getline(items, item, ',')) {
      if (item.empty()) continue;
      cards += (cards.empty() ? "\"" : ",\"") + item.substr(0, 2) + "\":" + item.substr(3);
    }
    EXPECT_NE(json.find("\"cards\":{" + cards + "}"), std::string::npos) << position << " " << json;
    checked++;
  }
  EXPECT_EQ(checked, 6);

  // Field for field the engine's own figures (a fresh engine searches alike).
  for (const std::string& position : {kFullDeal, kEnding}) {
    int cards[52];
    cardsOf(position, cards);
    engine::Solver solver;
    const engine::Figures figures = solver.figures(cards, notation::strainAt(position[2] - '0'),
                                                   notation::seatAt(position[3] - '0'));
    EXPECT_EQ(withoutTimes(bodyOf(answer("position=" + position + "&dealer=W"))),
              withoutTimes(notation::figuresJson(
                  {figures.ns, figures.ew, figures.best, figures.cardValue, figures.nodes}, 0)) +
                  "\n")
        << position;
  }
}

TEST(Answer, TableAndParOfAFullDealForTheDealerAndVulnerabilityGiven) {
  int cards[52];
  cardsOf(kFullDeal, cards);
  engine::Solver solver;
  const engine::TrickTable table = solver.table(cards);
  struct Case {
    const char* dealer;
    const char* vul;
    notation::Seat dealerSeat;
    engine::Vulnerability vulnerability;
  };
  const Case cases[] = {{"N", "None", notation::Seat::kNorth, engine::Vulnerability::kNone},
                        {"E", "EW", notation::Seat::kEast, engine::Vulnerability::kEastWest},
                        {"W", "All", notation::Seat::kWest, engine::Vulnerability::kAll}};
  for (const Case& c : cases) {
    const engine::Par par = engine::par(table, c.dealerSeat, c.vulnerability);
    const std::string expected = "\"tricks\":" + notation::tricksJson(table.rows()) +
                                 ",\"par\":" + notation::parJson(par.score, par.contracts);
    const std::string query =
        "position=" + kFullDeal + "&table=1&dealer=" + c.dealer + "&vul=" + c.vul;
    EXPECT_EQ(withoutTimes(bodyOf(answer(query + "&figures=0"))), "{" + expected + "}\n") << query;
    // With the figures, the table's fields follow theirs.
    const std::string both = withoutTimes(bodyOf(answer(query)));
    EXPECT_EQ(both.rfind("{\"ns\":", 0), 0u) << both;
    EXPECT_NE(both.find(",\"nodes\":"), std::string::npos) << both;
    EXPECT_EQ(both.substr(both.size() - expected.size() - 2), expected + "}\n") << both;
  }
}

TEST(Answer, AStopRaisedBeforehandWritesNoAnswer) {
  const std::atomic<bool> stop{true};
  const std::string response = answer("position=" + kFullDeal + "&table=1", nullptr, &stop);
  EXPECT_EQ(response.rfind(kJsonHeader, 0), 0u);
  EXPECT_EQ(response.find('{'), std::string::npos) << response;
}

}  // namespace
