#!/usr/bin/python3
"""Tests of the roles of another language's templates: by the wiki's own names, by the
dump's template redirects, and by the shape of their parameters."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from template_roles import TemplateRoles, cites, is_notice  # noqa: E402

REDIRECTS = {"Nguồn": "Reflist", "Ref": "Nguồn", "Sách": "Cite book", "Hộp tỉnh":
             "Infobox settlement", "Vòng": "Quanh", "Quanh": "Vòng", "Lạ": "Khác"}


class RolesTest(unittest.TestCase):
    def test_canonical_names(self):
        # (language, key, the key the converter knows it by)
        cases = [
            ("vi", "tham khảo", "reflist"), ("vi", "chú thích web", "cite web"),
            ("vi", "chú thích sách", "cite book"), ("vi", "chú thích báo", "cite news"),
            ("vi", "chính", "main"), ("de", "internetquelle", "cite web"),
            ("fr", "article détaillé", "main"), ("es", "ap", "main"),
            ("pt-br", "citar web", "cite web"), ("ru", "примечания", "reflist"),
            ("pl", "przypisy", "reflist"), ("nl", "zie ook", "see also"),
            ("zh", "主条目", "main"), ("vi", "cần chú thích", "citation needed"),
            ("fr", "refnec", "citation needed"), ("ru", "другие значения", "other uses"),
            # Another wiki's names mean nothing on this one.
            ("en", "ap", "ap"), ("de", "chính", "chính"), ("", "tham khảo", "tham khảo"),
            # The dump's redirects, followed as far as they go, loops ended.
            ("vi", "nguồn", "reflist"), ("en", "ref", "reflist"), ("en", "sách", "cite book"),
            ("en", "vòng", "vòng"), ("en", "lạ", "lạ"),
            # A name the converter knows stays, whatever the wiki redirects it to.
            ("vi", "reflist", "reflist"), ("vi", "main", "main"),
        ]
        for language, key, expected in cases:
            with self.subTest(language=language, key=key):
                self.assertEqual(TemplateRoles(REDIRECTS, language).canonical(key), expected)

    def test_infobox_names(self):
        roles = TemplateRoles(REDIRECTS, "vi")
        cases = [("infobox person", True), ("thông tin ngôn ngữ", True), ("ficha de país", True),
                 ("infocaja", True), ("bilgi kutusu şehir", True), ("карточка города", True),
                 ("πληροφορίες χώρας", True), ("info/país", True), ("hộp tỉnh", True),
                 ("cần biên tập", False), ("chính", False), ("information", False)]
        for key, expected in cases:
            with self.subTest(key):
                self.assertEqual(roles.is_infobox(key), expected)

    def test_citation_shapes(self):
        cases = [(["title", "url"], True), (["Title ", "ISBN"], True), (["title", "doi"], True),
                 (["titre", "éditeur"], True), (["tiêu đề", "nhà xuất bản"], True),
                 (["title", "journal"], True), (["title", "work"], True),
                 (["title"], False), (["url"], False), (["name", "website"], False),
                 (["title", "date"], False), ([], False)]
        for fields, expected in cases:
            with self.subTest(fields):
                self.assertEqual(cites(fields), expected)

    def test_notices(self):
        cases = [(["date"], True), (["date", "reason"], True), (["ngày"], True),
                 (["Date "], True), (["date", "name"], False), (["tên", "vùng"], False),
                 (["type"], False),
                 ([], False)]
        for fields, expected in cases:
            with self.subTest(fields):
                self.assertEqual(is_notice(fields), expected)


if __name__ == "__main__":
    unittest.main()
