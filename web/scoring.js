// The board as players know it: dealer and vulnerability, contracts and
// their scores under the laws of duplicate bridge.
import { SEAT_NAMES, STRAIN_SPELLING, SUIT_SYMBOLS, NOTRUMP, SUIT_LETTERS } from "./cards.js";

export const VULNERABILITIES = ["None", "NS", "EW", "All"];
const VUL_CYCLE = [0, 1, 2, 3, 1, 2, 3, 0, 2, 3, 0, 1, 3, 0, 1, 2];

export const boardDealer = (board) => (((Number(board) || 1) - 1) % 4 + 4) % 4;
export const boardVulnerability = (board) => VUL_CYCLE[((((Number(board) || 1) - 1) % 16) + 16) % 16];

export function isVulnerable(vul, seat) {
  return vul === 3 || (vul === 1 && seat % 2 === 0) || (vul === 2 && seat % 2 === 1);
}

export function parseVulnerability(text) {
  const t = String(text).trim().toLowerCase();
  if (["none", "love", "-", "o", "0"].includes(t)) return 0;
  if (["ns", "n-s", "n"].includes(t)) return 1;
  if (["ew", "e-w", "e"].includes(t)) return 2;
  if (["all", "both", "b"].includes(t)) return 3;
  return -1;
}

// A contract: {level 1-7, strain 0-4, doubled 0 none, 1 doubled, 2 redoubled}.
export function parseContract(text) {
  const m = /^\s*([1-7])\s*(NT|N|S|H|D|C)\s*(XX|X)?\s*$/i.exec(String(text));
  if (!m) return null;
  const strain = m[2].toUpperCase().startsWith("N") ? NOTRUMP : SUIT_LETTERS.indexOf(m[2].toUpperCase());
  return { level: Number(m[1]), strain, doubled: m[3] ? m[3].length : 0 };
}

export function contractText({ level, strain, doubled }) {
  return level + STRAIN_SPELLING[strain] + "X".repeat(doubled);
}

export function contractLabel({ level, strain, doubled }) {
  return level + (strain === NOTRUMP ? "NT" : SUIT_SYMBOLS[strain]) + ["", "X", "XX"][doubled];
}

// The score of the declaring side when declarer takes `tricks` tricks.
export function contractScore({ level, strain, doubled }, vulnerable, tricks) {
  const need = level + 6;
  const mult = [1, 2, 4][doubled];
  if (tricks < need) {
    const down = need - tricks;
    if (doubled === 0) return -down * (vulnerable ? 100 : 50);
    let penalty = 0;
    for (let i = 1; i <= down; i++) {
      if (vulnerable) penalty += i === 1 ? 200 : 300;
      else penalty += i === 1 ? 100 : i <= 3 ? 200 : 300;
    }
    return -penalty * (doubled === 2 ? 2 : 1);
  }
  const perTrick = strain >= 2 && strain <= 3 ? 20 : 30;
  const trickScore = (level * perTrick + (strain === NOTRUMP ? 10 : 0)) * mult;
  let score = trickScore + (trickScore >= 100 ? (vulnerable ? 500 : 300) : 50);
  if (level === 6) score += vulnerable ? 750 : 500;
  if (level === 7) score += vulnerable ? 1500 : 1000;
  if (doubled) score += doubled === 1 ? 50 : 100;
  const over = tricks - need;
  score += doubled === 0 ? over * perTrick : over * (vulnerable ? 200 : 100) * doubled;
  return score;
}

// "4♥ by North: 11 tricks, +1, 450"
export function resultLine(contract, declarer, vul, tricks) {
  const need = contract.level + 6;
  const diff = tricks - need;
  const score = contractScore(contract, isVulnerable(vul, declarer), tricks);
  const made = diff === 0 ? "made" : diff > 0 ? "+" + diff : "\u2212" + -diff;
  const shown = score < 0 ? "\u2212" + -score : String(score);
  return `${contractLabel(contract)} by ${SEAT_NAMES[declarer]}: ${tricks} trick${tricks === 1 ? "" : "s"}, ${made}, ${shown}`;
}

// A par contract as the endpoint writes it: "4H-NS" -> "4♥ N-S", "3NTX-E" -> "3NTX E".
export function parLabel(text) {
  const m = /^([1-7])(NT|[SHDC])(X{0,2})-?(.*)$/.exec(text);
  if (!m) return text;
  const strain = m[2] === "NT" ? "NT" : SUIT_SYMBOLS[SUIT_LETTERS.indexOf(m[2])];
  return `${m[1]}${strain}${m[3]} ${m[4].split("").join("-")}`.trim();
}

// "Par: NS +420 (4♥ N-S)"
export function parText(par) {
  if (par.contracts.length === 0) return "Par: passed out, 0";
  const score = par.score > 0 ? "NS +" + par.score : par.score < 0 ? "EW +" + -par.score : "0";
  return `Par: ${score} (${par.contracts.map(parLabel).join(", ")})`;
}
