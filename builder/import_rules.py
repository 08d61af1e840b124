"""The rules every importer of another wiki's pages follows: the libraries it needs, the
characters a page may keep, and the routes and web addresses it gives."""

import hashlib
import re
import unicodedata
import urllib.parse

import export_format as fmt
from page_model import WEB_TARGET, compose


class MissingLibrary(Exception):
    """A Python module that one input format needs is not installed."""


def need_module(name, package, what):
    try:
        return __import__(name)
    except ImportError:
        raise MissingLibrary("reading %s needs the Python module %s, which is not installed: "
                             "install the Debian package %s (apt-get install %s)"
                             % (what, name, package, package))


def clean_text(text):
    """Wiki text as the reader can take it: no control or invisible format characters,
    letters and their marks composed."""
    out = []
    for ch in text:
        point = ord(ch)
        if ch in "\t\n\r\x0b\x0c\x85\u2028\u2029":
            out.append(" ")
        elif point < 0x20 or 0x7F <= point < 0xA0:
            continue
        elif unicodedata.category(ch) in ("Cf", "Cs", "Co", "Cn"):
            continue
        else:
            out.append(ch)
    return compose("".join(out))


def cut_utf8(text, limit):
    """The longest start of text that is at most limit bytes of UTF-8."""
    data = text.encode("utf-8")
    if len(data) <= limit:
        return text
    return data[:limit].decode("utf-8", "ignore")


def unshowable(texts):
    found = []
    for text in texts:
        for ch in text:
            if ch not in found and not fmt.reader_can_show(ch):
                found.append(ch)
    return found


_SPELLED = {"ß": "ss", "æ": "ae", "Æ": "AE", "ø": "o", "Ø": "O", "đ": "d", "Đ": "D",
            "ł": "l", "Ł": "L", "œ": "oe", "Œ": "OE", "þ": "th", "Þ": "Th", "ı": "i"}


def route_base(name, blank):
    """The route of a page name, in the characters a route takes, and whether nothing was lost."""
    wanted = "/" + name.replace(" ", blank)
    pieces = []
    for ch in unicodedata.normalize("NFKD", name):
        if unicodedata.combining(ch):
            continue
        if ch in _SPELLED:
            pieces.append(_SPELLED[ch])
        elif ch in " _":
            pieces.append(blank)
        elif ch == "/" or (ch.isascii() and (ch.isalnum() or ch in ".~-")):
            pieces.append(ch)
    parts = []
    for part in "".join(pieces).split("/"):
        part = re.sub(r"([_-])[_-]+", r"\1", part).strip("_-")
        if part:
            parts.append(part)
    route = "/" + "/".join(parts)
    if len(route) > fmt.MAX_ROUTE_BYTES - 8:
        route = route[:fmt.MAX_ROUTE_BYTES - 8].rstrip("/")
    return route, route == wanted


def name_hash(name):
    return hashlib.sha1(name.encode("utf-8")).hexdigest()[:6]


def assign_routes(names, blank):
    """A distinct route for every page name.  A name that its route spells exactly keeps
    it; names that only come near it (accents, signs, length) get a short mark of their
    own, which does not depend on the other pages, so routes stay as they were."""
    bases = {name: route_base(name, blank) for name in names}
    claims = {}
    for name, (route, exact) in bases.items():
        claims.setdefault(route, []).append(name)
    routes = {}
    for route, claimants in claims.items():
        for name in claimants:
            exact = bases[name][1]
            if exact or (len(claimants) == 1 and route != "/"):
                routes[name] = route
            else:
                routes[name] = (route.rstrip("/") + "~" + name_hash(name)) if route != "/" \
                    else "/~" + name_hash(name)
    return routes


def check_web(address):
    """A web address as the reader takes it (printable ASCII), or None."""
    # Brackets and bars are encoded: the builder's link markup ends at "]]" and "|".
    address = urllib.parse.quote(address, safe="!#$%&'()*+,-./:;=?@_~")
    if len(address) > fmt.MAX_LINK_TARGET_BYTES or not WEB_TARGET.match(address):
        return None
    return address
