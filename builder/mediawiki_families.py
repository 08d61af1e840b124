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

import calendar
import re
import time

import export_format as fmt
from import_common import Block, Span

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]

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


def family_key(name):
    return re.sub(r"[\s_]+", " ", name).strip().lower()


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


# ---------------------------------------------------------------- numbers and units

# unit: (what it measures, factor to the base unit, its sign, the unit it converts to)
UNITS = {
    "m": ("length", 1.0, "m", "ft"), "km": ("length", 1000.0, "km", "mi"),
    "cm": ("length", 0.01, "cm", "in"), "mm": ("length", 0.001, "mm", "in"),
    "um": ("length", 1e-6, "\u00b5m", "in"), "nm": ("length", 1e-9, "nm", "in"),
    "mi": ("length", 1609.344, "mi", "km"), "ft": ("length", 0.3048, "ft", "m"),
    "in": ("length", 0.0254, "in", "mm"), "yd": ("length", 0.9144, "yd", "m"),
    "nmi": ("length", 1852.0, "nmi", "km"), "ly": ("length", 9.4607e15, "ly", "km"),
    "au": ("length", 1.495978707e11, "AU", "km"), "AU": ("length", 1.495978707e11, "AU", "km"),
    "kg": ("mass", 1.0, "kg", "lb"), "g": ("mass", 0.001, "g", "oz"),
    "mg": ("mass", 1e-6, "mg", "gr"), "t": ("mass", 1000.0, "t", "LT"),
    "tonne": ("mass", 1000.0, "t", "LT"), "lb": ("mass", 0.45359237, "lb", "kg"),
    "oz": ("mass", 0.028349523125, "oz", "g"), "st": ("mass", 6.35029318, "st", "kg"),
    "LT": ("mass", 1016.0469088, "long tons", "t"), "ST": ("mass", 907.18474,
                                                          "short tons", "t"),
    "gr": ("mass", 6.479891e-5, "gr", "mg"),
    "km2": ("area", 1e6, "km\u00b2", "sqmi"), "m2": ("area", 1.0, "m\u00b2", "sqft"),
    "ha": ("area", 1e4, "ha", "acre"), "acre": ("area", 4046.8564224, "acres", "ha"),
    "sqmi": ("area", 2589988.110336, "sq mi", "km2"), "sqft": ("area", 0.09290304, "sq ft",
                                                            "m2"),
    "cm2": ("area", 1e-4, "cm\u00b2", "sqin"), "sqin": ("area", 0.00064516, "sq in", "cm2"),
    "l": ("volume", 0.001, "l", "USgal"), "L": ("volume", 0.001, "L", "USgal"),
    "ml": ("volume", 1e-6, "ml", "USoz"), "mL": ("volume", 1e-6, "mL", "USoz"),
    "m3": ("volume", 1.0, "m\u00b3", "cuft"), "cuft": ("volume", 0.028316846592, "cu ft",
                                                     "m3"),
    "USgal": ("volume", 0.003785411784, "US gal", "l"), "impgal": ("volume", 0.00454609,
                                                                "imp gal", "l"),
    "USoz": ("volume", 2.95735295625e-5, "US fl oz", "ml"),
    "km/h": ("speed", 1 / 3.6, "km/h", "mph"), "mph": ("speed", 0.44704, "mph", "km/h"),
    "m/s": ("speed", 1.0, "m/s", "ft/s"), "ft/s": ("speed", 0.3048, "ft/s", "m/s"),
    "kn": ("speed", 0.514444, "kn", "km/h"), "knot": ("speed", 0.514444, "kn", "km/h"),
    "hp": ("power", 745.699872, "hp", "kW"), "kW": ("power", 1000.0, "kW", "hp"),
    "W": ("power", 1.0, "W", "hp"), "MW": ("power", 1e6, "MW", "hp"),
    "J": ("energy", 1.0, "J", "cal"), "kJ": ("energy", 1000.0, "kJ", "kcal"),
    "cal": ("energy", 4.184, "cal", "J"), "kcal": ("energy", 4184.0, "kcal", "kJ"),
    "kWh": ("energy", 3.6e6, "kWh", "MJ"), "MJ": ("energy", 1e6, "MJ", "kWh"),
    "N": ("force", 1.0, "N", "lbf"), "lbf": ("force", 4.4482216152605, "lbf", "N"),
    "Pa": ("pressure", 1.0, "Pa", "psi"), "kPa": ("pressure", 1000.0, "kPa", "psi"),
    "psi": ("pressure", 6894.757, "psi", "kPa"), "bar": ("pressure", 1e5, "bar", "psi"),
    "C": ("temperature", None, "\u00b0C", "F"), "F": ("temperature", None, "\u00b0F", "C"),
    "K": ("temperature", None, "K", "C"), "\u00b0C": ("temperature", None, "\u00b0C", "F"),
    "\u00b0F": ("temperature", None, "\u00b0F", "C"),
    "km/l": ("fuel", 1.0, "km/l", "mpgus"), "mpgus": ("fuel", 0.425143707, "mpg\u2011US",
                                                      "km/l"),
}
UNIT_ALIASES = {"metre": "m", "meter": "m", "metres": "m", "meters": "m", "kilometre": "km",
                "kilometer": "km", "kilometres": "km", "kilometers": "km", "mile": "mi",
                "miles": "mi", "foot": "ft", "feet": "ft", "inch": "in", "inches": "in",
                "kilogram": "kg", "kilograms": "kg", "pound": "lb", "pounds": "lb",
                "gram": "g", "grams": "g", "acres": "acre", "sqkm": "km2", "sq mi": "sqmi",
                "km²": "km2", "m²": "m2", "ft2": "sqft", "mi2": "sqmi", "sqm": "m2",
                "litre": "l", "liter": "l", "litres": "l", "liters": "l", "USgallon": "USgal",
                "gal": "USgal", "kph": "km/h", "kmh": "km/h", "knots": "kn", "tonnes": "t",
                "ton": "ST", "tons": "ST", "shortton": "ST", "longton": "LT", "ftin": "ft",
                "ftm": "ft", "m3/s": "m3", "hectare": "ha", "hectares": "ha", "mm2": "m2",
                "sqyd": "sqft", "PS": "hp", "bhp": "hp", "cc": "ml", "cuin": "cuft",
                "degC": "C", "degF": "F", "cm3": "ml", "µm": "um", "μm": "um"}
RANGES = {"-": "\u2013", "\u2013": "\u2013", "to": " to ", "and": " and ", "or": " or ",
          "to(-)": " to ", "x": " \u00d7 ", "\u00d7": " \u00d7 ", "by": " by ", "+/-":
              " \u00b1 ", "\u00b1": " \u00b1 ", "and(-)": " and ", "-to-": " to ",
          "+": " + ", ",": ", ", "&": " & "}


def number_value(text):
    text = text.strip().replace(",", "").replace("\u2212", "-")
    try:
        return float(text)
    except ValueError:
        return None


def significant(text):
    digits = re.sub(r"[^\d.]", "", text.replace(",", "")).lstrip("0.")
    decimals = text.split(".", 1)[1] if "." in text else ""
    count = len(digits.replace(".", "")) if "." in text else len(digits.rstrip("0"))
    return max(count, len(decimals)), len(decimals)


def format_amount(value, figures):
    """A converted amount, to about as many significant figures as the given one had."""
    if value == 0:
        return "0"
    figures = max(2, figures)
    magnitude = int(_floor_log10(abs(value)))
    decimals = figures - 1 - magnitude
    rounded = round(value, decimals)
    text = ("%.*f" % (decimals, rounded)) if decimals > 0 else "%d" % int(round(rounded))
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    whole, dot, part = text.partition(".")
    sign = "-" if whole.startswith("-") else ""
    whole = whole.lstrip("-")
    if len(whole) > 3:
        whole = "{:,}".format(int(whole))
    return sign + whole + (dot + part if part else "")


def _floor_log10(value):
    count = 0
    while value >= 10:
        value /= 10
        count += 1
    while value < 1:
        value *= 10
        count -= 1
    return count


def convert_units(value, source, target):
    kind, factor, _, _ = UNITS[source]
    if kind == "temperature":
        celsius = {"C": value, "\u00b0C": value, "F": (value - 32) * 5 / 9,
                   "\u00b0F": (value - 32) * 5 / 9, "K": value - 273.15}[source]
        return {"C": celsius, "\u00b0C": celsius, "F": celsius * 9 / 5 + 32,
                "\u00b0F": celsius * 9 / 5 + 32, "K": celsius + 273.15}[target]
    if kind == "fuel" and source != target:
        return value * factor / UNITS[target][1]
    return value * factor / UNITS[target][1]


def unit_of(text):
    text = text.strip()
    if text in UNITS:
        return text
    return UNIT_ALIASES.get(text) or UNIT_ALIASES.get(text.lower())


def convert_text(positional, named):
    """{{convert|7|-|10|kg|lb}} as "7–10 kg (15–22 lb)"; an unknown unit shows as written."""
    args = [a.strip() for a in positional]
    if not args:
        return ""
    numbers = [args[0]]
    k = 1
    joins = []
    while k + 1 < len(args) and args[k] in RANGES and number_value(args[k + 1]) is not None:
        joins.append(RANGES[args[k]])
        numbers.append(args[k + 1])
        k += 2
    unit_text = args[k] if k < len(args) else ""
    targets = [a for a in args[k + 1:] if a and not re.match(r"^-?\d+$", a)]
    precision = next((a for a in args[k + 1:] if re.match(r"^-?\d+$", a)), None)
    if named.get("sigfig"):
        precision = None
    source = unit_of(unit_text)
    values = [number_value(n) for n in numbers]

    def joined(parts):
        out = parts[0]
        for join, part in zip(joins, parts[1:]):
            out += join + part
        return out

    shown_numbers = [format_given(n) for n in numbers]
    if source is None or any(v is None for v in values):
        return (joined(shown_numbers) + " " + unit_text).strip()
    sign = UNITS[source][2]
    given = joined(shown_numbers) + ("" if sign.startswith("\u00b0") else "\u00a0") + sign
    target_text = targets[0] if targets else UNITS[source][3]
    target = unit_of(target_text.split()[0]) if target_text.split() else None
    if target is None or UNITS[target][0] != UNITS[source][0]:
        return given
    figures = max(significant(n)[0] for n in numbers)
    converted = []
    for value in values:
        result = convert_units(value, source, target)
        if precision is not None:
            digits = int(precision)
            text = ("%.*f" % (digits, result)) if digits > 0 else \
                "%d" % int(round(result, digits))
        elif named.get("sigfig", "").isdigit():
            text = format_amount(result, int(named["sigfig"]))
        else:
            text = format_amount(result, figures)
        converted.append(text)
    target_sign = UNITS[target][2]
    other = joined(converted) + ("" if target_sign.startswith("\u00b0") else "\u00a0") + \
        target_sign
    display = named.get("disp", "").lower()
    if display in ("flip",):
        given, other = other, given
    if display in ("or",):
        return "%s or %s" % (given, other)
    if display in ("output only", "out", "output number only"):
        return other
    if display in ("number",):
        return joined(converted)
    if display in ("x", "b", "sqbr"):
        return "%s [%s]" % (given, other)
    if display in ("comma",):
        return "%s, %s" % (given, other)
    if display in ("slash", "/"):
        return "%s / %s" % (given, other)
    return "%s (%s)" % (given, other)


def format_given(text):
    value = number_value(text)
    if value is None:
        return text
    whole = text.strip().replace(",", "")
    if re.match(r"^-?\d{4,}(\.\d+)?$", whole):
        integer, dot, part = whole.partition(".")
        sign = "-" if integer.startswith("-") else ""
        return sign + "{:,}".format(int(integer.lstrip("-"))) + (dot + part if part else "")
    return text.strip().replace("-", "\u2212") if text.strip().startswith("-") else text.strip()


def val_text(positional, named):
    """{{val|1.2|e=7|u=kg}} as "1.2×10^7 kg"."""
    number = positional[0].strip() if positional else ""
    text = format_given(number) if number else ""
    if len(positional) > 1 and positional[1].strip():
        text += "\u00b1" + positional[1].strip()
    exponent = named.get("e", "")
    if exponent:
        text += "\u00d710^" + exponent.strip()
    unit = named.get("u") or named.get("ul") or named.get("up") or named.get("upl") or ""
    if unit:
        text += "\u00a0" + unit.strip()
    return text


# ---------------------------------------------------------------- dates

def date_text(key, positional, named, now):
    """The dates of a {{birth date and age|1950|3|5}} as "March 5, 1950 (age 74)"."""
    parts = [p.strip() for p in positional if p.strip() and "=" not in p]
    if key in ("age", "age in years"):
        numbers = [int_or_none(p) for p in parts[:6]]
        if len(numbers) >= 3 and None not in numbers[:3]:
            end = tuple(numbers[3:6]) if len(numbers) >= 6 and None not in numbers[3:6] \
                else None
            return str(years_between(tuple(numbers[:3]), end, now))
        return ""
    if key in ("birth year and age", "death year and age"):
        if not parts or int_or_none(parts[0]) is None:
            return " ".join(parts)
        year = int(parts[0])
        if key == "birth year and age":
            return "%d (age %d)" % (year, time.gmtime(now).tm_year - year)
        return "%d" % year
    if key == "start and end dates":
        first = one_date(parts[:3], named)
        second = one_date(parts[3:6], named)
        return first + ("\u2013" + second if second else "")
    if key in ("death date and age", "dda") and len(parts) >= 6:
        died = [int_or_none(p) for p in parts[:3]]
        born = [int_or_none(p) for p in parts[3:6]]
        text = one_date(parts[:3], named)
        if None not in died and None not in born:
            text += " (aged %d)" % years_between(tuple(born), tuple(died), now)
        return text
    text = one_date(parts[:3], named)
    if key in ("birth date and age", "bda", "start date and age", "birth date and age2",
               "date and age"):
        numbers = [int_or_none(p) for p in parts[:3]]
        if numbers and None not in numbers:
            text += " (age %d)" % years_between(tuple(numbers + [1, 1])[:3], None, now) \
                if key != "start date and age" else \
                " (%d years ago)" % years_between(tuple(numbers + [1, 1])[:3], None, now)
    return text


def one_date(parts, named):
    if not parts:
        return ""
    if len(parts) == 1 and int_or_none(parts[0]) is None:
        return parts[0]
    numbers = [int_or_none(p) for p in parts]
    if None in numbers:
        return " ".join(parts)
    year = numbers[0]
    if len(numbers) == 1 or not 1 <= numbers[1] <= 12:
        return str(year)
    month = MONTHS[numbers[1] - 1]
    if len(numbers) == 2:
        return "%s %d" % (month, year)
    day = numbers[2]
    day_first = any(named.get(k, "").lower() in ("y", "yes", "1", "true")
                    for k in ("df", "day first", "dayfirst"))
    return "%d %s %d" % (day, month, year) if day_first else "%s %d, %d" % (month, day, year)


def years_between(start, end, now):
    if end is None:
        moment = time.gmtime(now)
        end = (moment.tm_year, moment.tm_mon, moment.tm_mday)
    start = tuple(start) + (1,) * (3 - len(start))
    years = end[0] - start[0]
    if (end[1], end[2]) < (start[1], start[2]):
        years -= 1
    return years


def int_or_none(text):
    return int(text) if re.match(r"^-?\d+$", text.strip()) else None


# ---------------------------------------------------------------- short citations

def short_cite(positional, named):
    """{{harvnb|Author|2001|p=5}} as "Author 2001, p. 5"."""
    parts = [p.strip() for p in positional if p.strip()]
    year = ""
    names = []
    for part in parts:
        if re.match(r"^(?:c\.\s*)?\d{3,4}[a-z]?$|^n\.d\.$|^nd$", part) and not year:
            year = part
        elif not year:
            names.append(part)
    if not names and named.get("last"):
        names = [named["last"]]
    if len(names) == 1:
        who = names[0]
    elif len(names) == 2:
        who = "%s & %s" % tuple(names)
    elif len(names) == 3:
        who = "%s, %s & %s" % tuple(names)
    elif names:
        who = "%s et al." % names[0]
    else:
        who = ""
    text = " ".join(piece for piece in (who, year) if piece)
    where = ""
    if named.get("p") or named.get("page"):
        where = "p.\u00a0" + (named.get("p") or named.get("page"))
    elif named.get("pp") or named.get("pages"):
        where = "pp.\u00a0" + (named.get("pp") or named.get("pages"))
    if named.get("loc"):
        where = (where + ", " if where else "") + named["loc"]
    if where:
        text += ", " + where
    return text


def page_reference(positional, named):
    """{{rp|5}} after a note: ": 5"."""
    page = (positional[0].strip() if positional else "") or named.get("p") or \
        named.get("page") or named.get("pp") or named.get("pages") or ""
    return ":\u00a0" + page if page else ""


# ---------------------------------------------------------------- infoboxes

SKIPPED_FIELDS = re.compile(
    r"^(?:image|img|logo|photo|picture|caption|alt|map|pushpin|coordinates_display|"
    r"signature|seal|flag|coat_of_arms|symbol|footnotes|module|embed|child|subbox|"
    r"italic_title|bodyclass|bodystyle|abovestyle|headerstyle|labelstyle|datastyle|"
    r"imagestyle|captionstyle|belowstyle|titlestyle|autoheaders|decat|width|upright|"
    r"size|qid|onlysourced|fetchwikidata|suppressfields|noicon|nocat|image_size|"
    r"image_upright|module\d*|mapframe|map_caption|relief|label_position|type_style)",
    re.I)


def field_label(name):
    label = re.sub(r"[_\s]+", " ", name).strip()
    return label[:1].upper() + label[1:]


def infobox_fields(named):
    """(label, value) of an infobox's arguments, in their order: Wikipedia's meta infobox
    gives them as labelN and dataN, any other as name = value."""
    pairs = []
    keys = list(named)
    if any(re.match(r"^data\d+$", k) for k in keys):
        for key in keys:
            match = re.match(r"^(label|data|header)(\d+)$", key)
            if key in ("above", "title") and named[key].strip():
                pairs.append(("", key))
            if not match:
                continue
            kind, number = match.groups()
            if kind == "header" and named[key].strip():
                pairs.append(("", key))
            elif kind == "data" and named[key].strip():
                label = named.get("label" + number, "")
                pairs.append((label, key))
        return pairs
    for key in keys:
        if SKIPPED_FIELDS.match(key) or not named[key].strip():
            continue
        pairs.append((field_label(key), key))
    return pairs


def superscript(text):
    """<sup>: "10^-7", "m^2"; letters alone ("1st") as they are."""
    text = text.strip()
    if not text or re.match(r"^[A-Za-z]+$", text) or text.startswith("["):
        return text
    return "^" + text


def subscript(text):
    text = text.strip()
    return "_" + text if text else ""


def epoch(year, month=1, day=1):
    return calendar.timegm((year, month, day, 0, 0, 0))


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
