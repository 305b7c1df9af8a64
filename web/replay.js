// Replay: stepping along the line of play, card by card and trick by trick.
// The line is the undo list's play steps: a record opens at its end with every
// earlier point one step back (openLine in state.js), and a step back keeps the
// card in the redo list to step forward to.
import { hideDealMessage } from "./render.js";
import { changed, stopAutoplay } from "./actions.js";
import { isPlayStep, restore, snapshot, state, undoList, view } from "./state.js";

const { past, future } = undoList;

// One card (or the claim) back; the step stays in the redo list, so that
// the line can be walked forward again.
function stepBack() {
  if (!state.played.length && !state.claim) return false;
  const now = snapshot();
  const before = past[past.length - 1];
  if (before && isPlayStep(before, now)) restore(past.pop());
  else if (state.claim) state.claim = null;
  else state.played = state.played.slice(0, -1);
  future.push(now);
  return true;
}

function stepForward() {
  const next = future[future.length - 1];
  if (!next || !isPlayStep(state, next)) return false;
  past.push(snapshot());
  restore(future.pop());
  return true;
}

// Steps while `more` says so; renders once at the end.
function walk(step, more) {
  hideDealMessage();
  stopAutoplay();
  view.defendNext = false;
  let moved = false;
  while (more() && step()) moved = true;
  if (moved) changed();
}

const atTrickStart = () => state.played.length % 4 === 0 && !state.claim;

export const cardBack = () => walk(stepBack, once());
export const cardForward = () => walk(stepForward, once());
export const restart = () => walk(stepBack, () => true);
export const toEnd = () => walk(stepForward, () => true);

// Back to the start of this trick, or of the one before when at a start.
export function trickBack() {
  if (state.claim) return walk(stepBack, once());
  const n = state.played.length;
  const target = Math.max(0, n % 4 ? n - (n % 4) : n - 4);
  walk(stepBack, () => state.played.length > target);
}

// Forward to the start of the next trick (or the end of the line).
export function trickForward() {
  let first = true;
  walk(stepForward, () => {
    const go = first || !atTrickStart();
    first = false;
    return go;
  });
}

function once() {
  let done = false;
  return () => !done && (done = true);
}

// Back to before the i-th card played, the cards after it kept for stepping forward.
export function goBackTo(i) {
  if (i >= state.played.length) return;
  walk(stepBack, () => state.played.length > i || !!state.claim);
  view.focusAfterRender = true;
}

