/*
 * Replays a played hand card by card and measures each card against best play. A card is checked
 * for being in its player's hand and for following suit, then the solver values the position just
 * before it, and only then does the card move from hand to table. The tricks taken so far are
 * added to the solver's figures, which cover only what is left, so the results count the whole
 * hand. The first illegal card or a refusal from keepGoing ends the replay, keeping the cards
 * analysed up to there.
 */
#include "engine/play_analysis.h"

namespace engine {
namespace {

const char* seatName(int seat) { return notation::seatName(notation::seatAt(seat)); }

}  // namespace

PlayAnalysis analysePlay(Solver& solver, const DealCards& deal, const notation::Contract& contract,
                         Seat leaderSeat, const std::vector<std::array<int, 4>>& tricks,
                         const std::function<bool()>& keepGoing) {
  PlayAnalysis analysis;
  const int strain = notation::index(contract.strain);
  const int declarer = notation::index(contract.declarer);
  const int declarerSide = declarer & 1;
  const int leader = notation::index(leaderSeat);
  int cards[52];
  for (int i = 0; i < 52; ++i) cards[i] = deal[i];
  if (leader != (declarer + 1) % 4) {
    analysis.error = std::string("the Play section starts with ") + seatName(leader) +
                     ", not declarer's left-hand opponent " + seatName((declarer + 1) % 4);
    return analysis;
  }
  const Figures start = solver.figures(cards, contract.strain, notation::seatAt(leader));
  analysis.doubleDummy = declarerSide == 0 ? start.ns : start.ew;
  analysis.result = analysis.doubleDummy;

  int taken[2] = {0, 0};  // by side: 0 North-South, 1 East-West
  int onLead = leader;
  bool stopped = false;
  for (size_t t = 0; t < tricks.size() && !stopped; ++t) {
    const std::string where = "trick " + std::to_string(t + 1) + ": ";
    int played[4] = {-1, -1, -1, -1};  // in play order
    for (int k = 0; k < 4; ++k) {
      const int seat = (onLead + k) % 4;
      const int card = tricks[t][seat];
      if (card < 0) {
        // The hand stops here; no later card may follow.
        for (int later = k + 1; later < 4; ++later)
          if (tricks[t][(onLead + later) % 4] >= 0) {
            analysis.error = where + seatName((onLead + later) % 4) + " plays " +
                             notation::pbnCardName(tricks[t][(onLead + later) % 4]) + " after " +
                             seatName(seat) + " played no card";
            return analysis;
          }
        for (size_t after = t + 1; after < tricks.size(); ++after)
          for (int s = 0; s < 4; ++s)
            if (tricks[after][s] >= 0) {
              analysis.error = "trick " + std::to_string(after + 1) + ": " + seatName(s) +
                               " plays " + notation::pbnCardName(tricks[after][s]) +
                               " after a trick left unfinished";
              return analysis;
            }
        stopped = true;
        break;
      }
      // An entry is 1 + seat while the card is held, 5 + seat while it lies on the table and 0
      // once its trick is over, so a card played twice fails here too.
      if (cards[card] != seat + 1) {
        analysis.error = where + seatName(seat) + " plays " + notation::pbnCardName(card) +
                         ", which is not in " + seatName(seat) + "'s hand";
        return analysis;
      }
      if (k > 0 && card / 13 != played[0] / 13) {
        const int led = played[0] / 13;
        for (int other = led * 13; other < led * 13 + 13; ++other)
          if (cards[other] == seat + 1) {
            analysis.error = where + seatName(seat) + " plays " + notation::pbnCardName(card) +
                             " but holds " + notation::pbnCardName(other) + " of the suit led";
            return analysis;
          }
      }
      if (keepGoing && !keepGoing()) {
        analysis.stopped = true;
        return analysis;
      }
      // Solved while the card is still in hand, so one solve gives both the side's best and the
      // value of the card chosen.
      const Figures figures = solver.figures(cards, contract.strain, notation::seatAt(seat));
      PlayedCard result;
      result.card = card;
      result.seat = notation::seatAt(seat);
      result.best = taken[seat & 1] + (seat % 2 == 0 ? figures.ns : figures.ew);
      result.tricks = taken[seat & 1] + figures.cardValue[card];
      analysis.cards.push_back(result);
      // Declarer's side with best play after this card.
      const int remaining = 13 - taken[0] - taken[1];
      // The trick in progress still counts as remaining. With declarer's side on 4 tricks and the
      // defenders on 3, 6 remain; a defender's card worth 2 to its side leaves declarer 4 + 6 - 2
      // = 8.
      analysis.result =
          taken[declarerSide] + ((seat & 1) == declarerSide ? figures.cardValue[card]
                                                            : remaining - figures.cardValue[card]);
      cards[card] = 5 + seat;
      played[k] = card;
    }
    if (stopped) break;
    // The trick to the highest trump, else the highest card of the suit led
    // (a lower card index is a higher rank).
    int winner = 0;
    for (int k = 1; k < 4; ++k) {
      const int best = played[winner], card = played[k];
      const bool trumps = strain < 4 && card / 13 == strain;
      // A discard passes neither test. Once a trump is winning, only a higher trump replaces it,
      // as best is then no longer of the suit led.
      if ((trumps && best / 13 != strain) || (card / 13 == best / 13 && card < best)) winner = k;
    }
    // Left at 5 to 8, these cards would be read as lying in the next trick.
    for (int k = 0; k < 4; ++k) cards[played[k]] = 0;
    // winner is a place in play order, not a seat: if East (1) led and place 2 won, West (3) leads
    // next.
    onLead = (onLead + winner) % 4;
    ++taken[onLead & 1];
  }
  analysis.declarerTaken = taken[declarerSide];
  analysis.defendersTaken = taken[1 - declarerSide];
  return analysis;
}

}  // namespace engine
