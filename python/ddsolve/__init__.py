"""Double-dummy bridge analysis: tables, par and figures of deals.

Deals are PBN deal strings ("N:AKQ.JT9.876.5432 ..."), seats "N", "E", "S",
"W", strains "S", "H", "D", "C", "NT", cards "as", "th", "2c". Every solve
releases the interpreter lock: Python threads solve in parallel.

    >>> import ddsolve
    >>> ddsolve.table("N:...")            # {"N": {"S": 7, ..., "NT": 7}, "E": ...}
    >>> ddsolve.par("N:...", dealer="N", vul="None")   # {"score": 420, "contracts": ["4H-NS"]}
    >>> ddsolve.figures("N:...", "NT", "W", played=["as"])
    >>> ddsolve.tables(deals, threads=8)

A deal that cannot be solved raises ValueError with the engine's message.
"""

from ._ddsolve import Solver, _deal_texts, par, tables

__all__ = ["Solver", "deals", "figures", "par", "table", "tables", "tricks"]


def table(deal):
    """The makeable-tricks table of a full deal: {declarer: {strain: tricks}}."""
    return Solver().table(deal)


def figures(deal, strain, leader, played=()):
    """Every playable card's figure after the cards played from the opening
    lead of leader: {"ns", "ew", "best", "cards": {card: tricks}, "nodes", "ms"},
    as ddsolve figures writes it (ns and ew from the current trick on; a
    card's figure is its side's tricks from the current trick on)."""
    return Solver().figures(deal, strain, leader, list(played))


def tricks(deal, strain, leader, played=()):
    """The tricks of the side to play from the current trick on."""
    return Solver().tricks(deal, strain, leader, list(played))


def deals(count=10, seed=1, constraints=(), first=0):
    """Deals drawn at random among those meeting the constraints, as
    ddsolve deal makes them ("hcp:N=15-17", "S:N=5+", "N=AKQ2.K43.J92.A87",
    ...): deals first .. first + count - 1 of the run seed, PBN deal strings
    from North. Deal j depends on the seed and j alone."""
    return _deal_texts(list(constraints), seed, first, count, False)
