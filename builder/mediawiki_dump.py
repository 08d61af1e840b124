"""A MediaWiki XML dump (Special:Export, dumpBackup.php), read as a stream.

The dump may be plain or compressed with bzip2, gzip or xz; the pages of the main and the
template namespace are kept, each in its latest revision.
"""

import bz2
import calendar
import gzip
import html
import lzma
import re
import urllib.parse
import xml.etree.ElementTree as ET

import export_format as fmt


KNOWN_SCHEMAS = ("0.8", "0.9", "0.10", "0.11")
TEMPLATE_NAMESPACE = 10
# The namespace names every MediaWiki knows besides those a site gives them.
CANONICAL_NAMESPACES = {
    "media": -2, "special": -1, "talk": 1, "user": 2, "user talk": 3, "project": 4,
    "project talk": 5, "file": 6, "image": 6, "file talk": 7, "image talk": 7,
    "mediawiki": 8, "mediawiki talk": 9, "template": 10, "template talk": 11, "help": 12,
    "help talk": 13, "category": 14, "category talk": 15, "module": 828,
}


_TIMESTAMP = re.compile(r"(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})")


def open_dump(path):
    """The dump as a binary stream, whatever it is compressed with."""
    with open(path, "rb") as handle:
        magic = handle.read(6)
    if magic.startswith(b"BZh"):
        return bz2.open(path, "rb")
    if magic.startswith(b"\x1f\x8b"):
        return gzip.open(path, "rb")
    if magic.startswith(b"\xfd7zXZ\x00"):
        return lzma.open(path, "rb")
    if magic.startswith(b"7z\xbc\xaf\x27\x1c"):
        raise ValueError("the dump is a 7z archive: unpack it first (7z x), or take the .bz2 "
                         "or .gz form of the dump")
    return open(path, "rb")


def local(tag):
    return tag.rsplit("}", 1)[-1]


def parse_timestamp(text):
    match = _TIMESTAMP.match(text or "")
    if not match:
        return None
    seconds = calendar.timegm(tuple(int(g) for g in match.groups()))
    return seconds if 0 <= seconds <= fmt.MAX_UNSIGNED_32 else None


class DumpPage:
    def __init__(self):
        self.title = ""
        self.namespace = None
        self.id = ""
        self.redirect = None
        self.timestamp = None
        self.text = None
        self.model = None
        self.line = 0


class SiteInfo:
    def __init__(self):
        self.name = ""
        self.base = ""
        self.first_letter = True
        self.namespaces = dict(CANONICAL_NAMESPACES)
        self.language = ""
        self.version = ""


def read_dump(path, report, keep_text):
    """SiteInfo and the pages of the main and the template namespace, in dump order; None
    after an error."""
    info = SiteInfo()
    pages = []
    try:
        stream = open_dump(path)
    except (OSError, ValueError) as problem:
        report.error(path, 0, "cannot read the dump: %s"
                     % (problem.strerror if isinstance(problem, OSError) else problem))
        return None, None
    page = None
    revision_time = None
    revision_text = None
    revision_model = None
    try:
        with stream:
            events = ET.iterparse(stream, events=("start", "end"))
            root = None
            for event, element in events:
                tag = local(element.tag)
                if event == "start":
                    if root is None:
                        root = element
                        if tag != "mediawiki":
                            report.error(path, 0, "this is no MediaWiki dump: its XML starts "
                                         "with <%s>, not <mediawiki>" % tag)
                            return None, None
                        info.version = element.get("version", "")
                        info.language = element.get(
                            "{http://www.w3.org/XML/1998/namespace}lang", "")
                    elif tag == "page":
                        page = DumpPage()
                    elif tag == "revision":
                        revision_time = revision_text = revision_model = None
                    continue
                if tag == "siteinfo":
                    read_siteinfo(element, info)
                    element.clear()
                elif page is None:
                    continue
                elif tag == "title" and page.title == "":
                    page.title = element.text or ""
                elif tag == "ns":
                    page.namespace = int((element.text or "0").strip() or 0)
                elif tag == "id" and not page.id and revision_time is None:
                    page.id = (element.text or "").strip()
                elif tag == "redirect":
                    page.redirect = element.get("title") or ""
                elif tag == "timestamp":
                    revision_time = element.text
                elif tag == "model":
                    revision_model = element.text
                elif tag == "text":
                    revision_text = element.text or ""
                elif tag == "revision":
                    stamp = parse_timestamp(revision_time)
                    if page.timestamp is None or (stamp or 0) >= page.timestamp:
                        page.timestamp = stamp or 0
                        page.text = revision_text if keep_text(page) else None
                        page.model = revision_model
                    element.clear()
                elif tag == "page":
                    if page.namespace is None:
                        page.namespace = namespace_of(page.title, info)
                    if page.namespace in (0, TEMPLATE_NAMESPACE):
                        pages.append(page)
                    page = None
                    root.clear()
    except ET.ParseError as problem:
        line, column = problem.position
        report.error(path, line, "the dump is not whole or not well-formed XML (column %d): "
                     "%s" % (column, problem))
        return None, None
    except (OSError, EOFError, lzma.LZMAError) as problem:
        report.error(path, 0, "cannot read the dump: %s" % problem)
        return None, None
    if info.version and info.version not in KNOWN_SCHEMAS:
        report.warning(path, 0, "export schema %s: this builder knows 0.8 to 0.11; read as "
                       "they are" % info.version)
    return info, pages


def read_siteinfo(element, info):
    for child in element:
        tag = local(child.tag)
        if tag == "sitename":
            info.name = (child.text or "").strip()
        elif tag == "base":
            info.base = (child.text or "").strip()
        elif tag == "case":
            info.first_letter = (child.text or "").strip() != "case-sensitive"
        elif tag == "namespaces":
            for namespace in child:
                key = namespace.get("key")
                if key is not None and re.match(r"-?\d+$", key) and namespace.text:
                    info.namespaces[normal_key(namespace.text)] = int(key)


def normal_key(text):
    return re.sub(r"[\s_]+", " ", text).strip().lower()


def namespace_of(title, info):
    prefix, colon, _ = title.partition(":")
    if colon and normal_key(prefix) in info.namespaces:
        return info.namespaces[normal_key(prefix)]
    return 0


def normal_title(text, first_letter):
    text = html.unescape(text)
    if "%" in text:
        try:
            text = urllib.parse.unquote(text, errors="strict")
        except UnicodeDecodeError:
            pass
    text = re.sub(r"[\s_]+", " ", text).strip()
    if first_letter and text:
        text = text[0].upper() + text[1:]
    return text
