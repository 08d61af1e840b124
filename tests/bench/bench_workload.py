#!/usr/bin/python3
"""Writes the wiki source of a benchmark workload: big (one page of 20 MiB)
or many (600 pages of about 2 KiB), for builder/build_export.py.

    bench_workload.py SOURCE_FOLDER big|many
"""
import os
import sys

root, workload = sys.argv[1], sys.argv[2]
os.makedirs(os.path.join(root, "EN"))
with open(os.path.join(root, "wiki.conf"), "w") as handle:
    handle.write("name = Bench wiki\nlanguages = EN\nweb = https://wiki.example.org{route}\n")


def page(name, title, route, body):
    with open(os.path.join(root, "EN", name), "w") as handle:
        handle.write("title: %s\nroute: %s\nupdated: 2024-03-01\n\n%s" % (title, route, body))


if workload == "big":
    line = "%07d " + "a line of the one big page " * 3 + "\n"
    lines = (20 * 1024 * 1024) // len(line % 0)
    page("home.txt", "Home", "/", "```\n" + "".join(line % k for k in range(lines)) + "```\n")
else:
    paragraph = " ".join("word%d" % (k % 17) for k in range(330)) + "\n"
    page("home.txt", "Home", "/", "Welcome.\n")
    for k in range(1, 600):
        page("p%03d.txt" % k, "Page %03d" % k, "/p%03d" % k, paragraph)
