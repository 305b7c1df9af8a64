// Double-dummy solver for contract bridge.
//
// Class Position is at once the search frame (one instance per number of
// tricks left) and the home of all solver state (static members). Players are
// 0..3 in playing order (0 and 2 North-South), suits 0..3 spades, hearts,
// diamonds, clubs, ranks 0..12 two to ace; card index = suit * 13 + 12 - rank.
#pragma once

#include <cstdint>

class Position {
 public:
  // One card node of a suit list; lists run in ascending rank between two
  // sentinels. The rank and suit bytes together form the card code.
  struct ListItem {
    uint8_t rank;
    uint8_t suit;
    int8_t owner;
    ListItem* next;  // next higher card still in play
    ListItem* prev;  // next lower card still in play
    ListItem() {}
  };

  // key[0] is kept complemented, so that memory fresh from the system (all
  // zero) reads as empty, key[0] = -1, without being written first.
  struct HashEntry {
    uint16_t check;  // upper half of key[3]
    int8_t value;
    // Bit 0: the Bound, kLower or kUpper, that value is. In slot 0,
    // bits 1-2 also hold the bucket's replacement index, so that a bucket
    // with its counter is exactly one cache line.
    uint8_t lower;
    int32_t key[3];
  };

  struct alignas(64) HashBucket {
    HashEntry entry[4];
  };

  // What a stored bound says of the score; bit 0 of HashEntry::lower.
  enum Bound : uint8_t { kUpper = 0, kLower = 1 };

  // Buckets of the transposition table: bucketIndex keeps 22 bits.
  static constexpr uint32_t kHashBuckets = uint32_t(1) << 22;

  // The probe's answer when nothing it knows decides the search's question.
  // The searches see a child's answer through ~ (the other side won the
  // trick) or + 1 (the same side did), so there it reads as -101 or 101,
  // outside every score.
  static constexpr int kUndecided = 100;

  // --- search frame --------------------------------------------------------
  // frames[k] is the frame with k tricks left; child is frames[k - 1].
  // Scores count from the side on lead of the frame's trick: with s tricks
  // left, score = 2t - s for t tricks of that side. A search asked with bound
  // a answers a (score <= a) or a + 2 (score >= a + 2); a has the parity of s.
  int key[4];
  ListItem* card2;
  ListItem* card3;
  ListItem* card4;
  ListItem* cand2[13];
  ListItem* cand3[13];
  ListItem* cand4[13];
  char order[4];  // players of this frame's trick in playing order, leader first
  int rot;        // index into rotation of this frame's order; see buildRotation
  Position* child;
  int count2;
  int count3;
  int count4;
  uint8_t leadRank;
  uint8_t leadSuit;
  int tricks;

  // --- request-level entries -----------------------------------------------
  static bool AllocateTables();
  static void FreeTables();
  // For a process that answers request after request: every static back to
  // what AllocateTables leaves in a fresh process, the table kept mapped and
  // only the pages the last request wrote cleared.
  static void ResetForNextRequest();
  // text starts at the strain digit: a request body without its first two
  // characters, i.e. strain, player to move, then 52 card digits.
  static bool solve(const char* text, int* cards, bool newDealFlag);
  static bool solve(const int* cards, char trumpStrain, int player, bool newDealFlag);
  static bool solveposition(const int* cards, char trumpStrain);
  static char GetTrump() { return trump; }

  // --- trick progression and per-card estimates ----------------------------
  static void SwitchMove(int* cards, bool flag);
  static void estimateAll(const int* positionCards, const int* playedCards, char trumpStrain,
                          int trickLeader, int unused);
  static void SetEstimation(int index, int value);
  static void ClearEstimations();

  // --- card-array queries (cards in hand only) -----------------------------
  static bool hasSuit(int suit, int player, const int* cards);
  static bool hasOtherSuits(int suit, int player, const int* cards);
  static int hasOnlyOneSuit(int player, const int* cards);
  static bool isSequence(int suit, int player, const int* cards);

  // --- trick evaluators on card codes --------------------------------------
  static int WhoTake(unsigned short c1, unsigned short c2, unsigned short c3, unsigned short c4);
  static int Est(unsigned short c1, unsigned short c2, unsigned short c3, unsigned short c4);
  static int Est(unsigned short a1, unsigned short a2, unsigned short a3, unsigned short a4,
                 unsigned short b1, unsigned short b2, unsigned short b3, unsigned short b4);

  // --- search (members working on this frame) ------------------------------
  int fg(int a);
  int fg1(int a, ListItem* leadCard);
  int fg2(int a, ListItem* leadCard, ListItem* secondCard);
  int fg3(int a, ListItem* leadCard, ListItem* secondCard, ListItem* thirdCard);
  int g(int a);
  int gP(int a);
  int LastTrickValue();
  void find_suitable_cards();

  // --- table helpers, public so that tests can inspect them ----------------
  static uint16_t simulateSuit(int cardsLeft, uint32_t owners);
  static void buildSuitLists(const int* cards, int trickLeader, ListItem* tableCards[4]);
  static void buildBeats();
  static void buildPatterns();
  static void buildRotation(int trickLeader, Position* root);
  static bool mapHashTable();  // a fresh, empty table; false when out of memory
  static void releaseHashTable();
  static void clearHashTable(bool wholeTableExpected = false);
  static uint32_t hashIndex(const Position& frame) {
    return bucketIndex(frame.key, frame.order[0]);
  }
  static inline uint32_t bucketIndex(const int* keys, int leader) {
    uint32_t h = uint32_t(keys[0]) * uint32_t(keys[1]) + uint32_t(keys[2]);
    h ^= uint32_t(keys[3]) & 0xFFFF;
    h ^= uint32_t(leader) << 20;
    return h & (kHashBuckets - 1);
  }
  static void storeBound(const Position& frame, int value, Bound bound);
  // Returns a, a + 2, or kUndecided when no entry decides.
  static int probeBound(const Position& frame, int a);
  static uint32_t countUsedEntries() { return usedEntries; }
  static int32_t storedKey0(const HashEntry& e) { return ~e.key[0]; }
  // The slot (0..3) that the next store into the bucket overwrites.
  static int replaceSlot(const HashBucket& b) { return (b.entry[0].lower >> 1) & 3; }

  static inline uint16_t cardCode(int suit, int rank) { return uint16_t(suit << 8 | rank); }
  static inline uint16_t cardCode(const ListItem* card) { return cardCode(card->suit, card->rank); }
  // Whether the card played earlier in a trick stays ahead of the later one:
  // one load in place of the suit, trump and rank comparisons in the hot trick
  // evaluation. Indexed by card codes (suit << 8 | rank), rebuilt by every
  // solve for its trump (buildBeats).
  static inline uint8_t beatsOf(uint16_t earlier, uint16_t later) {
    return beats[uint32_t(earlier) * 1024 + later];
  }
  static inline void unlink(ListItem* card) {
    card->prev->next = card->next;
    card->next->prev = card->prev;
  }
  static inline void relink(ListItem* card) {
    card->prev->next = card;
    card->next->prev = card;
  }

  // --- static solver state -------------------------------------------------
  static int estimation[52];
  static const uint16_t* suitTables[11];
  static int lowGap[8192];
  static int maskOrder[4096];
  static char trump;
  static char newDeal;
  static char bestSuit;
  static char bestRank;
  static int16_t tricksNS;
  static int16_t tricksEW;
  static double solveTime;
  static int toMove;
  static int lastPlayer;
  static int lastTrick[4];
  static int leader;
  static uint32_t nodeCount;
  static uint64_t nodesAllSolves;  // running total over every solve of the process, for the bench
  static uint32_t hashFill;
  static int lastDeal[52];
  static ListItem suitHead[4];
  static ListItem suitTail[4];
  static ListItem cardItems[4][13];
  // Playing orders, four player bytes packed in one int, for prepareChild:
  // entry 39 + d holds the order led by (trickLeader + d) mod 4. The root
  // starts at rot = 39 and a trick won at position w moves the child to
  // rot + w, so 13 tricks reach 39 + 3 * 13 = 78 at most; the entries below
  // 39 are filled but never read.
  static int rotation[79];
  static int bestIndex;
  static HashBucket* hashTable;
  static uint32_t usedEntries;  // entries in use, kept up to date by every store
  static bool hashDirty;        // something was stored since the table was last cleared
  static uint32_t hashSize;
  static uint8_t beats[800 * 1024];
  // Pattern tables, flat: index suit * 8192 + mask, i.e. playedMask[suit].
  static int patternLength[4 * 8192];
  static int patternOwners[4 * 8192];
  static int patternKey[4 * 8192];
  static int playedMask[4];
  static int handOwner[4][13];
  static Position frames[14];

 private:
  int lastTrickScore();
  static int winnerOf(uint16_t lead, uint16_t c2, uint16_t c3, uint16_t c4);
  void prepareChild(int winner);
  template <bool kProbe, bool kRecordBest>
  int replies(int a, uint8_t* undecided);
  template <bool kRecordBest>
  int fourthHand(int a);
  template <bool kRoot>
  int thirdHand(int a);
  template <bool kRoot>
  int secondHand(int a, unsigned first);
  void prefetchReplies() const;
  int searchLead(ListItem* lead, int a, bool computeCandidates);
  bool sureTrick() const;
  int trumpTests(int a);
  int quickTricks() const;
};
