// Setting the play's state from a request's card array, and the table key.
#include "engine/play_state.h"

namespace engine {

int PlayState::set(const int cards[52], int strain, int mover) {
  for (auto& player : hand)
    for (auto& holding : player) holding = 0;
  for (auto& s : inPlay) s = 0;
  trump = strain;
  trickIndex = 0;
  Trick& t = tricks[0];
  Card tableCard[4];
  bool onTable[4] = {false, false, false, false};
  int tableCount = 0;
  for (int i = 0; i < 52; i++) {
    const int v = cards[i];
    const int suit = i / 13, rank = 12 - i % 13;
    if (v >= 1 && v <= 4) {
      hand[v - 1][suit] |= Holding(1u << rank);
      inPlay[suit] |= Holding(1u << rank);
    } else if (v >= 5 && v <= 8) {
      tableCard[v - 5] = Card{std::int8_t(suit), std::int8_t(rank)};
      onTable[v - 5] = true;
      tableCount++;
    }
  }
  for (int s = 0; s < 4; s++) {
    owners[s] = 0;
    for (int p = 1; p < 4; p++)
      for (Holding h = hand[p][s]; h; h &= Holding(h - 1))
        owners[s] |= std::uint32_t(p) << ownerShift(inPlay[s], __builtin_ctz(h));
  }
  lengths = 0;
  for (int p = 0; p < 4; p++)
    for (int s = 0; s < 4; s++) lengths |= std::uint64_t(countOf(hand[p][s])) << (4 * (4 * p + s));
  t.leader = (mover + 4 - tableCount) & 3;
  tricksAtStart = 0;
  for (int s = 0; s < 4; s++) tricksAtStart += countOf(hand[t.leader][s]);
  if (tableCount > 0) tricksAtStart++;  // the leader's card is on the table
  for (int s = 0; s < 4; s++) t.startInPlay[s] = inPlay[s];
  t.winnerPlace = 0;
  for (int place = 0; place < tableCount; place++) {
    const int player = (t.leader + place) & 3;
    if (!onTable[player]) continue;  // the request check rules this out
    t.card[place] = tableCard[player];
    t.startInPlay[int(tableCard[player].suit)] |= Holding(1u << tableCard[player].rank);
    if (place > 0 && beats(t.card[place], t.card[t.winnerPlace], trump)) t.winnerPlace = place;
  }
  return tableCount;
}

void PlayState::tableKey(TableKey* key) const {
  key->lengths = lengths;
  key->leader = std::uint8_t(trick().leader);
  // Once the trumps are gone the play is notrump play: such positions share
  // their entries with notrump.
  key->trump = std::uint8_t(trump != kNotrump && inPlay[trump] ? trump : kNotrump);
  for (int s = 0; s < 4; s++) key->owners[s] = owners[s];
}

}  // namespace engine
