// The FastCGI responder answers byte for byte as the CGI does (the time field
// aside), request after request in one answering process: refusals, endings
// and full deals in turn, so that whatever a request leaves behind (table
// entries, statics) would show in the next report.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "support/cgi_runner.h"
#include "support/fastcgi_client.h"
#include "support/known_positions.h"

namespace {

std::vector<std::string> knownPositions() {
  std::vector<std::string> bodies;
  for (const support::KnownPosition& p : support::loadKnownPositions()) bodies.push_back(p.body);
  return bodies;
}

std::vector<std::string> benchDeals() {
  std::vector<std::string> bodies;
  std::ifstream in(BENCH_DIR "/positions.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') bodies.push_back(line);
  return bodies;
}

int cardsInPlay(const std::string& body) {
  int n = 0;
  for (size_t i = 4; i < body.size() && i < 56; i++) n += body[i] != '0';
  return n;
}

// Each body through the responder and, at the same time, through the CGI.
void expectSameAnswers(const std::vector<std::string>& bodies) {
  FastCgiResponder responder(FastCgiResponder::Settings{{"RESPONDER_PROCESSES", "1"}});
  ASSERT_TRUE(responder.running());
  for (const std::string& body : bodies) {
    std::future<CgiResult> cgi = std::async(std::launch::async, [&body] { return runCgi(body); });
    const std::string answer = responder.request(body);
    const CgiResult expected = cgi.get();
    ASSERT_EQ(expected.exitStatus, 0) << body;
    ASSERT_FALSE(answer.empty()) << "no FastCGI answer to " << body;
    EXPECT_EQ(withoutTime(answer), withoutTime(expected.output)) << body;
  }
}

TEST(FastCgi, RefusalsEndingsAndQuickDealsAsTheCgi) {
  const std::vector<std::string> bench = benchDeals();
  ASSERT_GE(bench.size(), 23u);
  std::vector<std::string> bodies = {
      "xx00123400000000000000000000000000000000000000000000000",   // 55 characters
      "xx901234000000000000000000000000000000000000000000000000",  // strain 9
      "xx001234000000000000000000000000000000000000000000000000",
  };
  // Endings up to five tricks, with the two quickest bench deals among them:
  // a full deal fills the table, and the endings after it must not see it.
  int endings = 0;
  for (const std::string& body : knownPositions()) {
    if (cardsInPlay(body) > 20) continue;
    bodies.push_back(body);
    if (++endings == 20) bodies.push_back(bench[22]);
    if (endings == 40) bodies.push_back(bench[14]);
  }
  ASSERT_GE(endings, 40);
  expectSameAnswers(bodies);
}

// The responder's own stops, with a handler that honours its stop flag and
// one that does not: a request over the time limit is answered with the
// over-time message, an abandoned one with nothing; a process whose handler
// stopped serves on, the other is replaced by a fresh one.
TEST(FastCgiResponder, StopsRequestsOverTheLimitOrAbandoned) {
  struct Case {
    const char* name;
    const char* limit;  // RESPONDER_TIME_LIMIT
    const char* body;   // "work": stops when told; "ignore": never does
    bool abandoned;     // the web server closes the connection after 200 ms
    bool keepsProcess;
  };
  const Case cases[] = {
      {"stopped at the limit", "0.3", "work", false, true},
      {"not stopping at the limit", "0.3", "ignore", false, false},
      {"stopped when abandoned", "0", "work", true, true},
      {"not stopping when abandoned", "0", "ignore", true, false},
  };
  const std::string header = "Content-type: text/plain\n\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FastCgiResponder responder(
        FastCgiResponder::Settings{{"RESPONDER_PROCESSES", "1"}, {"RESPONDER_TIME_LIMIT", c.limit}},
        TEST_RESPONDER);
    ASSERT_TRUE(responder.running());
    const std::string before = responder.request("echo");
    ASSERT_EQ(before.compare(0, header.size() + 9, header + "echo pid="), 0) << before;
    if (c.abandoned)
      responder.abandon(c.body, 200);
    else
      EXPECT_EQ(responder.request(c.body), header + "over the limit of 0.3 s");
    // The only answering process is free again, kept or fresh.
    const std::string after = responder.request("echo");
    ASSERT_EQ(after.compare(0, header.size() + 9, header + "echo pid="), 0) << after;
    EXPECT_EQ(after == before, c.keepsProcess) << before << " / " << after;
  }
}

// Every known position and every bench deal, in four shards that run side by
// side, each through its own responder.
constexpr int kShards = 4;

class FastCgiVersusCgi : public testing::TestWithParam<int> {};

TEST_P(FastCgiVersusCgi, EveryKnownPositionAndBenchDeal) {
  std::vector<std::string> all = knownPositions();
  const std::vector<std::string> bench = benchDeals();
  all.insert(all.end(), bench.begin(), bench.end());
  ASSERT_GT(all.size(), 300u);
  std::vector<std::string> shard;
  for (size_t i = size_t(GetParam()); i < all.size(); i += kShards) shard.push_back(all[i]);
  expectSameAnswers(shard);
}

INSTANTIATE_TEST_SUITE_P(Shards, FastCgiVersusCgi, testing::Range(0, kShards));

}  // namespace
