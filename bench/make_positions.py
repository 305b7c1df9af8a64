#!/usr/bin/env python3
"""Writes bench/positions.txt: fixed full deals as request bodies.

The deals come from a fixed seed, so the file can be regenerated exactly;
the bench reads the file, not this script.
"""
import random

rng = random.Random(20261221)
lines = ["# Full deals for the bench: request bodies (trump digit, player to move, 52 card digits)."]
for n in range(24):
    deck = list(range(52))
    rng.shuffle(deck)
    cards = [0] * 52
    for k, c in enumerate(deck):
        cards[c] = k // 13 + 1
    trump = [0, 1, 2, 3, 4, 4][n % 6]
    leader = n % 4
    on_table = [0, 0, 1, 2, 3, 1][n % 6] if n >= 2 else 0
    lead_suit = None
    for j in range(on_table):
        player = (leader + j) % 4
        held = [c for c in range(52) if cards[c] == player + 1]
        if lead_suit is None:
            # The leader leads the top card of his longest suit.
            by_suit = {}
            for c in held:
                by_suit.setdefault(c // 13, []).append(c)
            suit = max(sorted(by_suit), key=lambda s: len(by_suit[s]))
            card = min(by_suit[suit])
            lead_suit = suit
        else:
            follow = [c for c in held if c // 13 == lead_suit]
            card = max(follow) if follow else max(held)  # lowest of the suit, else lowest index-wise last
        cards[card] = player + 5
    mover = (leader + on_table) % 4
    lines.append("xx%d%d%s" % (trump, mover, "".join(str(v) for v in cards)))
open("bench/positions.txt", "w").write("\n".join(lines) + "\n")
