"""What a template of another language's wiki is to the converter: its reference list, a
citation, a hatnote, an infobox, or a note to its editors.

The converter knows English Wikipedia's names.  Another wiki names the same
templates in its own language ("Tham khảo" is Reflist on the Vietnamese one),
and its dump often says so itself: a Template: page that redirects to the
English name.  Where neither helps, a template still shows what it is by its
parameters: one with a title and a url, a publisher or an ISBN cites a source;
one that only carries a date or a reason is a notice to the wiki's editors.
"""

from mediawiki_families import family_key, known_family

# The names the largest Wikipedias give the templates whose English names the converter
# knows, by the wiki's language: "AP" is the main article on the Spanish wiki and may be
# anything on another.  The Japanese wiki uses the English names.
LOCAL_NAMES = {
    "vi": {"tham khảo": "reflist", "chú thích web": "cite web", "chú thích sách": "cite book",
           "chú thích báo": "cite news", "chú thích tạp chí": "cite journal",
           "chính": "main", "xem thêm": "see also", "về": "about",
           "đổi hướng": "redirect", "cần chú thích": "citation needed",
           "cần dẫn nguồn": "citation needed", "sơ khai": "stub"},
    "de": {"internetquelle": "cite web", "literatur": "cite book", "hauptartikel": "main",
           "belege fehlen": "unreferenced", "begriffsklärungshinweis": "about"},
    "fr": {"références": "reflist", "lien web": "cite web", "ouvrage": "cite book",
           "article détaillé": "main", "voir aussi": "see also", "confusion": "distinguish",
           "voir homonymes": "other uses", "référence nécessaire": "citation needed",
           "refnec": "citation needed", "ébauche": "stub"},
    "es": {"listaref": "reflist", "cita web": "cite web", "cita libro": "cite book",
           "cita publicación": "cite journal", "cita noticia": "cite news", "ap": "main",
           "artículo principal": "main", "vt": "see also", "véase también": "see also",
           "otros usos": "other uses", "distinguir": "distinguish",
           "cita requerida": "citation needed", "esbozo": "stub"},
    "it": {"cita web": "cite web", "cita libro": "cite book", "cita news": "cite news",
           "vedi anche": "see also", "nota disambigua": "other uses",
           "citazione necessaria": "citation needed"},
    "pt": {"referências": "reflist", "citar web": "cite web", "citar livro": "cite book",
           "citar periódico": "cite journal", "artigo principal": "main",
           "ver também": "see also", "outros usos": "other uses",
           "carece de fontes": "citation needed", "esboço": "stub"},
    "ru": {"примечания": "reflist", "книга": "cite book", "статья": "cite journal",
           "основная статья": "main", "см. также": "see also",
           "другие значения": "other uses", "не путать": "distinguish",
           "нет аи": "citation needed"},
    "pl": {"przypisy": "reflist", "cytuj stronę": "cite web", "cytuj książkę": "cite book",
           "cytuj pismo": "cite journal", "osobny artykuł": "main", "zobacz też": "see also",
           "inne znaczenia": "other uses", "fakt": "citation needed"},
    "nl": {"citeer web": "cite web", "citeer boek": "cite book", "zie hoofdartikel": "main",
           "zie ook": "see also", "bron?": "citation needed"},
    "zh": {"主条目": "main"},
}

# How an infobox's name begins, language by language.
INFOBOX_PREFIXES = ("infobox", "thông tin", "hộp thông tin", "ficha", "infocaja",
                    "bilgi kutusu", "карточка", "πληροφορίες", "info/", "taxobox",
                    "sinottico")

# A citation's fields, English first, then as the largest Wikipedias' citation templates
# name them.
CITED_TITLE = ("title", "chapter", "article", "titel", "titre", "título", "titulo", "titolo",
               "tytuł", "заглавие", "tiêu đề")
CITED_URL = ("url", "ссылка")
CITED_AUTHOR = ("author", "last", "authors", "autor", "auteur", "auteur1", "autor1",
                "apellidos", "autore", "último", "achternaam", "автор", "tác giả")
CITED_WORK = ("work", "website", "journal", "newspaper", "publisher", "werk", "verlag",
              "site", "éditeur", "périodique", "obra", "editorial", "periódico", "editora",
              "editore", "uitgever", "opublikowany", "wydawca", "czasopismo", "издательство",
              "издание", "nhà xuất bản", "báo", "tạp chí", "công trình")
CITED_DATE = ("date", "year", "datum", "jahr", "année", "fecha", "año", "data", "ano", "anno",
              "jaar", "rok", "дата", "год", "ngày", "năm")


# What only a citation is given besides its title: where the source is found.
CITED_SOURCE = set(CITED_URL + CITED_WORK) | {
    "isbn", "doi", "magazine", "periodical", "issn", "pmid", "arxiv", "jstor", "oclc", "hrsg",
    "publicación"}

# What a note to the wiki's editors is given: when, and why.
NOTICE_FIELDS = {"date", "reason", "time", "talk", "section", "small", "bot",
                 "fix-attempted", "ngày", "lý do", "datum", "grund", "date de", "motif",
                 "fecha", "motivo", "data", "powód", "дата", "причина"}


class TemplateRoles:
    """The roles of one dump's templates, through its own redirects.

    redirects: template key (as the expander spells it) -> the key it redirects to;
    language: the wiki's language code ("vi")."""

    def __init__(self, redirects=None, language=""):
        self.local = LOCAL_NAMES.get(language.lower().split("-")[0], {})
        self._keys = {family_key(name): family_key(target)
                      for name, target in (redirects or {}).items()}

    def names(self, key):
        """The family key and those its redirects lead to, in order."""
        found = [key]
        while found[-1] in self._keys and len(found) < 20:
            target = self._keys[found[-1]]
            if target in found:
                break
            found.append(target)
        return found

    def canonical(self, key):
        """The English family key the converter knows a template by: its own, the one its
        wiki's language gives it, or the one its redirects lead to."""
        if known_family(key):
            return key
        for name in self.names(key):
            if name in self.local:
                return self.local[name]
            if known_family(name):
                return name
        return key

    def is_infobox(self, key):
        return any(name.startswith(INFOBOX_PREFIXES) for name in self.names(key))


def cites(fields):
    """Whether parameters are those of a citation: a title and where it is found."""
    keys = {family_key(name) for name in fields}
    return any(name in keys for name in CITED_TITLE) and bool(keys & CITED_SOURCE)


def is_notice(fields):
    """Whether named parameters are only those of a note to the wiki's editors."""
    keys = {family_key(name) for name in fields}
    return bool(keys) and keys <= NOTICE_FIELDS
