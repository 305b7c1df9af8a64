"""The work a Dask worker does for ddsolve.cluster: plain functions of
plain data, so that any worker that can import ddsolve can run them."""

from . import _ddsolve


def table_lines(boards, threads):
    """ddsolve table's JSON lines of the boards, (number, deal, dealer, vul) each."""
    return _ddsolve._table_lines(boards, threads)


def play_lines(games, threads):
    """ddsolve play's JSON lines of the games, (file, game, board, deal, play) each."""
    return _ddsolve._play_lines(games, threads)


def deal_texts(constraints, seed, first, count, pbn):
    """ddsolve deal's output for deals first .. first + count - 1 of the run seed."""
    return _ddsolve._deal_texts(constraints, seed, first, count, pbn)


def lead_values(contract, constraints, seed, first, count):
    """Every opening lead's figures on deals first .. first + count - 1 (52 bytes a deal)."""
    return _ddsolve._lead_values(contract, constraints, seed, first, count), []


def deal_tables(constraints, seed, first, count, lines):
    """The tables of deals first .. first + count - 1 (20 bytes a deal) and,
    with lines, ddsolve simulate --deals's line of each."""
    return _ddsolve._deal_tables(constraints, seed, first, count, lines)
