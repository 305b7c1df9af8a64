// What the page holds: the board and the cards played, the undo and redo
// lists, the hand record loaded, and the answer being waited for.
import { NOTRUMP } from "./cards.js";
import { requestBody } from "./answer_format.js";
import { emptyOwners, replay } from "./deal.js";

export const state = {
  owners: emptyOwners(),
  strain: NOTRUMP,
  leader: 3,
  played: [],
  board: "1",
  dealer: 0,
  vul: 0,
  contract: null, // {level, strain, doubled}; its declarer sits at the leader's right
  tags: [],
  claim: null, // [ns, ew]: the tricks still to come, claimed as best play gives them
  names: null, // [north, east, south, west]: the players a record names
  auction: null, // {dealer, calls: ["1N", "P", ...]} as a record gives it
  original: null, // the owners before the first what-if change, while there is one
};

// A fresh board's fields that a record or a link may leave out.
export const BOARD_DEFAULTS = { tags: [], claim: null, names: null, auction: null, original: null, contract: null };

// Undo and redo step through whole snapshots of the state, so that a change
// of trumps or leader mid-play can be taken back like a card.
export const undoList = { past: [], future: [] };

// The rest of what the page shows, apart from the state that a link keeps.
export const view = {
  pos: null, // the position of the state (see position())
  boards: [], // the hand record loaded from a PBN file
  boardIndex: -1, // which of its boards is shown
  // True while the text box holds the player's own text, not yet used: it is
  // then never overwritten with the deal shown.
  pbnEdited: false,
  showOriginal: false,
  autoplay: null, // {controller} while "play the rest" runs
  whatIf: null, // {picked: card or -1} while cards are being moved between the hands
  focusAfterRender: false,
  figureMode: "rest", // what a card's figure says: "rest", "total" or "contract"
  bottom: 2, // the seat shown at the bottom of the table
  hideDefenders: false, // playing as declarer: the defenders' hands hidden, their cards played for them
  defendNext: false, // the defence plays its best card once the figures come
};

// The answer shown belongs to exactly one request body; anything else that
// arrives is stale and dropped.
export const solve = { status: "idle", body: null, report: null, message: null, controller: null, started: 0, timer: null, waited: 0, remembered: false };

export const snapshot = () => JSON.parse(JSON.stringify(state));
export const sameState = (a, b) => JSON.stringify(a) === JSON.stringify(b);

export function restore(snap) {
  Object.assign(state, JSON.parse(JSON.stringify(snap)));
}

// Whether `before` is `after` one card (or a claim) earlier and nothing else:
// such steps make the line of play that replay walks along.
export function isPlayStep(before, after) {
  const rest = (s) => JSON.stringify({ ...s, played: null, claim: null });
  if (rest(before) !== rest(after)) return false;
  const a = after.played;
  const b = before.played;
  if (after.claim) return !before.claim && sameCards(a, b);
  return !before.claim && b.length + 1 === a.length && sameCards(a.slice(0, -1), b);
}

const sameCards = (a, b) => a.length === b.length && a.every((c, i) => c === b[i]);

// The position of the state; a claim ends the hand with the claimed tricks.
export function position() {
  const p = replay(state);
  if (state.claim && !p.error) {
    p.taken = [p.taken[0] + state.claim[0], p.taken[1] + state.claim[1]];
    p.claimed = true;
    p.over = true;
    p.legal = [];
  }
  return p;
}
view.pos = position();

// The request body of the position before the k-th card played.
export const prefixBody = (k) => requestBody(replay({ ...state, played: state.played.slice(0, k) }), state.strain);

// The deal with no card played: the table's question.
export const dealPosition = () => replay({ owners: state.owners, strain: NOTRUMP, leader: 0, played: [] });

// Opens the state's play at its end, every earlier point one step back:
// a record or a link with play steps back card by card.
export function openLine() {
  undoList.future.length = 0;
  const end = snapshot();
  for (let k = 0; k < end.played.length; k++) undoList.past.push({ ...end, played: end.played.slice(0, k), claim: null });
  if (end.claim) undoList.past.push({ ...end, claim: null });
}
