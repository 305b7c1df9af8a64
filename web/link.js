// The shareable position, as a URL fragment:
// deal=N:AKQ2.K83.T96.A54+...&strain=n&leader=w&play=as,3s&ahead=2s,ks, and the
// board's own parts after it (encodeBoard).
import { SEAT_LETTERS, STRAIN_LETTERS, cardToken, parseCardToken } from "./cards.js";
import { fillLastHand, formatPBN, parsePBN } from "./deal.js";
import { VULNERABILITIES, boardDealer, boardVulnerability } from "./scoring.js";

// A board name longer than this is cut: it is a label, not a place for text.
export const BOARD_NAME_LIMIT = 20;

// `ahead`: the cards of the line of play after the ones played, to step forward to.
export function encodeState({ owners, strain, leader, played, ahead = [] }) {
  const parts = [
    "deal=" + formatDeal(owners),
    "strain=" + STRAIN_LETTERS[strain],
    "leader=" + SEAT_LETTERS[leader].toLowerCase(),
  ];
  if (played.length) parts.push("play=" + played.map(cardToken).join(","));
  if (ahead.length) parts.push("ahead=" + ahead.map(cardToken).join(","));
  return parts.join("&");
}

const formatDeal = (owners) => formatPBN(owners).replace(/ /g, "+");

// Inverse of encodeState; throws an Error naming what is wrong.
export function decodeState(fragment) {
  const q = new URLSearchParams(String(fragment).replace(/^#/, ""));
  if (!q.has("deal")) throw new Error("The link holds no deal.");
  const owners = parsePBN(q.get("deal"));
  fillLastHand(owners);
  const strain = STRAIN_LETTERS.indexOf((q.get("strain") || "n").toLowerCase());
  if (strain < 0) throw new Error(`Unknown strain "${q.get("strain")}" in the link.`);
  const leader = SEAT_LETTERS.indexOf((q.get("leader") || "w").toUpperCase());
  if (leader < 0) throw new Error(`Unknown leader "${q.get("leader")}" in the link.`);
  const cards = (name) =>
    (q.get(name) || "").split(",").filter(Boolean).map((token) => {
      const card = parseCardToken(token);
      if (card < 0) throw new Error(`"${token}" in the link is not a card.`);
      return card;
    });
  return { owners, strain, leader, played: cards("play"), ahead: cards("ahead") };
}

// The board around the position: &board=7&dealer=s&vul=all&contract=3nx&claim=7-2,
// and after a what-if change the deal it was made to (&original=N:...).
export function encodeBoard({ board, dealer, vul, contract, claim, original }) {
  let s = `board=${encodeURIComponent(board)}&dealer=${SEAT_LETTERS[dealer].toLowerCase()}&vul=${VULNERABILITIES[vul].toLowerCase()}`;
  if (contract) s += "&contract=" + contract.level + STRAIN_LETTERS[contract.strain] + "x".repeat(contract.doubled);
  if (claim) s += `&claim=${claim[0]}-${claim[1]}`;
  if (original) s += "&original=" + formatDeal(original);
  return s;
}

// The link's original deal: the same cards as its deal, in other hands.
function originalOf(q, notes) {
  if (!q.has("original")) return null;
  const left = (why) => {
    notes.push(`The original deal in the link ${why}; it is left out.`);
    return null;
  };
  let original;
  let owners;
  try {
    owners = parsePBN(q.get("deal"));
    fillLastHand(owners);
    original = parsePBN(q.get("original"));
    fillLastHand(original);
  } catch (e) {
    return owners ? left(`cannot be read (${e.message.replace(/\.$/, "")})`) : null;
  }
  if (original.some((seat, card) => (seat < 0) !== (owners[card] < 0))) return left("does not hold the deal's cards");
  return original.every((seat, card) => seat === owners[card]) ? null : original;
}

// Inverse of encodeBoard: {board, dealer, vul, contract, claim, original, notes}. A
// part that cannot be read is left out, and `notes` says so; dealer and
// vulnerability then follow the board number.
export function decodeBoard(fragment) {
  const q = new URLSearchParams(String(fragment).replace(/^#/, ""));
  const notes = [];
  let board = (q.get("board") || "1").trim() || "1";
  if (board.length > BOARD_NAME_LIMIT) {
    notes.push(`The board name in the link is cut to its first ${BOARD_NAME_LIMIT} characters.`);
    board = board.slice(0, BOARD_NAME_LIMIT);
  }
  let dealer = boardDealer(board);
  if (q.get("dealer")) {
    const d = SEAT_LETTERS.indexOf(q.get("dealer").toUpperCase());
    if (d >= 0 && q.get("dealer").length === 1) dealer = d;
    else notes.push(`The dealer "${q.get("dealer")}" in the link is not a seat (n, e, s or w); the board number's dealer is used.`);
  }
  let vul = boardVulnerability(board);
  if (q.get("vul")) {
    const v = VULNERABILITIES.map((x) => x.toLowerCase()).indexOf(q.get("vul").toLowerCase());
    if (v >= 0) vul = v;
    else notes.push(`The vulnerability "${q.get("vul")}" in the link is none of none, ns, ew or all; the board number's is used.`);
  }
  let contract = null;
  if (q.has("contract")) {
    const c = /^([1-7])([shdcn])(x{0,2})$/.exec(q.get("contract").toLowerCase());
    if (c) contract = { level: Number(c[1]), strain: STRAIN_LETTERS.indexOf(c[2]), doubled: c[3].length };
    else notes.push(`The contract "${q.get("contract")}" in the link is not a contract (such as 4s, 3nx or 6hxx); it is left out.`);
  }
  let claim = null;
  if (q.has("claim")) {
    const m = /^(\d{1,2})-(\d{1,2})$/.exec(q.get("claim"));
    if (m) claim = [Number(m[1]), Number(m[2])];
    else notes.push(`The claim "${q.get("claim")}" in the link is not two numbers of tricks (such as 7-2); it is left out.`);
  }
  return { board, dealer, vul, contract, claim, original: originalOf(q, notes), notes };
}
