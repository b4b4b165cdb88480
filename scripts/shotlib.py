"""Small helpers shared by the screenshot judges of the tests and the benchmarks."""


def longest_run(flags):
    """First and last index of the longest run of true values (0, -1 when there is none)."""
    best, start = (0, 0, -1), None
    for i, f in enumerate(list(flags) + [False]):
        if f and start is None:
            start = i
        elif not f and start is not None:
            if i - start > best[0]:
                best = (i - start, start, i - 1)
            start = None
    return best[1], best[2]
