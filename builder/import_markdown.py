"""Pages of a Markdown wiki: a folder of .md files (a clone of a GitHub or Gollum
wiki, a Wiki.js export, or any folder of Markdown pages).

Every .md file of the folder and its subfolders is a page, except those whose
name starts with "_" (_Sidebar.md, _Footer.md) or ".".  The page's name is its
file name without .md, as the wiki's own links and addresses have it.  A
page's date is that of the last commit that changed it when the folder is a
git work tree (a clone gives every file the same time), otherwise the file's.
A page is titled as its kind of tree titles it (front matter, an opening level-1
heading, the file name); an mdBook's SUMMARY.md gives the contents, a GitHub
wiki's _Sidebar.md their order.  Translations kept in folders of their own
(locale_folders.py) are languages of their own, each read as a tree of its own;
a page or a translation that no reader's code page could show is left out.
The text is parsed with markdown-it-py.
"""

import calendar
import os
import re
import subprocess
import urllib.parse

import export_format as fmt
from block_emitter import MAX_LIST_DEPTH
from code_page_reach import ScriptShare, language_left_out, page_left_out
from import_common import Importer, convert_page, page_source
from import_rules import assign_routes, need_module
from locale_folders import find_locales
from markdown_converter import MarkdownConverter, inline_plain
from markdown_rules import (PARSER_NESTING, SCHEME, deep_rule, gollum_rule, note_definition_rule,
                            note_reference_rule)
from page_model import decode_text, web_template

_FRONT_DATE = re.compile(r"(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2}))?)?")


def page_key(name):
    return re.sub(r"[\s_-]+", "-", name).strip("-").lower()


def front_matter(text):
    """The fields of a YAML front matter block (Wiki.js and others), and the text after it."""
    if not text.startswith("---\n"):
        return {}, text, 0
    end = text.find("\n---\n", 4)
    if end < 0:
        if text.endswith("\n---"):
            end = len(text) - 4
        else:
            return {}, text, 0
    fields = {}
    for line in text[4:end].split("\n"):
        key, colon, value = line.partition(":")
        if colon and key.strip() and not line.startswith(" "):
            fields[key.strip().lower()] = value.strip().strip("'\"")
    rest = text[end + 5:]
    return fields, rest, text[:end + 5].count("\n")


def front_date(text):
    match = _FRONT_DATE.match(text or "")
    if not match:
        return None
    try:
        seconds = calendar.timegm(tuple(int(g or 0) for g in match.groups()))
    except (ValueError, OverflowError):
        return None
    return seconds if 0 <= seconds <= fmt.MAX_UNSIGNED_32 else None


def git_dates(folder):
    """relative path -> time of the last commit that changed it, for files that are as
    committed; {} when the folder is no git work tree or git cannot tell."""
    # The folder's own git settings are not trusted to run anything.
    safe = ["git", "-c", "core.fsmonitor=false", "-c", "core.quotePath=false", "-C", folder]
    try:
        top = subprocess.run(safe + ["rev-parse", "--show-toplevel"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, timeout=60)
        if top.returncode != 0:
            return {}
        top_folder = top.stdout.decode("utf-8", "replace").strip()
        log = subprocess.run(safe + ["log", "--no-renames", "--no-ext-diff", "--no-textconv",
                                     "--format=%x01%ct", "--name-only", "--", "."],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
        status = subprocess.run(safe + ["status", "--porcelain=v1", "-z",
                                        "--untracked-files=all", "--", "."],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
    except (OSError, subprocess.SubprocessError):
        return {}
    if log.returncode != 0 or status.returncode != 0:
        return {}
    dates = {}
    when = None
    folder = os.path.realpath(folder)
    for line in log.stdout.decode("utf-8", "replace").split("\n"):
        if line.startswith("\x01"):
            when = int(line[1:]) if line[1:].isdigit() else None
        elif line and when is not None:
            path = os.path.relpath(os.path.join(top_folder, line), folder)
            dates.setdefault(os.path.normpath(path), when)
    for entry in status.stdout.decode("utf-8", "replace").split("\0"):
        if len(entry) > 3:
            path = os.path.relpath(os.path.join(top_folder, entry[3:]), folder)
            dates.pop(os.path.normpath(path), None)
    return dates


class MarkdownImporter(Importer):
    what = "Markdown wikis"
    groups = None           # [(folder, language, pages)] once the tree has been looked over
    left_out = 0            # pages left out for their script

    def own_languages(self, report):
        """The languages of the tree: its own, and one for each folder of translations;
        a language or a page mostly in a script no reader carries is left out here."""
        if self.groups is None:
            self.groups = self.plan(report)
        return [code for _, code, _ in self.groups] or [self.language]

    def plan(self, report):
        """[(folder, language, pages)] of the tree, the folder "" for its own language."""
        if not os.path.isdir(self.source):
            return []
        files = []
        inside = os.path.realpath(self.source) + os.sep
        for root, dirs, names in os.walk(self.source):
            dirs[:] = sorted(d for d in dirs if not d.startswith("."))
            for name in sorted(names):
                if name.lower().endswith(".md") and not name.startswith(("_", ".")):
                    path = os.path.relpath(os.path.join(root, name), self.source)
                    # A wiki's repository is others' work: a link in it must not publish
                    # a file from elsewhere on this machine.
                    if not os.path.realpath(os.path.join(root, name)).startswith(inside):
                        report.warning(path, 0, "a link to a file outside the folder: left out")
                        continue
                    files.append(path)
        files.sort(key=lambda path: (path.count(os.sep), path))
        self.left_out = 0
        locales = find_locales(self.source, files, self.language, report)
        groups = []
        for folder, code in [("", self.language)] + locales:
            if folder:
                mine = [path for path in files if path.startswith(folder + os.sep)]
            else:
                mine = [path for path in files
                        if not any(path.startswith(other + os.sep) for other, _ in locales)]
            shares = {path: ScriptShare().add(self.text_of(path)) for path in mine}
            if folder and language_left_out(folder, "the pages of %s (language %s) are"
                                            % (folder, code), shares.values(), report):
                continue
            kept = []
            for path in mine:
                if shares[path].mostly_unreached():
                    self.left_out += 1
                    page_left_out(path, shares[path], report)
                else:
                    kept.append(path)
            if kept or not folder and not locales:
                groups.append((folder, code, kept))
        return groups

    def text_of(self, path):
        """What a person reads of a file: its text without front matter, or ""."""
        try:
            with open(os.path.join(self.source, path), "rb") as handle:
                text, _ = decode_text(handle.read())
        except OSError:
            return ""
        return front_matter(text.replace("\r\n", "\n"))[1]

    def convert(self, report):
        markdown_it = need_module("markdown_it", "python3-markdown-it", self.what)
        if not os.path.isdir(self.source):
            report.error(self.source, 0, "not a folder")
            return None, None
        self.md = markdown_it.MarkdownIt("commonmark").enable(["table", "strikethrough"])
        self.md.options["maxNesting"] = PARSER_NESTING
        self.md.block.ruler.before("table", "deep", deep_rule)
        self.md.block.ruler.before("reference", "note_definition", note_definition_rule,
                                   {"alt": ["paragraph", "reference"]})
        self.md.inline.ruler.before("link", "note_reference", note_reference_rule)
        self.md.inline.ruler.before("link", "gollum", gollum_rule)
        if self.groups is None:
            self.groups = self.plan(report)
        if not any(files for _, _, files in self.groups):
            report.error(self.source, 0, "every page is left out (the warnings above say why): "
                         "nothing is left to export" if self.left_out else
                         "the folder has no .md page")
            return None, None
        dates = git_dates(self.source)
        # A GitHub or Gollum wiki has a Home page; its translations are addressed as it is.
        self.wiki_of_names = any(page_key(os.path.relpath(path, folder or ".")[:-3]) == "home"
                                 for folder, _, files in self.groups for path in files)
        pages = []
        for folder, code, files in self.groups:
            found = self.convert_language(folder, code, files, dates, report)
            if found is None:
                return None, None
            pages += found
        return os.path.basename(os.path.abspath(self.source)) or "wiki", pages

    def convert_language(self, folder, code, files, dates, report):
        """The pages of one language, whose tree starts at folder; None after an error."""

        def local(path):
            return os.path.relpath(path, folder) if folder else path

        where = os.path.join(self.source, folder) if folder else self.source
        summary = next((path for path in files if local(path) in
                        ("SUMMARY.md", os.path.join("src", "SUMMARY.md"))), None)
        if summary is not None:
            # An mdBook: its contents page is the contents, not a page of its own.
            files = [path for path in files if path != summary]
        if not files:
            report.error(where, 0, "the folder has no .md page")
            return None
        if len(files) > fmt.MAX_PAGES:
            report.error(where, 0, "the folder has %d pages: the reader's index holds %d"
                         % (len(files), fmt.MAX_PAGES))
            return None
        # A name given twice (in two folders) is told apart by its folder.
        self.names = {}
        for path in files:
            name = os.path.basename(path)[:-3]
            if page_key(name) in {page_key(n) for n in self.names.values()}:
                report.warning(path, 0, "a page named %s is in another folder too: this one is "
                               "%s, and links by the name go to the other" % (name, path[:-3]))
                name = local(path)[:-3].replace(os.sep, "/")
            self.names[path] = name
        routes = assign_routes(list(self.names.values()), "-")
        self.routes = {path: routes[name] for path, name in self.names.items()}
        self.by_key = {}
        for path, name in self.names.items():
            self.by_key.setdefault(page_key(name), path)
            self.by_key.setdefault(page_key(path[:-3].replace(os.sep, "/")), path)
            self.by_key.setdefault(page_key(local(path)[:-3].replace(os.sep, "/")), path)
        places = self.summary_places(summary, files) if summary else \
            self.sidebar_places(folder, files)
        flat = summary is None and self.wiki_of_names
        pages = []
        for path in files:
            tokens, fields, offset, env = self.read(path, report)
            for line in env.get("deep", []):
                report.warning(path, line + 1 + offset, "lists or quotes nested deeper than "
                               "the reader shows (%d levels): what lies deeper is shown at "
                               "the deepest level" % (MAX_LIST_DEPTH + 1))
            name = self.names[path]
            place = places.get(path)
            title = (place and place[0]) or fields.get("title") or opening_title(tokens) or \
                file_title(path)
            stamp = front_date(fields.get("updated") or fields.get("date") or "")
            if stamp is None:
                stamp = dates.get(os.path.normpath(path))
            if stamp is None:
                try:
                    stamp = int(os.stat(os.path.join(self.source, path)).st_mtime)
                except OSError:
                    stamp = 0
            converter = MarkdownConverter(self, path, offset, report, env)
            blocks = convert_page(report, path, lambda: converter.convert(tokens))
            if blocks is None:
                continue
            url = ""
            if self.web:
                # A GitHub or Gollum wiki (it has a Home page) addresses a page by its name
                # wherever its file lies; a book or a site of folders by its path.
                # A book's pages are addressed from the folder of its contents.
                address = name if flat else \
                    os.path.relpath(path[:-3], os.path.dirname(summary or "") or ".")
                address = address.replace(os.sep, "/")
                address = address.replace(" ", "-")
                url = web_template(self.web, code,
                                   "/" + urllib.parse.quote(address, safe="/"))
            if place:
                order, parent = place[1], place[2]
            else:
                order, parent = (0 if page_key(name) == "home" else None), None
            page = self.finish_page(report, path, title, self.routes[path],
                                    max(0, min(stamp, fmt.MAX_UNSIGNED_32)), url, blocks, order,
                                    code)
            if parent is not None:
                page.fields["parent"] = (self.routes[parent], 0)
            pages.append(page)
        return pages

    def read(self, path, report):
        """The tokens of a file, its front matter, the lines that come before the text and
        what the parser found; report None: a file that is read for its links alone."""
        try:
            with open(os.path.join(self.source, path), "rb") as handle:
                data = handle.read()
        except OSError as problem:
            if report:
                report.warning(path, 0, "cannot read: %s (the page is empty)" % problem.strerror)
            data = b""
        text, bad = decode_text(data)
        if bad is not None and report:
            report.warning(path, bad[0], "not UTF-8 text (byte 0x%02X): such bytes show as '?'"
                           % bad[1])
        text = text.replace("\r\n", "\n").replace("\r", "\n")
        fields, rest, offset = front_matter(text)
        if report:
            rest = page_source(report, path, rest, offset + 1)
        env = {}
        return self.md.parse(rest, env), fields, offset, env

    def resolve(self, href, folder=""):
        """The route of a link to a page of the wiki, or None."""
        path = self.resolve_path(href, folder)
        return self.routes[path] if path is not None else None

    def resolve_path(self, href, folder=""):
        """The file of the page that a link from a page in folder leads to, or None: the
        link may name the page's file, its .html twin, or a folder with an index page."""
        target = urllib.parse.unquote(href.split("#", 1)[0].split("?", 1)[0]).strip()
        if not target:
            return None
        target = re.sub(r"\.(?:md|html?)$", "", target, flags=re.I).replace("\\", "/")
        near = os.path.normpath(os.path.join(folder, target)).replace(os.sep, "/")
        candidates = []
        for whole in (near, target):
            parts = [p for p in whole.split("/") if p not in ("", ".", "..")]
            if parts:
                candidates += ["/".join(parts), "/".join(parts) + "/index",
                               "/".join(parts) + "/README"]
        parts = [p for p in target.split("/") if p not in ("", ".", "..")]
        if parts:
            candidates.append(parts[-1])
        for candidate in candidates:
            path = self.by_key.get(page_key(candidate))
            if path is not None:
                return path
        return None

    def summary_places(self, summary, files):
        """path -> (title, order, parent path) of the pages that an mdBook's SUMMARY.md
        lists, in its order and at its levels."""
        tokens, _, _, _ = self.read(summary, None)
        folder = os.path.dirname(summary)
        places = {}
        stack = []          # (depth, path) of the entries above the current one
        depth = 0
        for token in tokens:
            if token.type in ("bullet_list_open", "ordered_list_open"):
                depth += 1
            elif token.type in ("bullet_list_close", "ordered_list_close"):
                depth -= 1
            elif token.type == "inline":
                children = token.children or []
                for k, child in enumerate(children):
                    if child.type != "link_open":
                        continue
                    href = urllib.parse.unquote(child.attrs.get("href", "").split("#")[0])
                    path = os.path.normpath(os.path.join(folder, href)) if href else None
                    if path not in files or path in places:
                        continue
                    end = next((j for j in range(k, len(children))
                                if children[j].type == "link_close"), len(children))
                    # Chapters before and after the numbered ones are on the top level too.
                    level = max(depth, 1)
                    while stack and stack[-1][0] >= level:
                        stack.pop()
                    title = inline_plain(children[k + 1:end]).strip()
                    places[path] = (title, len(places), stack[-1][1] if stack else None)
                    stack.append((level, path))
        return self.rest_after(places, files)

    def sidebar_places(self, folder, files):
        """The order of a GitHub wiki's _Sidebar.md, when it has one."""
        sidebar = os.path.join(folder, "_Sidebar.md")
        if not os.path.isfile(os.path.join(self.source, sidebar)):
            return {}
        tokens, _, _, _ = self.read(sidebar, None)
        places = {}
        for token in tokens:
            for child in (token.children or []) if token.type == "inline" else []:
                href = child.attrs.get("href", "") if child.type == "link_open" else \
                    child.meta["target"] if child.type == "gollum_link" else ""
                path = self.resolve_path(href) if href and not SCHEME.match(href) else None
                if path is not None and path not in places:
                    places[path] = (None, len(places) + 1, None)
        if not places:
            return {}
        home = self.by_key.get("home")
        if home is not None and home not in places:
            places[home] = (None, 0, None)
        return self.rest_after(places, files)

    def rest_after(self, places, files):
        """Pages that the contents leave out come after those it lists."""
        for path in files:
            if path not in places:
                places[path] = (None, fmt.MAX_PAGES + len(places), None)
        return places


def opening_title(tokens):
    """The text of a level-1 heading that opens the page, or ""."""
    if len(tokens) > 1 and tokens[0].type == "heading_open" and tokens[0].tag == "h1":
        return inline_plain(tokens[1].children or []).strip()
    return ""


def file_title(path):
    """A page's title by its file name, with - as blanks, as GitHub and Gollum give it; an
    index page takes the name of its folder."""
    name = os.path.basename(path)[:-3]
    folder = os.path.basename(os.path.dirname(path))
    if name.lower() in ("index", "readme") and folder:
        name = folder
    return name.replace("-", " ")


