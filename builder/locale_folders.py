"""The languages of a docs tree that keeps each translation in a folder of its own.

Sites built from Markdown put a translation beside the pages it translates: VuePress
and VitePress in a folder named by the language (zh/, ja/, pt-BR/), others in a
locales/ folder, Docusaurus in i18n/<code>/.  Read as one wiki, every translation would
land in one language's contents beside its originals.  A folder under locales/ or
i18n/ whose name is a language tag is a translation; so is a folder named by a known
language code, at the top or in a folder of pages such as docs/, which holds a page at
the same place as a page beside it: that tells a translation from a folder that happens
to be called "id" or "ml"."""

import os
import re

import export_format as fmt

CONTAINERS = ("locales", "i18n")

# ISO 639-1, the codes that a folder at the top of a tree may be named by.
KNOWN = set("""aa ab ae af ak am an ar as av ay az ba be bg bh bi bm bn bo br bs ca ce ch
co cr cs cu cv cy da de dv dz ee el en eo es et eu fa ff fi fj fo fr fy ga gd gl gn gu gv
ha he hi ho hr ht hu hy hz ia id ie ig ii ik io is it iu ja jv ka kg ki kj kk kl km kn ko
kr ks ku kv kw ky la lb lg li ln lo lt lu lv mg mh mi mk ml mn mr ms mt my na nb nd ne ng
nl nn no nr nv ny oc oj om or os pa pi pl ps pt qu rm rn ro ru rw sa sc sd se sg si sk sl
sm sn so sq sr ss st su sv sw ta te tg th ti tk tl tn to tr ts tt tw ty ug uk ur uz ve vi
vo wa wo xh yi yo za zh zu""".split())

_TAG = re.compile(r"([a-z]{2,3})(?:[-_]([a-z]{2,4}|\d{3}))?$", re.I)
_INDEX = ("index", "readme")


def language_tag(name, known_only):
    """(language, region or script) of a folder named by a language tag, or None."""
    match = _TAG.match(name)
    if not match:
        return None
    language = match.group(1).lower()
    if known_only and language not in KNOWN:
        return None
    return language, (match.group(2) or "").lower()


def _pages_under(files, folder):
    """The pages of files (paths from the tree's top) inside folder, as paths from it."""
    prefix = folder + os.sep
    return {path[len(prefix):] for path in files if path.startswith(prefix)}


def _places(paths):
    """Where pages stand, told apart from the index page every folder may have."""
    return {os.path.splitext(path)[0].lower().replace(os.sep, "/") for path in paths} - \
        set(_INDEX)


def find_locales(source, files, main_language, report):
    """[(folder, code)] of the translations in a tree of .md files (paths from its top), in
    the order of their folders; the main language keeps folders whose code it has."""
    candidates = []         # (folder, tag, the folder whose pages it must mirror, or None)
    for entry in _folders(source, ""):
        if entry.lower() in CONTAINERS:
            for inner in _folders(source, entry):
                tag = language_tag(inner, False)
                if tag:
                    candidates.append((os.path.join(entry, inner), tag, None))
            continue
        tag = language_tag(entry, True)
        if tag:
            candidates.append((entry, tag, ""))
            continue
        # A site whose pages are in docs/ or src/ keeps its translations there.
        for inner in _folders(source, entry):
            tag = language_tag(inner, True)
            if tag:
                candidates.append((os.path.join(entry, inner), tag, entry))
    pages = {folder: _pages_under(files, folder) for folder, _, _ in candidates}
    found = []
    codes = {main_language: None}
    for folder, (language, detail), parent in candidates:
        if not pages[folder]:
            continue
        if parent is not None:
            beside = [path for path in (_pages_under(files, parent) if parent else files)
                      if not any(os.path.join(parent, path).startswith(other + os.sep)
                                 for other in pages)]
            others = set(beside)
            for other, _, other_parent in candidates:
                if other != folder and other_parent == parent:
                    others |= pages[other]
            if not _places(pages[folder]) & _places(others):
                continue
        code = language.upper()[:fmt.MAX_LANGUAGE_CODE]
        if code == main_language:
            # The language of the tree itself: its pages are the tree's own.
            continue
        if code in codes and detail:
            code = (language[:2] + detail[0]).upper()
        if code in codes:
            report.warning(folder, 0, "a second translation into %s (also %s): left out"
                           % (code, codes[code] or "the pages outside the translations"))
            continue
        codes[code] = folder
        found.append((folder, code))
    return found


def _folders(source, folder):
    """The folders in a folder of the tree, hidden ones aside, by name."""
    where = os.path.join(source, folder)
    return [entry for entry in sorted(os.listdir(where))
            if not entry.startswith(".") and os.path.isdir(os.path.join(where, entry))]
