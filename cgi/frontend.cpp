// The CGI front end: reads and checks one request, solves it, and writes the
// report with the card to play and the figure of every playable card.
#include "cgi/frontend.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "bridge/position.h"
#include "notation/request_check.h"

namespace {

const char kReportHeader[] = "Content-type: text/html; charset=us-ascii\n\n<htm><body><pre>";
const char kRankLetters[] = "23456789tjqka";
const char kSuitLetters[] = "shdcn";

int cardIndex(int suit, int rank) { return suit * 13 + 12 - rank; }

// Chooses the card to show: a non-trump card that does as well as a best
// trump, else the lowest card of the best card's suit that does as well.
void chooseDisplayCard() {
  if (Position::bestSuit < 0 || Position::bestRank < 0) return;
  const int e = Position::estimation[cardIndex(Position::bestSuit, Position::bestRank)];
  if (Position::bestSuit == Position::trump) {
    for (int rank = 0; rank < 13; rank++)
      for (int suit = 0; suit < 4; suit++) {
        if (suit == Position::trump) continue;
        if (Position::estimation[cardIndex(suit, rank)] == e) {
          Position::bestSuit = char(suit);
          Position::bestRank = char(rank);
          return;
        }
      }
  }
  for (int rank = 0; rank < 13; rank++)
    if (Position::estimation[cardIndex(Position::bestSuit, rank)] == e) {
      Position::bestRank = char(rank);
      return;
    }
}

}  // namespace

bool solveWithEstimates(const char* text, int cards[52]) {
  const bool solved = Position::solve(text, cards, true);
  Position::ClearEstimations();
  const int savedLeader = Position::leader;
  const int savedLastPlayer = Position::lastPlayer;
  int positionCards[52];
  std::memcpy(positionCards, cards, sizeof positionCards);
  // Without a best card (nothing to play, or no table) there is nothing to estimate.
  if (!solved || Position::bestSuit < 0) return solved;
  cards[cardIndex(Position::bestSuit, Position::bestRank)] += 4;
  Position::SwitchMove(cards, true);
  Position::estimateAll(positionCards, cards, Position::GetTrump(), savedLeader, savedLastPlayer);
  return solved;
}

void writeTimeLimitReport(FILE* out, double limitSeconds) {
  std::fprintf(out, "%stime limit error: the solve took longer than this server's limit of %g s",
               kReportHeader, limitSeconds);
}

// Every string this file writes is read by clients and tests byte for byte: the
// header and the "<htm><body><pre>" prefix, the refusals ("pd == NULL",
// "len[N] error", the request check's messages, "solveposition result=false",
// the time limit's) and the report's three lines ("<card> NS/EW (ns/ew)
// time=...", "nodes=... hf%=...", "tr=N est=[xy=n,...]"). Change none of them.
int serveRequest(const char* contentLength, FILE* in, FILE* out, TableLifetime lifetime) {
  std::fprintf(out, "%s", kReportHeader);
  // A process answering many requests maps the table once; its state is
  // brought back to a fresh process's after every request (ResetForNextRequest).
  const bool mapped = lifetime == TableLifetime::kManyRequests && Position::hashTable;
  if (!mapped && !Position::AllocateTables()) {
    std::fprintf(out, "AllocateTables error\n");
    return -1;
  }
  if (!contentLength) {
    std::fprintf(out, "pd == NULL");
    return 0;
  }
  // strtol reads what "%ld" would, and clamps instead of overflowing.
  long length = std::strtol(contentLength, nullptr, 10);
  if (length <= 55) {
    std::fprintf(out, "len[%ld] error", length < INT_MIN ? long(INT_MIN) : length);
    return 0;
  }

  char body[64];
  int n = 0;
  const long limit = length < 63 ? length : 63;
  while (n < limit) {
    const int c = std::fgetc(in);
    if (c == EOF) break;
    body[n++] = char(c);
    if (c == '\n') break;
  }
  body[n] = 0;

  const notation::RequestPosition request =
      notation::readRequest(body, size_t(n), notation::RequestRules::kSolverCgi);
  if (!request.error.empty()) {
    std::fprintf(out, "%s", request.error.c_str());
    return 0;
  }

  int cards[52];
  const bool solved = solveWithEstimates(body + 2, cards);
  if (!solved) {
    std::fprintf(out, "solveposition result=false\n");
    return -2;
  }

  char nodes[256];
  // Unsigned, so that a count above 2^31 does not print as a negative number.
  std::snprintf(nodes, sizeof nodes, "%u", unsigned(Position::nodeCount));
  chooseDisplayCard();
  std::fprintf(out, "%c%c %d/%d (ns/ew) time=%.2lf(sec)\nnodes=%s hf%%=%.2lf%% hf=%d %d\n",
               Position::bestRank < 0 ? '-' : kRankLetters[int(Position::bestRank)],
               Position::bestSuit < 0 ? '-' : kSuitLetters[int(Position::bestSuit)],
               int(Position::tricksNS), int(Position::tricksEW), Position::solveTime, nodes,
               Position::hashFill * 100.0 / Position::hashSize, int(Position::hashFill),
               int(Position::hashSize));
  std::fprintf(out, "tr=%d est=[", int(Position::trump));
  for (int i = 0; i < 52; i++)
    if (Position::estimation[i] != -1)
      std::fprintf(out, "%c%c=%d,", kRankLetters[12 - i % 13], kSuitLetters[i / 13],
                   Position::estimation[i]);
  std::fprintf(out, "]");
  if (lifetime == TableLifetime::kOneRequest) Position::FreeTables();
  return 0;
}
