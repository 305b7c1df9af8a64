// The shareable position, as a URL fragment:
// deal=N:AKQ2.K83.T96.A54+...&strain=n&leader=w&play=as,3s
import { SEAT_LETTERS, STRAIN_LETTERS, cardToken, parseCardToken } from "./cards.js";
import { formatPBN, parsePBN } from "./deal.js";

export function encodeState({ owners, strain, leader, played }) {
  const parts = [
    "deal=" + formatDeal(owners),
    "strain=" + STRAIN_LETTERS[strain],
    "leader=" + SEAT_LETTERS[leader].toLowerCase(),
  ];
  if (played.length) parts.push("play=" + played.map(cardToken).join(","));
  return parts.join("&");
}

const formatDeal = (owners) => formatPBN(owners).replace(/ /g, "+");

// Inverse of encodeState; throws an Error naming what is wrong.
export function decodeState(fragment) {
  const q = new URLSearchParams(String(fragment).replace(/^#/, ""));
  if (!q.has("deal")) throw new Error("The link holds no deal.");
  const owners = parsePBN(q.get("deal"));
  const strain = STRAIN_LETTERS.indexOf((q.get("strain") || "n").toLowerCase());
  if (strain < 0) throw new Error(`Unknown strain "${q.get("strain")}" in the link.`);
  const leader = SEAT_LETTERS.indexOf((q.get("leader") || "w").toUpperCase());
  if (leader < 0) throw new Error(`Unknown leader "${q.get("leader")}" in the link.`);
  const played = [];
  for (const token of (q.get("play") || "").split(",").filter(Boolean)) {
    const card = parseCardToken(token);
    if (card < 0) throw new Error(`"${token}" in the link is not a card.`);
    played.push(card);
  }
  return { owners, strain, leader, played };
}
