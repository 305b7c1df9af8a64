"""Random deals and positions for the Python tests, and ddsolve's own
answers for them (the command line as the independent reading)."""

import json
import os
import random
import subprocess

DDSOLVE = os.environ["DDSOLVE"]
RANKS = "AKQJT98765432"  # card index % 13 within a suit
SUITS = "shdc"


def random_deal(rng):
    """A full deal as hands of card indices: hands[seat] (N, E, S, W)."""
    cards = list(range(52))
    rng.shuffle(cards)
    return [sorted(cards[13 * h:13 * h + 13]) for h in range(4)]


def deal_text(hands, first=0):
    """The PBN deal string, hands from seat first on."""
    def hand(cards):
        return ".".join("".join(RANKS[c % 13] for c in cards if c // 13 == s) for s in range(4))
    return "NESW"[first] + ":" + " ".join(hand(hands[(first + h) % 4]) for h in range(4))


def card_name(card):
    return RANKS[card % 13].lower() + SUITS[card // 13]


def random_play(rng, hands, strain, leader, count, seats=None):
    """count legal cards in play order and the request line of the position
    after them: "xx", strain digit, mover digit, 52 card digits. seats, a
    list, receives the seat of every card."""
    owner = {c: seat for seat, cards in enumerate(hands) for c in cards}
    held = [set(cards) for cards in hands]
    value = {c: owner[c] + 1 for c in range(52)}
    played, trick, mover = [], [], leader
    for _ in range(count):
        cards = held[mover]
        if trick:
            follow = [c for c in cards if c // 13 == trick[0][1] // 13]
            cards = follow or cards
        card = rng.choice(sorted(cards))
        held[mover].remove(card)
        played.append(card_name(card))
        if seats is not None:
            seats.append(mover)
        trick.append((mover, card))
        value[card] = 5 + mover
        mover = (mover + 1) % 4
        if len(trick) == 4:
            def rank(entry):
                c = entry[1]
                return (c // 13 == strain, c // 13 == trick[0][1] // 13, -c)
            mover = max(trick, key=rank)[0]
            for _, c in trick:
                value[c] = 0
            trick = []
    line = "xx%d%d" % (strain, mover) + "".join(str(value[c]) for c in range(52))
    return played, line


def play_rows(played, seats):
    """The rows of a PBN Play section with West's column first, "-" where
    a trick ended before that seat played: played and seats as random_play
    gives them."""
    rows = []
    for trick in range(0, len(played), 4):
        row = ["-"] * 4
        for name, seat in zip(played[trick:trick + 4], seats[trick:trick + 4]):
            row[(seat - 3) % 4] = name[1].upper() + name[0].upper()
        rows.append(" ".join(row))
    return rows


def ddsolve(arguments, stdin):
    """ddsolve's JSON lines for the input, ms and nodes left out."""
    run = subprocess.run([DDSOLVE] + arguments, input=stdin.encode(), stdout=subprocess.PIPE,
                         check=False)
    answers = [json.loads(line) for line in run.stdout.decode().splitlines()]
    for answer in answers:
        answer.pop("ms", None)
        answer.pop("nodes", None)
    return answers


def pbn_file(deals):
    """A PBN text of the deals, boards numbered from 1 with their dealers and vulnerability."""
    vul = ["None", "NS", "EW", "All"]
    return "\n".join('[Board "%d"]\n[Dealer "%s"]\n[Vulnerable "%s"]\n[Deal "%s"]\n'
                     % (i + 1, "NESW"[i % 4], vul[(i + i // 4) % 4], deal)
                     for i, deal in enumerate(deals))
