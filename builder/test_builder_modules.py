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
# The groups: the export format; the page model and the rules every importer shares;
# the importers; the command.
RANKS = [
    # The export format.
    ["export_format"],
    # The page model and the shared rules.
    ["code_page_reach", "export_markup", "file_list", "page_model"],
    ["source_files", "wiki_ini"],
    ["source_folder", "wiki_tree", "page_numbers", "page_builder", "generation_record",
     "export_writer"],
    # The importers.
    ["import_rules", "locale_folders", "mediawiki_dump", "template_values"],
    ["page_blocks", "parser_functions"],
    ["mediawiki_templates"],
    ["block_emitter", "mediawiki_families", "line_gatherer", "wikitext_tables"],
    ["import_common", "markdown_rules", "template_roles"],
    ["markdown_converter"],
    ["template_renderer"],
    ["wikitext_walker"],
    ["wiki_converter"],
    ["import_markdown", "import_mediawiki"],
    # The command.
    ["build_export"],
]
RANK = {name: rank for rank, names in enumerate(RANKS) for name in names}


def local_modules():
    """The builder's own modules, its tests left out."""
    return sorted(name[:-3] for name in os.listdir(HERE)
                  if name.endswith(".py") and not name.startswith("test_"))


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


def find_cycle(graph):
    """One import cycle of a graph (module -> modules it imports) as a list of modules that
    starts and ends with the same one, or None when there is none."""
    state = {}
    path = []

    def visit(node):
        state[node] = "open"
        path.append(node)
        for following in sorted(graph.get(node, ())):
            if state.get(following) == "open":
                return path[path.index(following):] + [following]
            if following not in state:
                found = visit(following)
                if found:
                    return found
        path.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


class ModuleLayersTest(unittest.TestCase):
    def test_imports_point_down(self):
        for name in sorted(RANK):
            for line, imported in tools_imports(os.path.join(HERE, name + ".py")):
                with self.subTest(module=name, line=line):
                    self.assertIn(imported, RANK, "%s.py:%d imports %s, which has no rank here"
                                  % (name, line, imported))
                    self.assertLess(RANK[imported], RANK[name], "%s.py:%d imports %s, which is "
                                    "not below it" % (name, line, imported))

    def test_every_module_has_a_rank(self):
        for name in local_modules():
            with self.subTest(module=name):
                self.assertIn(name, RANK, "%s.py has no rank in RANKS" % name)

    def test_the_modules_import_no_cycle(self):
        graph = {name: {imported for _, imported in
                        tools_imports(os.path.join(HERE, name + ".py")) if imported != name}
                 for name in local_modules()}
        self.assertIsNone(find_cycle(graph))

    def test_a_cycle_is_found_wherever_it_is(self):
        cases = [
            ("no imports", {"a": set(), "b": set()}, None),
            ("a chain", {"a": {"b"}, "b": {"c"}, "c": set()}, None),
            ("a diamond", {"a": {"b", "c"}, "b": {"d"}, "c": {"d"}, "d": set()}, None),
            ("two modules", {"a": {"b"}, "b": {"a"}}, ["a", "b", "a"]),
            ("one module", {"a": {"a"}}, ["a", "a"]),
            ("behind a chain", {"a": {"b"}, "b": {"c"}, "c": {"d"}, "d": {"b"}},
             ["b", "c", "d", "b"]),
            ("beside a clean part", {"a": {"b"}, "b": set(), "x": {"y"}, "y": {"x"}},
             ["x", "y", "x"]),
        ]
        for name, graph, expected in cases:
            with self.subTest(name):
                self.assertEqual(find_cycle(graph), expected)


if __name__ == "__main__":
    unittest.main()
