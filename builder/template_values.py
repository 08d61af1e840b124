"""What a well-known template says, as text, from its arguments alone: amounts and their
units converted, dates and ages, short citations, the fields of an infobox, and the marks
of a superscript or a subscript."""

import calendar
import re
import time


MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December"]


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
