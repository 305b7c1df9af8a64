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

import json

from ._ddsolve import Solver, _DealMaker, _check_run, _lead_text, _simulate_text, par, play_costs, tables

__all__ = ["Solver", "deals", "figures", "leads", "par", "play_costs", "simulate", "table",
           "tables", "tricks"]


def table(deal):
    """The makeable-tricks table of a full deal: {declarer: {strain: tricks}}."""
    return Solver().table(deal)


def figures(deal, strain, leader, played=()):
    """Every playable card's figure after the cards played from the opening
    lead of leader: {"ns", "ew", "best", "cards": {card: tricks}, "nodes", "ms"},
    as ddsolve figures writes it (ns and ew from the current trick on; a
    card's figure is its side's tricks from the current trick on)."""
    return Solver().figures(deal, strain, leader, _cards(played))


def tricks(deal, strain, leader, played=()):
    """The tricks of the side to play from the current trick on."""
    return Solver().tricks(deal, strain, leader, _cards(played))


def _cards(played):
    # A string would pass as a list of one-letter cards.
    if isinstance(played, (str, bytes)):
        raise ValueError('played is a list of cards, e.g. ["2s"], not a string')
    return list(played)


def deals(count=10, seed=1, constraints=(), first=0):
    """Deals drawn at random among those meeting the constraints, as
    ddsolve deal makes them ("hcp:N=15-17", "S:N=5+", "N=AKQ2.K43.J92.A87",
    ...): deals first .. first + count - 1 of the run seed, PBN deal strings
    from North, made as they are taken (an iterator: list() for a list).
    Deal j depends on the seed and j alone. Bad arguments raise ValueError
    here, before the first deal."""
    _check_run(count, seed, first)
    return _dealt(_DealMaker(list(constraints)), seed, first, count)


def _dealt(maker, seed, first, count):
    # Chunks small enough that the first deals come at once and only a
    # chunk is held, large enough that a call's cost is nothing.
    chunk = 256
    for start in range(first, first + count, chunk):
        yield from maker.texts(seed, start, min(chunk, first + count - start), False)


def leads(contract, constraints, count=1000, seed=1, vul=None, threads=None):
    """Every opening lead against the contract ("3NT-S") over deals meeting
    the constraints, as ddsolve lead reports them (the leader's whole hand
    among the constraints): {"leads": [{"card", "tricks", "set", "se",
    "score" with vul}, ...] best first, "summary": {...}}."""
    lines = _lead_text(contract, list(constraints), count, seed, vul or "", threads)
    answers = [json.loads(line) for line in lines.splitlines()]
    return {"leads": answers[:-1], "summary": answers[-1]}


def simulate(constraints=(), count=100, seed=1, contracts=(), vul="None", threads=None):
    """The tables of deals meeting the constraints, summed up as ddsolve
    simulate does: every declarer's and strain's trick counts and average,
    and each contract's ("4H-N", "3NT-NS") odds of making and average score."""
    return json.loads(_simulate_text(list(constraints), list(contracts), count, seed, vul,
                                     threads))
