// What-if: cards moved between the hands, every figure and the table asked
// anew, the original deal one click away.
import { changed, record } from "./actions.js";
import { hideDealMessage, render } from "./render.js";
import { state, view } from "./state.js";

// What-if mode: a click on a card picks it; a click on a card of another
// hand swaps the two, "Move here" on another hand moves it there.
export function toggleWhatIf() {
  view.whatIf = view.whatIf ? null : { picked: -1 };
  render();
}

export function whatIfCard(card) {
  if (!view.whatIf) return;
  const picked = view.whatIf.picked;
  if (picked < 0 || picked === card || state.owners[picked] === state.owners[card]) {
    view.whatIf.picked = picked === card ? -1 : card;
    render();
    return;
  }
  const owners = state.owners.slice();
  [owners[picked], owners[card]] = [owners[card], owners[picked]];
  changeDeal(owners);
}

export function whatIfMove(seat) {
  const picked = view.whatIf?.picked ?? -1;
  if (picked < 0 || state.owners[picked] === seat) return;
  const owners = state.owners.slice();
  owners[picked] = seat;
  changeDeal(owners);
}

// The deal changed in place: the board, its contract and the cards played stay.
function changeDeal(owners) {
  hideDealMessage();
  record();
  if (!state.original) state.original = state.owners;
  state.owners = owners;
  if (JSON.stringify(state.original) === JSON.stringify(owners)) state.original = null;
  state.claim = null;
  if (view.whatIf) view.whatIf.picked = -1;
  view.focusAfterRender = true;
  changed();
}

export function originalDeal() {
  if (!state.original) return;
  hideDealMessage();
  record();
  state.owners = state.original;
  state.original = null;
  state.claim = null;
  changed();
}
