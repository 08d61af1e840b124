"""The parser functions that compute from their arguments alone, as MediaWiki's own do:
the text functions (lc, padleft, formatnum, plural, urlencode, ...), the arithmetic of
#expr and the date codes of #time."""

import calendar
import math
import re
import time
import urllib.parse

from template_values import MONTHS

# A template's name holds no < or >, so the parser would not see {{#expr: 1 < 2}} as one:
# the signs of comparisons stand in for these until the expression is read.
LESS, GREATER = "\ue000", "\ue001"
_NUMBER = re.compile(r"\s*[-+]?(?:\d+(?:\.\d*)?|\.\d+)(?:[eE][-+]?\d+)?\s*$")


def text_function(convert):
    def run(expander, first, params, frame):
        return convert(first.strip(), [expander.param_text(p, frame).strip() for p in params])
    return run


def _pad(left):
    def pad(text, args):
        length = min(int_or(args[0] if args else "0", 0), 500)
        filler = (args[1] if len(args) > 1 else "") or "0"
        if len(text) >= length:
            return text
        need = length - len(text)
        padding = (filler * (need // len(filler) + 1))[:need]
        return padding + text if left else text + padding
    return pad


def _plural(text, args):
    try:
        number = float(text.replace(",", ""))
    except ValueError:
        number = 0
    if not args:
        return ""
    return args[0] if number == 1 else args[1] if len(args) > 1 else args[0]


def _formatnum(text, args):
    if "R" in args:
        return text.replace(",", "")
    match = re.match(r"(-?)(\d+)(\.\d+)?$", text)
    if not match:
        return text
    whole = "{:,}".format(int(match.group(2)))
    return match.group(1) + whole + (match.group(3) or "")


TEXT_FUNCTIONS = {
    "lc": text_function(lambda text, args: text.lower()),
    "uc": text_function(lambda text, args: text.upper()),
    "lcfirst": text_function(lambda text, args: text[:1].lower() + text[1:]),
    "ucfirst": text_function(lambda text, args: text[:1].upper() + text[1:]),
    "urlencode": text_function(lambda text, args: urllib.parse.quote_plus(text)
                               if not args or args[0] != "WIKI" else wiki_encode(text)),
    "anchorencode": text_function(lambda text, args: wiki_encode(text)),
    "padleft": text_function(_pad(True)),
    "padright": text_function(_pad(False)),
    "formatnum": text_function(_formatnum),
    "plural": text_function(_plural),
    "ns": text_function(lambda text, args: {"0": "", "": "", "10": "Template", "14":
                                            "Category", "6": "File"}.get(text, text)),
    "localurl": text_function(lambda text, args: "/wiki/" + wiki_encode(text)),
    "fullurl": text_function(lambda text, args: "//" + wiki_encode(text)),
    "int": text_function(lambda text, args: text),
    "displaytitle": text_function(lambda text, args: ""),
    "defaultsort": text_function(lambda text, args: ""),
    "defaultsortkey": text_function(lambda text, args: ""),
    "pagesize": text_function(lambda text, args: "0"),
}


def wiki_encode(text):
    return urllib.parse.quote(text.replace(" ", "_"), safe=";@$!*(),/~:")


def int_or(text, default):
    try:
        return int(float(text))
    except ValueError:
        return default


def same_value(a, b):
    a, b = a.strip(), b.strip()
    if _NUMBER.match(a) and _NUMBER.match(b):
        return float(a) == float(b)
    return a == b


# ---------------------------------------------------------------- #expr

class ExpressionError(Exception):
    pass


def error_text(problem):
    return '<strong class="error">Expression error: %s.</strong>' % problem


_TOKEN = re.compile(r"\s*(?:(\d+(?:\.\d*)?(?:e[-+]?\d+)?|\.\d+)|(<>|!=|<=|>=|[-+*/^()<>=])|"
                    r"(mod|div|round|and|or|not|floor|ceil|abs|trunc|ln|exp|sqrt|pi|e)\b)",
                    re.I)


# Binary operators by how tightly they bind, loosest first.
_LEVELS = [("or",), ("and",), ("=", "<>", "!=", "<", ">", "<=", ">="), ("round",),
           ("+", "-"), ("*", "/", "div", "mod"), ("^",)]


def tokens(text):
    out = []
    position = 0
    text = text.replace("\u2212", "-").replace("\u00d7", "*").replace("\u00f7", "/")
    text = text.replace(LESS, "<").replace(GREATER, ">")
    while position < len(text):
        if text[position:].strip() == "":
            break
        match = _TOKEN.match(text, position)
        if not match:
            raise ExpressionError("unrecognized word \"%s\"" % text[position:].strip()[:20])
        number, sign, word = match.groups()
        if number is not None:
            out.append(("number", float(number)))
        else:
            out.append(("op", (sign or word).lower()))
        position = match.end()
    return out


def evaluate(text):
    items = tokens(text)
    if not items:
        return 0.0
    value, rest = _binary(items, 0)
    if rest:
        raise ExpressionError("unexpected %s" % (rest[0][1],))
    return value


def _binary(items, level):
    if level == len(_LEVELS):
        return _unary(items)
    left, items = _binary(items, level + 1)
    while items and items[0] == ("op", items[0][1]) and items[0][1] in _LEVELS[level]:
        operator = items[0][1]
        if operator == "^":
            right, items = _binary(items[1:], level)    # right-associative
        else:
            right, items = _binary(items[1:], level + 1)
        left = _apply(operator, left, right)
    return left, items


def _unary(items):
    if not items:
        raise ExpressionError("missing operand")
    kind, value = items[0]
    if kind == "number":
        return value, items[1:]
    if value == "(":
        inner, rest = _binary(items[1:], 0)
        if not rest or rest[0] != ("op", ")"):
            raise ExpressionError("unclosed parenthesis")
        return inner, rest[1:]
    if value == "-":
        operand, rest = _unary(items[1:])
        return -operand, rest
    if value == "+":
        return _unary(items[1:])
    if value == "not":
        operand, rest = _unary(items[1:])
        return (0.0 if operand else 1.0), rest
    if value in ("pi", "e"):
        return (math.pi if value == "pi" else math.e), items[1:]
    if value in ("floor", "ceil", "abs", "trunc", "ln", "exp", "sqrt"):
        operand, rest = _unary(items[1:])
        try:
            result = {"floor": math.floor, "ceil": math.ceil, "abs": abs, "trunc": math.trunc,
                      "ln": math.log, "exp": math.exp, "sqrt": math.sqrt}[value](operand)
        except (ValueError, OverflowError):
            raise ExpressionError("invalid argument for %s" % value)
        return float(result), rest
    raise ExpressionError("unexpected operator %s" % value)


def _apply(operator, left, right):
    try:
        if operator == "+":
            return left + right
        if operator == "-":
            return left - right
        if operator == "*":
            return left * right
        if operator in ("/", "div"):
            if right == 0:
                raise ExpressionError("division by zero")
            return left / right
        if operator == "mod":
            if int(right) == 0:
                raise ExpressionError("division by zero")
            return float(math.fmod(int(left), int(right)))
        if operator == "^":
            return float(left ** right)
        if operator == "round":
            digits = int(right)
            factor = 10.0 ** digits
            return math.floor(abs(left) * factor + 0.5) / factor * (1 if left >= 0 else -1)
        if operator == "and":
            return 1.0 if left and right else 0.0
        if operator == "or":
            return 1.0 if left or right else 0.0
        return 1.0 if {"=": left == right, "<>": left != right, "!=": left != right,
                       "<": left < right, ">": left > right, "<=": left <= right,
                       ">=": left >= right}[operator] else 0.0
    except (OverflowError, ZeroDivisionError, TypeError):
        raise ExpressionError("number out of range")


def format_number(value):
    if isinstance(value, complex) or value != value:
        return "NAN"
    if value in (float("inf"), float("-inf")):
        return "INF" if value > 0 else "-INF"
    if value == int(value) and abs(value) < 1e15:
        return str(int(value))
    text = "%.14g" % value
    return text.replace("e+", "E+").replace("e-", "E-")


# ---------------------------------------------------------------- #time

def format_time(form, when, now):
    """The few #time codes that templates use for dates: Y y n m M F j d D l H i s U."""
    stamp = now
    if when:
        match = re.match(r"(\d{4})(?:-(\d{1,2})(?:-(\d{1,2}))?)?", when)
        if match:
            year, month, day = int(match.group(1)), int(match.group(2) or 1), \
                int(match.group(3) or 1)
            try:
                stamp = calendar.timegm((year, max(1, min(month, 12)), max(1, min(day, 31)),
                                         0, 0, 0))
            except (ValueError, OverflowError):
                return ""
    moment = time.gmtime(stamp)
    codes = {"Y": "%04d" % moment.tm_year, "y": "%02d" % (moment.tm_year % 100),
             "n": str(moment.tm_mon), "m": "%02d" % moment.tm_mon,
             "M": MONTHS[moment.tm_mon - 1][:3], "F": MONTHS[moment.tm_mon - 1],
             "j": str(moment.tm_mday), "d": "%02d" % moment.tm_mday,
             "D": time.strftime("%a", moment), "l": time.strftime("%A", moment),
             "H": "%02d" % moment.tm_hour, "i": "%02d" % moment.tm_min,
             "s": "%02d" % moment.tm_sec, "U": str(stamp)}
    out = []
    k = 0
    while k < len(form):
        ch = form[k]
        if ch == "\\" and k + 1 < len(form):
            out.append(form[k + 1])
            k += 2
            continue
        if ch == '"':
            end = form.find('"', k + 1)
            end = len(form) if end < 0 else end
            out.append(form[k + 1:end])
            k = end + 1
            continue
        out.append(codes.get(ch, ch))
        k += 1
    return "".join(out)
