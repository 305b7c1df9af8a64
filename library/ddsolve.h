/* The double-dummy engine for C and any language's foreign-function
 * interface: plain C types only, no exceptions, no process-wide state.
 *
 * A solver handle owns one engine (its transposition table, its stacks);
 * use one handle per thread, and as many handles and threads as you like.
 * Every call returns DDS_OK or an error status; dds_message() then says
 * what was wrong in words, until the next call on the same handle.
 *
 * Cards by index: suit * 13 + 12 - rank (suits spades, hearts, diamonds,
 * clubs; ranks two..ace = 0..12), so index 0 is the ace of spades. Seats
 * 0..3 = North, East, South, West; strains 0..4 = spades, hearts, diamonds,
 * clubs, notrump. A card array has 52 entries: 0 out of play, 1..4 in the
 * hand of North..West, 5..8 on the table, played to the current trick by
 * North..West. */
#ifndef DDSOLVE_H
#define DDSOLVE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { DDS_NORTH = 0, DDS_EAST = 1, DDS_SOUTH = 2, DDS_WEST = 3 };
enum { DDS_SPADES = 0, DDS_HEARTS = 1, DDS_DIAMONDS = 2, DDS_CLUBS = 3, DDS_NOTRUMP = 4 };
enum { DDS_VUL_NONE = 0, DDS_VUL_NS = 1, DDS_VUL_EW = 2, DDS_VUL_ALL = 3 };

typedef enum dds_status {
  DDS_OK = 0,
  DDS_BAD_DEAL = 1,     /* the deal, position or played card cannot be solved */
  DDS_BAD_ARGUMENT = 2, /* a null pointer, or a seat, strain or count out of range */
  DDS_OUT_OF_MEMORY = 3,
  DDS_INTERNAL_ERROR = 4
} dds_status;

typedef struct dds_solver dds_solver;

/* tricks[declarer][strain]: the tricks the declarer takes with the opening
 * lead from the declarer's left. */
typedef struct dds_table {
  int tricks[4][5];
  uint64_t nodes; /* search nodes it took */
} dds_table;

typedef struct dds_figures {
  int ns;   /* tricks North-South take from the current trick on */
  int ew;   /* likewise East-West */
  int best; /* card index of a best card of the player to move */
  /* Per card index: the tricks of the mover's side from the current trick
   * on when the mover plays that card now; -1 for a card he cannot play. */
  int card_value[52];
  uint64_t nodes;
} dds_figures;

#define DDS_MAX_PAR_CONTRACTS 10
typedef struct dds_par {
  int score; /* North-South's view; 0 for a board passed out */
  int contract_count;
  /* "4H-NS", "4SX-EW", "5D-N": lowest level first, clubs to notrump within one. */
  char contracts[DDS_MAX_PAR_CONTRACTS][8];
} dds_par;

/* A new solver whose transposition table takes at most table_bytes (0: the
 * engine's default, 64 MiB); NULL when there is no memory for it. */
dds_solver* dds_solver_new(size_t table_bytes);
void dds_solver_free(dds_solver* solver);

/* What the last failed call on this solver found wrong; "" after a call
 * that succeeded. Valid until the next call on the solver. */
const char* dds_message(const dds_solver* solver);
/* The status in words ("bad deal", ...), for calls without a solver. */
const char* dds_status_text(dds_status status);

/* The table of a full deal, given as a PBN deal string ("N:AKQ.JT9.876.5432
 * ...", any first seat, one hand may be "-") or as a card array holding
 * hands only. */
dds_status dds_table_pbn(dds_solver* solver, const char* deal, dds_table* table);
dds_status dds_table_cards(dds_solver* solver, const int cards[52], dds_table* table);

/* The figures of a position: a deal with the cards played so far from the
 * opening lead of leader, in play order, as names separated by spaces or
 * commas ("as 2s ks", rank and suit either way round; NULL or "" for none);
 * or a card array with the player to move. */
dds_status dds_figures_pbn(dds_solver* solver, const char* deal, int strain, int leader,
                           const char* played, dds_figures* figures);
dds_status dds_figures_cards(dds_solver* solver, const int cards[52], int strain, int mover,
                             dds_figures* figures);

/* The tables of count deals, solved on threads threads (0: all cores) for
 * this call only. Every deal is checked first: on a bad one nothing is
 * solved and the message names the deal (counted from 0). */
dds_status dds_tables_pbn(dds_solver* solver, const char* const* deals, size_t count, int threads,
                          dds_table* tables);
dds_status dds_tables_cards(dds_solver* solver, const int (*cards)[52], size_t count, int threads,
                            dds_table* tables);

/* Par of a table; dealer a seat, vulnerability DDS_VUL_*. */
dds_status dds_table_par(const dds_table* table, int dealer, int vulnerability, dds_par* par);

/* A card's name as figures name it, rank then suit: "as", "th", "2c"
 * (name holds 3 chars); "" for an index outside 0..51. */
void dds_card_name(int card, char name[3]);

#ifdef __cplusplus
}
#endif

#endif
