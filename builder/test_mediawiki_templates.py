#!/usr/bin/python3
"""Tests of the template expander of the MediaWiki import and of the families it leaves to
the converter: small template sets written here, expanded as a page would use them."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True

import mwparserfromhell  # noqa: E402

import template_values as values  # noqa: E402
from mediawiki_templates import (MAX_DEPTH, TemplateExpander, template_key,  # noqa: E402
                                 transcluded_part)
from parser_functions import evaluate, format_number  # noqa: E402

# 2024-03-04 05:06:07 UTC, a Monday: the page's revision stands for "now".
NOW = 1709528767

TEMPLATES = {
    "Greet": "Hello, {{{1|nobody}}}{{{punct|!}}}",
    "Outer": "<{{Inner|{{{1}}}|x={{{x|dx}}}}}>",
    "Inner": "{{{1}}}/{{{x}}}",
    "Docs": "shown<noinclude> only on the template's page</noinclude>",
    "Only": "not this<onlyinclude>but this</onlyinclude> nor this",
    "Include": "<includeonly>used</includeonly>",
    "Self": "again {{Self}}",
    "Ping": "{{Pong}}",
    "Pong": "{{Ping}}",
    "Deep": "{{Deep{{{n|}}}x|n={{{n|}}}x}}",
    "Lua": "{{#invoke:Convert|convert}}",
    "Wrap": "[{{Lua|7}}]",
    "Name": "{{PAGENAME}} on {{SITENAME}}",
    "Switch": "{{#switch: {{{1}}} | a | b = AB | c = C | #default = other }}",
}
for depth in range(MAX_DEPTH + 5):
    TEMPLATES["Deep" + "x" * depth] = "{{Deep%s}}" % ("x" * (depth + 1))


def expander(**extra):
    templates = dict(TEMPLATES, **extra)
    return TemplateExpander(mwparserfromhell, templates, {"Hi": "Greet", "Hey": "Hi"},
                            "Retro Wiki", "https://retro.example.org",
                            lambda title: title in ("Known page", "Template:Greet"))


class ExpansionTest(unittest.TestCase):
    maxDiff = None

    def test_pages_expand_as_the_wiki_would(self):
        cases = [
            # parameters, defaults, names
            ("{{Greet|Ann}}", "Hello, Ann!"),
            ("{{Greet}}", "Hello, nobody!"),
            ("{{greet|1=Bo|punct=?}}", "Hello, Bo?"),
            ("{{Template:Greet| spaced }}", "Hello,  spaced !"),
            ("{{Greet|punct= trimmed }}", "Hello, nobodytrimmed"),
            # nesting, redirects of templates, parameters handed on
            ("{{Outer|a}}", "<a/dx>"),
            ("{{Outer|a|x=y}}", "<a/y>"),
            ("{{Hey|Cy}}", "Hello, Cy!"),
            ("{{Greet|{{Greet|Di}}}}", "Hello, Hello, Di!!"),
            # what a template page gives
            ("{{Docs}}", "shown"),
            ("{{Only}}", "but this"),
            ("{{Include}}", "used"),
            ("a<includeonly>hidden</includeonly>b<noinclude>c</noinclude>", "abc"),
            # parser functions
            ("{{#if: x | yes | no }}", "yes"),
            ("{{#if: | yes | no }}", "no"),
            ("{{#if: {{{missing|}}} | yes }}", ""),
            ("{{#ifeq: 01 | 1 | same | different }}", "same"),
            ("{{#ifeq: a | A | same | different }}", "different"),
            ("{{#ifexist: Known page | here | gone }}", "here"),
            ("{{#ifexist: Template:Greet | here | gone }}", "here"),
            ("{{#ifexist: Nowhere | here | gone }}", "gone"),
            ("{{Switch|a}} {{Switch|b}} {{Switch|c}} {{Switch|d}}", "AB AB C other"),
            ("{{#switch: z | a = 1 | 9 }}", "9"),
            ("{{#expr: (2 + 3) * 4 }}", "20"),
            ("<b>{{#expr: 2 <= 3 }}</b> a < b", "<b>1</b> a < b"),
            ("{{#expr: 7 / 2 }}", "3.5"),
            ("{{#expr: 2 ^ 10 mod 1000 }}", "24"),
            ("{{#expr: 3.14159 round 2 }}", "3.14"),
            ("{{#expr: 1 < 2 and 2 > 3 }}", "0"),
            ("{{#expr: -(4 - 10) }}", "6"),
            ("{{#ifexpr: 5 > 3 | big | small }}", "big"),
            ("{{#expr: 1/0 }}",
             '<strong class="error">Expression error: division by zero.</strong>'),
            ("{{#expr: 2 + }}", '<strong class="error">Expression error: missing '
             'operand.</strong>'),
            ("{{#tag:ref|A note|name=n1}}", '<ref name="n1">A note</ref>'),
            ("{{lc:ABC}} {{uc:abc}} {{ucfirst:abc}} {{padleft:7|3|0}}", "abc ABC Abc 007"),
            ("{{formatnum:1234567.5}}", "1,234,567.5"),
            ("{{#time: j F Y | 2001-02-03 }}", "3 February 2001"),
            # magic words: the page and the wiki, and the revision's date for "now"
            ("{{Name}}", "Aardwolf on Retro Wiki"),
            ("{{CURRENTYEAR}}-{{CURRENTMONTH}} {{CURRENTDAYNAME}}", "2024-03 Monday"),
            ("a{{!}}b", "a|b"),
            # what the dump lacks stays, with its arguments expanded, for the converter
            ("{{convert|{{Greet|x}}|kg}}", "{{convert|Hello, x!|kg}}"),
            ("{{Wrap}}", "[{{Lua|7}}]"),
            ("{{Lua|7}}", "{{Lua|7}}"),
            ("[[{{Greet|Ann}}|link]] <ref>{{Greet}}</ref>", "[[Hello, Ann!|link]] "
             "<ref>Hello, nobody!</ref>"),
            ("<nowiki>{{Greet}}</nowiki> <pre>{{Greet}}</pre>",
             "<nowiki>{{Greet}}</nowiki> <pre>{{Greet}}</pre>"),
        ]
        for text, expected in cases:
            with self.subTest(text):
                result, problems = expander().expand_page("Aardwolf", text, NOW)
                self.assertEqual(result, expected)
                self.assertEqual(problems, [])

    def test_runaway_templates_end_with_a_warning(self):
        cases = [
            ("{{Self}}", "again ", "template loop: Template:Self uses itself"),
            ("{{Ping}}", "", "template loop: Template:Ping uses itself"),
            ("{{Deep}}", "", "templates nested more than %d deep" % MAX_DEPTH),
        ]
        for text, expected, problem in cases:
            with self.subTest(text):
                result, problems = expander().expand_page("P", text, NOW)
                self.assertEqual(result, expected)
                self.assertEqual(len(problems), 1)
                self.assertIn(problem, problems[0])

    def test_an_expansion_beyond_the_size_limit_stops(self):
        # Each level doubles the text: 2^30 characters unless the limit stops it.
        doubling = {"D%d" % k: "{{D%d}}{{D%d}}" % (k + 1, k + 1) for k in range(30)}
        doubling["D30"] = "x" * 10
        result, problems = expander(**doubling).expand_page("P", "{{D0}}", NOW)
        self.assertLessEqual(len(result), 2 * 1024 * 1024)
        self.assertTrue(any("more than" in problem for problem in problems), problems)

    def test_lines_of_the_expansion_lead_back_to_the_page(self):
        templates = {"Three": "a\nb\nc", "Gone": ""}
        text = "one\n{{Three}}\ntwo\n{{Gone\n|x=1\n}}\nthree {{Greet}}\nfour"
        result, _ = expander(**templates).expand_page("P", text, NOW)
        lines = result.split("\n")
        where = {line: number for number, line in enumerate(lines, 1)}
        self.assertEqual(lines, ["one", "a", "b", "c", "two", "", "three Hello, nobody!",
                                 "four"])
        cases = [("one", 1), ("a", 2), ("c", 2), ("two", 3), ("", 4),
                 ("three Hello, nobody!", 7), ("four", 8)]
        used = expander(**templates)
        used.expand_page("P", text, NOW)
        for line, source in cases:
            with self.subTest(line):
                self.assertEqual(used.source_line(where[line]), source)

    def test_names_and_transcluded_parts(self):
        self.assertEqual(template_key(" template:infobox_person "), "Infobox person")
        self.assertEqual(transcluded_part("a<noinclude>b"), "a")
        self.assertEqual(format_number(evaluate("10 / 4")), "2.5")
        self.assertEqual(format_number(evaluate("1e3")), "1000")


class FamilyTest(unittest.TestCase):
    def test_units(self):
        cases = [
            (["7", "-", "10", "kg", "lb"], {}, "7\u201310\u00a0kg (15\u201322\u00a0lb)"),
            (["7", "kg"], {}, "7\u00a0kg (15\u00a0lb)"),
            (["100", "km", "mi"], {}, "100\u00a0km (62\u00a0mi)"),
            (["30", "C"], {}, "30\u00b0C (86\u00b0F)"),
            (["5", "ft"], {}, "5\u00a0ft (1.5\u00a0m)"),
            (["1.50", "m", "ft", "1"], {}, "1.50\u00a0m (4.9\u00a0ft)"),
            (["12", "km2"], {}, "12\u00a0km\u00b2 (4.6\u00a0sq mi)"),
            (["3", "to", "4", "m"], {"disp": "flip"}, "9.8 to 13\u00a0ft (3 to 4\u00a0m)"),
            (["7", "kg"], {"disp": "or"}, "7\u00a0kg or 15\u00a0lb"),
            (["20000", "ft", "m"], {}, "20,000\u00a0ft (6,100\u00a0m)"),
            # A unit this builder does not know shows as written.
            (["3", "furlong"], {}, "3 furlong"),
        ]
        for positional, named, expected in cases:
            with self.subTest(positional):
                self.assertEqual(values.convert_text(positional, named), expected)

    def test_short_citations(self):
        cases = [
            (["Author", "2001"], {"p": "5"}, "Author 2001, p.\u00a05"),
            (["Smith", "Jones", "1999"], {"pp": "3\u20134"},
             "Smith & Jones 1999, pp.\u00a03\u20134"),
            (["A", "B", "C", "2000"], {}, "A, B & C 2000"),
            (["A", "B", "C", "D", "2000a"], {"loc": "ch. 2"}, "A et al. 2000a, ch. 2"),
        ]
        for positional, named, expected in cases:
            with self.subTest(positional):
                self.assertEqual(values.short_cite(positional, named), expected)

    def test_dates(self):
        cases = [
            ("birth date and age", ["1950", "3", "5"], {}, "March 5, 1950 (age 73)"),
            ("birth date and age", ["1950", "3", "4"], {"df": "y"}, "4 March 1950 (age 74)"),
            ("death date and age", ["2000", "1", "2", "1950", "3", "5"], {},
             "January 2, 2000 (aged 49)"),
            ("start date", ["1987"], {}, "1987"),
            ("start date", ["1987", "11"], {}, "November 1987"),
        ]
        for key, positional, named, expected in cases:
            with self.subTest(key=key, args=positional):
                self.assertEqual(values.date_text(key, positional, named, NOW), expected)

    def test_infobox_fields(self):
        self.assertEqual(values.infobox_fields({"name": "x", "image": "a.jpg",
                                                  "birth_place": "y", "empty": ""}),
                         [("Name", "name"), ("Birth place", "birth_place")])
        # The meta infobox pairs its labels and data by number.
        self.assertEqual(values.infobox_fields({"above": "T", "label1": "Born",
                                                  "data1": "1950", "label2": "Gone",
                                                  "data2": ""}),
                         [("", "above"), ("Born", "data1")])


if __name__ == "__main__":
    unittest.main()
