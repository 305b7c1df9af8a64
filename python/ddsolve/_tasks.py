"""The work a Dask worker does for ddsolve.cluster: plain functions of
plain data, so that any worker that can import ddsolve can run them."""

from . import _ddsolve


def table_lines(boards, threads):
    """ddsolve table's JSON lines of the boards, (number, deal, dealer, vul) each."""
    return _ddsolve._table_lines(boards, threads)
