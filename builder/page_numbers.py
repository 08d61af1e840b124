"""NUMBERS.TXT: the number of every route ever built, which a page keeps for ever."""

import os

import export_format as fmt
from source_files import NUMBERS_NAME, ROUTE, read_lines


def read_numbers(source, report):
    path = os.path.join(source, NUMBERS_NAME)
    numbers = {}
    if not os.path.exists(path):
        return numbers
    lines = read_lines(path, NUMBERS_NAME, report)
    if lines is None:
        return numbers
    owners = {}
    for line_number, line in enumerate(lines, 1):
        text = line.strip()
        if not text or text.startswith("#"):
            continue
        parts = text.split()
        if len(parts) != 2 or not parts[0].isdigit() or not ROUTE.match(parts[1]):
            report.error(NUMBERS_NAME, line_number, "expected a page number and a route")
            continue
        number, route = int(parts[0]), parts[1]
        if not 1 <= number <= fmt.MAX_PAGE_NUMBER:
            report.error(NUMBERS_NAME, line_number, "page number %d: use 1 to %d"
                         % (number, fmt.MAX_PAGE_NUMBER))
        elif route in numbers:
            report.error(NUMBERS_NAME, line_number, "%s is numbered twice" % route)
        elif number in owners:
            report.error(NUMBERS_NAME, line_number, "number %d belongs to %s already"
                         % (number, owners[number]))
        else:
            numbers[route] = number
            owners[number] = route
    return numbers


def assign_numbers(numbers, routes_in_order, report):
    """New routes get the next unused numbers; nothing is ever renumbered or reused."""
    numbers = dict(numbers)
    fresh = []
    following = max(numbers.values(), default=0) + 1
    for route in routes_in_order:
        if route in numbers:
            continue
        if following > fmt.MAX_PAGE_NUMBER:
            report.error(NUMBERS_NAME, 0, "no page number left for %s: all %d are used"
                         % (route, fmt.MAX_PAGE_NUMBER))
            continue
        numbers[route] = following
        fresh.append(route)
        following += 1
    return numbers, fresh


def numbers_text(numbers):
    lines = ["# Page numbers of this wiki, kept by build_export.py: number, route.",
             "# A page keeps its number in every language and in every export, so the",
             "# readers' caches stay right. Never change or remove a line: a retired",
             "# route keeps its number, and new routes are appended."]
    for route, number in sorted(numbers.items(), key=lambda item: item[1]):
        lines.append("%5d %s" % (number, route))
    return "\n".join(lines) + "\n"
