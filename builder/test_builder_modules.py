#!/usr/bin/python3
"""The export builder's modules import only modules below their own, so that
each can be read and changed without the ones above it."""

import ast
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))

sys.dont_write_bytecode = True

# Lowest first; modules on one rank stand side by side and import none of each other.
RANKS = [
    ["export_format"],
    ["export_markup", "page_model"],
    ["import_common", "mediawiki_templates"],
    ["mediawiki_families"],
    ["import_markdown", "import_mediawiki"],
    ["build_export"],
]
RANK = {name: rank for rank, names in enumerate(RANKS) for name in names}


def tools_imports(path):
    """(line, module) of every import of a module of this folder, those inside functions too."""
    with open(path, encoding="utf-8") as handle:
        tree = ast.parse(handle.read(), path)
    local = {name[:-3] for name in os.listdir(HERE) if name.endswith(".py")}
    found = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Import):
            found += [(node.lineno, alias.name) for alias in node.names if alias.name in local]
        elif isinstance(node, ast.ImportFrom) and node.module in local:
            found.append((node.lineno, node.module))
    return found


class ModuleLayersTest(unittest.TestCase):
    def test_imports_point_down(self):
        for name in sorted(RANK):
            for line, imported in tools_imports(os.path.join(HERE, name + ".py")):
                with self.subTest(module=name, line=line):
                    self.assertIn(imported, RANK, "%s.py:%d imports %s, which has no rank here"
                                  % (name, line, imported))
                    self.assertLess(RANK[imported], RANK[name], "%s.py:%d imports %s, which is "
                                    "not below it" % (name, line, imported))


if __name__ == "__main__":
    unittest.main()
