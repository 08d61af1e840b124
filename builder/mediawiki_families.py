"""Well-known MediaWiki templates, rendered by their arguments when a dump lacks them.

Most dumps carry no Template: namespace, and Wikipedia's templates run on Lua
modules besides: a sentence such as "weighs approximately {{convert|7|kg}}"
would lose its number.  The families here are those whose meaning the
arguments give whole: units, dates, language and transliteration, dashes
and spacing, quotations, lists, short citations.  Maintenance templates
(citation needed, use dmy dates, ...) carry nothing for a reader and are
left out.  What a family shows is text and a few instructions; the
converter lays it out.
"""

import re

import export_format as fmt
from page_blocks import Block, Span
from template_values import (convert_text, date_text, int_or_none, number_value,
                             page_reference, short_cite, subscript, superscript, val_text)


# Left out without a word: notes to the wiki's editors, navigation of the site, layout.
MAINTENANCE = {
    "citation needed", "cn", "fact", "clarify", "clarification needed", "when", "who", "which",
    "where", "by whom", "according to whom", "vague", "dubious", "dubious discuss",
    "failed verification", "better source needed", "better source", "page needed",
    "full citation needed", "verify source", "verification needed",
    "specify", "examples", "original research", "or", "disputed inline", "weasel inline",
    "peacock inline", "update inline", "update after", "as of?", "year needed", "date missing",
    "dead link", "cbignore", "webarchive", "wayback", "self-published inline",
    "unreliable source?", "irrelevant citation", "sic?", "nonspecific", "elucidate",
    "definition needed", "pronunciation needed", "ipa needed", "translation needed",
    "short description", "italic title", "lowercase title", "displaytitle", "defaultsort",
    "good article", "featured article", "featured list", "engvarb", "toc", "toc right",
    "tocright", "toc left", "toclimit", "clear", "clr", "-", "break", "anchor", "anchors",
    "authority control", "taxonbar", "portal", "portal bar", "portal-inline", "commons",
    "commons category", "commons category-inline", "wiktionary", "wikiquote", "wikisource",
    "wikibooks", "wikivoyage", "sister project links", "subject bar", "coord missing",
    "reflist", "notelist", "refbegin", "refend", "div col", "div col end", "col-begin",
    "col-break", "col-end", "col-2", "col-3", "colend", "colbegin", "multicol",
    "multicol-break", "multicol-end", "end", "end box", "s-start", "s-end", "s-bef", "s-aft",
    "s-ttl", "about", "for", "other uses", "other uses of", "redirect", "redirect-distinguish",
    "distinguish", "selfref", "self reference", "hatnote", "dablink", "for multi",
    "pp", "pp-semi", "pp-protected", "pp-move", "pp-move-indef", "pp-vandalism", "pp-pc",
    "pp-semi-indef", "pp-sock", "good article nominee", "featured picture", "spoken wikipedia",
    "stub", "cleanup", "unreferenced", "more citations needed", "refimprove", "primary sources",
    "one source", "no footnotes", "more footnotes", "citation style", "copy edit",
    "expand section", "empty section", "multiple issues", "notability", "orphan",
    "dead end", "tone", "advert", "pov", "npov", "globalize", "update", "merge", "merge to",
    "merge from", "split", "split section", "very long", "technical", "confusing", "inline",
    "nofootnotes", "wikify", "underlinked", "overlinked", "all plot", "in-universe",
    "nowrap begin", "nowrap end", "nowrap end", "interlanguage link multi", "cite check",
    "citations broken", "free access", "subscription required", "registration required",
    "closed access", "open access", "paywall", "inflation-fn", "notelist-ua",
    "fix", "fix-span", "r", "rp", "page", "dated maintenance category", "main other",
    "navbox", "navboxes", "sidebar", "wikiproject", "talk header", "user", "editnotice",
    "lang-x", "audio", "listen", "ipa audio link", "image", "location map",
    "location map+", "pushpin map", "gallery", "multiple image", "double image", "wide image",
    "panorama", "largethumb", "stack", "stack begin", "stack end", "external media",
    "listen", "wikidata", "official website missing", "coord-used", "use list-defined refs",
}
MAINTENANCE_PREFIXES = ("use ", "pp-", "engvar", "cleanup", "citation needed", "cite check",
                        "infobox/", "navbox", "s-", "unreferenced", "refimprove", "portal",
                        "taxonbar", "good article", "featured ", "dmy", "mdy", "wikiproject",
                        "talk ", "convert/", "sister", "commons")
MAINTENANCE_SUFFIXES = ("-stub", " stub", " navbox", " sidebar", " footer", " portal")

# Shown as they are: the text of the first argument, in a style.
INLINE = {
    "nowrap": None, "nobr": None, "nobreak": None, "no break": None, "small": None,
    "smaller": None, "big": None, "larger": None, "large": None, "huge": None,
    "resize": None, "midsize": None, "abbr": None, "abbrlink": None, "tooltip": None,
    "visible anchor": None, "vanchor": None, "proper name": None, "not a typo": None,
    "typo": None, "smallcaps": None, "sc": None, "small caps": None, "allcaps": None,
    "center": None, "centre": None, "left": None, "right": None, "highlight": None,
    "serif": None, "sans-serif": None, "linktext": None, "nowiki": None, "plain": None,
    "flag": None, "flagcountry": None, "flagu": None, "flag country": None,
    "flagdeco": None, "keypress": "c", "key press": "c", "em": "i", "strong": "b",
    "var": "i", "mvar": "i", "math": "i", "code": "c", "kbd": "c", "samp": "c", "mono": "c",
    "monospace": "c", "tt": "c", "pre": "c", "strikethrough": None, "strike": None,
    "s": None, "ins": None, "u": None, "underline": None, "em dash": None, "ill": None,
    "interlanguage link": None, "illm": None, "lang2": None, "wikt-lang": None,
    "nihongo2": None, "korean": None, "zh": None, "ruby": None,
    "as written": None, "not a typo2": None, "'": None, "hover title": None,
    "respell": None, "ipa": None, "ipa-all": None, "ipac-en": None, "ipa-en": None,
    "pronunciation": None, "ipa2": None, "ipa3": None, "ipa link": None,
}
TEXTS = {
    "mdash": "\u2014", "ndash": "\u2013", "spaced ndash": " \u2013 ", "snd": " \u2013 ",
    "spnd": " \u2013 ", "spaced en dash": " \u2013 ", "spaced mdash": " \u2014 ",
    "spaced em dash": " \u2014 ", "nbsp": "\u00a0", "thinsp": "\u00a0", "hair space": "",
    "zwsp": "", "wbr": "", "middot": " \u00b7 ", "dot": " \u00b7 ", "\u00b7": " \u00b7 ",
    "bull": " \u2022 ", "bullet": " \u2022 ", "en dash": "\u2013", "sndash": " \u2013 ",
    "!": "|", "=": "=", "!!": "||", "(": "(", ")": ")", "'s": "\u2019s", "`": "`",
    "snds": " \u2013 ", "\u2013": "\u2013", "\u2014": "\u2014", "pipe": "|", "!(": "[",
    ")!": "]", "shy": "", "-?": "", "minus": "\u2212", "plus-minus": "\u00b1", "times": "\u00d7",
}
PREFIXED = {"as of": "As of ", "circa": "c.\u00a0", "c.": "c.\u00a0", "floruit": "fl.\u00a0",
            "fl.": "fl.\u00a0", "reign": "r.\u00a0", "r.": "r.\u00a0", "born": "b.\u00a0",
            "died": "d.\u00a0", "b.": "b.\u00a0", "d.": "d.\u00a0"}
CONVERT = {"convert", "cvt", "convert2", "convinfobox", "cvt2"}
QUOTES = {"quote", "blockquote", "cquote", "quotation", "quote box", "rquote", "gquote",
          "quote frame", "centered pull quote", "pull quote", "block quote", "bquote",
          "poemquote", "talk quote", "quote without quotation marks"}
CONTENT_LISTS = {"columns-list", "columns list", "div col", "col-list", "flatlist",
                 "plainlist", "plain list", "multi-column", "refcolumns", "colbegin",
                 "div flex row", "collapse top", "hidden", "hidden begin", "collapsed",
                 "scroll box", "scrollbox", "center block", "block indent", "in5", "indent",
                 "large list", "flat list"}
ITEM_LISTS = {"hlist": " \u00b7 ", "ubl": None, "unbulleted list": None, "plainlist/ubl": None,
              "bulleted list": "-", "bull list": "-", "ordered list": "#", "ol": "#",
              "ul": "-", "unordered list": "-", "hlist-comma": ", ", "comma separated entries":
                  ", ", "enum": "#", "collapsible list": None, "startflatlist": None,
              "flat list items": " \u00b7 "}
HATNOTES = {"main": "Main article: ", "main article": "Main article: ",
            "see also": "See also: ", "further": "Further information: ",
            "further information": "Further information: ", "details": "Further details: ",
            "also": "See also: "}
SHORT_CITES = {"harvnb": "plain", "harv": "paren", "harvtxt": "text", "harvp": "paren",
               "harvard citation": "paren", "harvard citation no brackets": "plain",
               "harvard citation text": "text", "harvcoltxt": "text", "harvcolnb": "plain",
               "harvcol": "paren", "harvs": "plain", "sfn": "note", "sfnp": "note",
               "sfnm": "note", "sfnref": "plain", "harvnb2": "plain", "rp": "pages"}
DATES = {"birth date", "birth date and age", "death date", "death date and age",
         "start date", "end date", "start date and age", "end date and age", "date",
         "dts", "birth-date", "death-date", "birth date and age2", "start and end dates",
         "film date", "release date", "bda", "dob", "dod", "birth year and age",
         "death year and age", "age", "age in years", "year", "dda", "date and age",
         "start-date", "end-date"}
LANGUAGES = {"fr": "French", "de": "German", "es": "Spanish", "it": "Italian",
             "pt": "Portuguese", "la": "Latin", "el": "Greek", "grc": "Ancient Greek",
             "ru": "Russian", "ja": "Japanese", "zh": "Chinese", "ar": "Arabic",
             "he": "Hebrew", "nl": "Dutch", "sv": "Swedish", "no": "Norwegian",
             "da": "Danish", "fi": "Finnish", "pl": "Polish", "cs": "Czech", "hu": "Hungarian",
             "tr": "Turkish", "ko": "Korean", "hi": "Hindi", "sa": "Sanskrit", "fa": "Persian",
             "ga": "Irish", "cy": "Welsh", "gd": "Scottish Gaelic", "is": "Icelandic",
             "ro": "Romanian", "bg": "Bulgarian", "sr": "Serbian", "hr": "Croatian",
             "uk": "Ukrainian", "vi": "Vietnamese", "th": "Thai", "id": "Indonesian",
             "ms": "Malay", "sw": "Swahili", "af": "Afrikaans", "eo": "Esperanto",
             "ca": "Catalan", "eu": "Basque", "gl": "Galician", "yi": "Yiddish",
             "sk": "Slovak", "sl": "Slovene", "et": "Estonian", "lv": "Latvian",
             "lt": "Lithuanian", "mn": "Mongolian", "bo": "Tibetan", "ta": "Tamil",
             "bn": "Bengali", "ur": "Urdu", "pa": "Punjabi", "ka": "Georgian",
             "hy": "Armenian", "ang": "Old English", "non": "Old Norse", "en": "English"}


# Notes to editors about a stretch of text: the text stays, the note goes.
MARKED_SPANS = {"citation needed span", "cn span", "fact span", "clarify span",
                "dubious span", "verify span", "when span", "vague span", "disputed span",
                "peacock span", "weasel span", "or span", "pov span", "lopsided span"}
# Footnotes given as templates: their text is a note of the page.
NOTES = {"efn", "efn-ua", "efn-lr", "efn-lg", "efn-ur", "refn", "notetag", "efn-la",
         "note", "ref label"}


# Keys that render_family knows besides those of the tables above.
OTHER_FAMILIES = {
    "val", "sup", "su", "sub", "sup*", "ssub", "subsup", "frac", "sfrac", "fraction",
    "nihongo", "nihongo3", "nihongo4", "nihongo krt", "japanese", "lang", "transl",
    "translit", "transliteration", "lang-rtl", "ipac-ar", "sic", "url", "official website",
    "official", "official url", "website", "coord"}
FAMILY_TABLES = (MARKED_SPANS, NOTES, TEXTS, CONVERT, DATES, PREFIXED, INLINE, QUOTES,
                 CONTENT_LISTS, ITEM_LISTS, HATNOTES, SHORT_CITES, OTHER_FAMILIES)
REFERENCE_LISTS = {"references", "refs", "notelist", "notelist-ua", "notes", "reflist-talk"}


def family_key(name):
    return re.sub(r"[\s_]+", " ", name).strip().lower()


def is_reference_list(key):
    return key.startswith("reflist") or key in REFERENCE_LISTS


def is_citation(key):
    return key.startswith(("cite", "citation")) and not key.startswith("citation needed")


def known_family(key):
    """Whether the converter knows a template by this key, whatever a wiki makes of it."""
    return (is_reference_list(key) or is_citation(key) or key.startswith("infobox") or
            is_maintenance(key) or key.startswith(("lang-", "ipa-", "ipac-")) or
            any(key in table for table in FAMILY_TABLES))


def is_maintenance(key):
    return (key in MAINTENANCE or key.startswith(MAINTENANCE_PREFIXES) or
            key.endswith(MAINTENANCE_SUFFIXES))


def showable(text, whole=False):
    """Whether the reader shows the letters of a text: a name in a script that neither
    code page has would be a row of question marks.  A transcription (whole) must show
    every sign of it, or it says something else."""
    if whole:
        return bool(text.strip()) and all(fmt.reader_can_show(ch) for ch in text)
    letters = [ch for ch in text if ch.isalpha()]
    if not letters:
        return bool(text.strip())
    return sum(1 for ch in letters if fmt.reader_can_show(ch)) * 2 >= len(letters)


# ---------------------------------------------------------------- rendering

def arguments(node):
    """The positional arguments (as written) and the named ones (stripped) of a template."""
    positional, named = [], {}
    for param in node.params:
        if param.showkey:
            named[str(param.name).strip().lower()] = str(param.value).strip()
        else:
            positional.append(str(param.value))
    return positional, named


def render_family(walker, key, node):
    """Renders a template of a well-known family where it stands; False for any other."""
    positional, named = arguments(node)
    first = positional[0].strip() if positional else ""
    if key in MARKED_SPANS:
        walker.wikitext(named.get("text") or first)
        return True
    if key in NOTES:
        text = named.get("text") or first
        if text and key not in ("note", "ref label"):
            walker.page.text_note(walker.spans_of(text), walker)
        return True
    if is_maintenance(key):
        return True
    if key in TEXTS:
        walker.out.add(TEXTS[key] * max(1, min(int_or_none(first) or 1, 8))
                   if key == "nbsp" else TEXTS[key])
        return True
    if key in CONVERT:
        walker.out.add(convert_text(positional, named))
        return True
    if key == "val":
        walker.out.add(val_text(positional, named))
        return True
    if key in DATES:
        walker.out.add(date_text(key, positional, named, walker.page.now))
        return True
    if key in ("sup", "su", "sub", "sup*", "ssub", "subsup"):
        walker.wikitext(superscript(first) if key.startswith("su") and key != "sub" and
                        key != "ssub" else subscript(first))
        return True
    if key in ("frac", "sfrac", "fraction"):
        parts = [p.strip() for p in positional]
        if len(parts) == 1:
            walker.out.add("1/" + parts[0])
        elif len(parts) == 2:
            walker.out.add(parts[0] + "/" + parts[1])
        elif len(parts) >= 3:
            walker.out.add(parts[0] + "\u00a0" + parts[1] + "/" + parts[2])
        return True
    if key in PREFIXED:
        walker.wikitext(PREFIXED[key] + first)
        return True
    if key in ("nihongo", "nihongo3", "nihongo4", "nihongo krt", "japanese"):
        return nihongo(walker, key, positional, named)
    if key == "lang" or key.startswith("lang-") or key in ("transl", "translit",
                                                           "transliteration", "lang-rtl"):
        return language(walker, key, positional, named)
    if key in ("ipa", "ipa-all", "ipac-en", "ipa-en", "ipa2", "ipa3", "ipa link",
               "pronunciation", "respell", "ipac-ar") or key.startswith(("ipa-", "ipac-")):
        text = "-".join(p.strip() for p in positional) if key == "respell" else \
            "".join(p.strip() for p in positional) if key.startswith("ipac") else \
            (positional[1] if key.startswith("ipa-") and len(positional) > 1 and
             not showable(first) else first)
        if showable(text, whole=True) and not key.startswith("ipac"):
            walker.wikitext(text, "i" if key == "respell" else None)
        return True
    if key in INLINE:
        if key in ("resize", "hover title", "color", "colored") and len(positional) > 1:
            text = positional[-1] if key == "resize" else positional[1]
        elif key in ("ill", "interlanguage link", "illm"):
            text = "[[%s|%s]]" % (first, named.get("lt", first)) if first else ""
        elif key in ("keypress", "key press"):
            text = "+".join(p.strip() for p in positional)
        elif key == "sic" and named.get("hide"):
            text = first
        else:
            text = named.get("text") or first
        walker.wikitext(text, INLINE[key])
        return True
    if key in ("sic",):
        walker.wikitext(positional[-1] if positional else "")
        return True
    if key in QUOTES:
        return quotation(walker, positional, named)
    if key in CONTENT_LISTS:
        content = named.get("content") or named.get("1") or (positional[-1] if positional
                                                              else "")
        if key in ("collapse top", "hidden begin", "colbegin", "div col") and not positional \
                and "content" not in named:
            return True
        if key in ("hidden", "collapsed") and len(positional) > 1:
            content = positional[1]
        content_blocks(walker, content)
        return True
    if key in ITEM_LISTS:
        return item_list(walker, key, positional, named)
    if key in HATNOTES:
        targets = [p.strip() for p in positional if p.strip()]
        if targets:
            links = ", ".join("[[%s]]" % target for target in targets[:6])
            walker.out.block_boundary()
            walker.wikitext(HATNOTES[key] + links, "i")
            walker.out.block_boundary()
            walker.out.at_line_start = False
        return True
    if key in SHORT_CITES:
        return short_citation(walker, key, positional, named)
    if key in ("url", "official website", "official", "official url", "website"):
        address = named.get("url") or first
        if not address:
            return True
        if not re.match(r"[a-z][a-z0-9+.-]*://", address, re.I):
            address = "http://" + address
        text = positional[1].strip() if len(positional) > 1 else ""
        text = text or ("Official website" if key.startswith("official") else
                        re.sub(r"^[a-z]+://(www\.)?", "", address).rstrip("/"))
        walker.wikitext("[%s %s]" % (address, text))
        return True
    if key == "coord":
        walker.out.add(coordinates(positional))
        return True
    if key in ("plural", "pluralize"):
        return False
    return False


def nihongo(walker, key, positional, named):
    """{{nihongo|English|kanji|romaji|extra}}: "English (kanji, romaji)", with what the
    reader cannot show left out."""
    parts = [p.strip() for p in positional] + [""] * 4
    english, kanji, romaji, extra = parts[0], parts[1], parts[2], parts[3]
    if key == "nihongo3":
        english, romaji = romaji, english
    inside = [piece for piece in (kanji if showable(kanji) else "",
                                  "''%s''" % romaji if romaji else "", extra) if piece]
    lead = english or ("''%s''" % romaji if romaji else kanji)
    if lead == "''%s''" % romaji:
        inside = [piece for piece in inside if piece != lead]
    text = lead + (" (%s)" % ", ".join(inside) if inside else "")
    walker.wikitext(text)
    return True


def language(walker, key, positional, named):
    parts = [p.strip() for p in positional]
    if key.startswith("lang-"):
        code = key[5:]
        text = parts[0] if parts else ""
        name = LANGUAGES.get(code.split("-")[0], "")
        if not showable(text):
            if name:
                walker.out.add(name)
            return True
        walker.wikitext(("%s: " % name if name and named.get("label") != "none" else "") +
                        "''%s''" % text)
        return True
    text = parts[-1] if parts else ""
    if len(parts) >= 2 and showable(text):
        walker.wikitext("''%s''" % text if key != "lang" or
                        re.match(r"[\x00-\u024f\s]*$", text) else text)
    return True


def quotation(walker, positional, named):
    text = named.get("text") or named.get("quote") or (positional[0] if positional else "")
    author = named.get("author") or named.get("sign") or named.get("person") or \
        (positional[1] if len(positional) > 1 else "")
    source = named.get("source") or named.get("title") or named.get("cite") or \
        (positional[2] if len(positional) > 2 else "")
    nodes = walker.mw.parse(text.strip()).nodes
    if walker.out.inline:
        walker.wikitext("\u201c" + text.strip() + "\u201d")
        return True
    blocks = walker.sub_blocks(nodes)

    paragraphs = [b.spans for b in blocks if b.spans] + \
        [[Span(line)] for b in blocks if b.kind == "pre" for line in b.lines]
    signature = ", ".join(piece.strip() for piece in (author, source) if piece.strip())
    if signature:
        paragraphs.append([Span("\u2014 ")] + walker.inline_of(walker.mw.parse(signature).nodes))
    if paragraphs:
        walker.out.block(Block("quote", walker.out.line, paragraphs=paragraphs))
    return True


def content_blocks(walker, content):
    """The content of a column or layout template, as the page would have it."""
    if walker.out.inline:
        walker.wikitext(content)
        return
    walker.out.block_boundary()
    for block in walker.sub_blocks(walker.mw.parse(content.strip("\n") + "\n").nodes):
        walker.out.block(block)
    walker.out.block_boundary()
    # What follows the template goes on the line, as text after a block element does.
    walker.out.at_line_start = False


def item_list(walker, key, positional, named):
    items = [p.strip() for p in positional if p.strip()]
    if not items:
        return True
    join = ITEM_LISTS[key]
    if join is not None and join not in ("-", "#"):
        walker.wikitext(join.join(items))
        return True
    if walker.out.inline or join is None:
        # An unbulleted list: one item a line.
        for k, item in enumerate(items):
            if k:
                walker.out.add_break()
            walker.wikitext(item)
        return True
    mark = "*" if join == "-" else "#"
    content_blocks(walker, "\n".join("%s %s" % (mark, item) for item in items))
    return True


def short_citation(walker, key, positional, named):
    style = SHORT_CITES[key]
    if style == "pages":
        walker.out.add(page_reference(positional, named))
        return True
    text = short_cite(positional, named)
    if key == "sfnm":
        text = short_cite([named.get("1a1", ""), named.get("1y", "")],
                          {"p": named.get("1p", ""), "pp": named.get("1pp", ""),
                           "loc": named.get("1loc", "")})
    if not text:
        return True
    if style == "note":
        walker.page.text_note(walker.spans_of(text), walker)
    elif style == "paren":
        walker.wikitext("(%s)" % text)
    elif style == "text":
        who, _, rest = text.partition(" ")
        match = re.match(r"(.*?) ((?:c\.\s*)?\d{3,4}[a-z]?(?:, .*)?)$", text)
        walker.wikitext("%s (%s)" % match.groups() if match else text)
    else:
        walker.wikitext(text)
    return True


def coordinates(positional):
    parts = [p.strip() for p in positional if p.strip() and "=" not in p and ":" not in p]
    out = []
    group = []
    for part in parts:
        if part.upper() in ("N", "S", "E", "W"):
            marks = ["\u00b0", "\u2032", "\u2033"]
            out.append("".join(value + marks[k] for k, value in enumerate(group[:3])) +
                       part.upper())
            group = []
        elif number_value(part) is not None:
            group.append(part)
    if not out and len(group) >= 2:
        out = ["%s\u00b0" % group[0], "%s\u00b0" % group[1]]
    return " ".join(out)
