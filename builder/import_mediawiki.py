"""Pages of a MediaWiki site, read from an XML dump (Special:Export, dumpBackup.php).

The dump is read as a stream (plain, or compressed with bzip2, gzip or xz),
so a dump of any size takes little memory.  Only the main namespace is
taken, each page in its latest revision; redirects are not pages, but links
to them reach their targets.  The wikitext is parsed with mwparserfromhell.
"""

import re
import urllib.parse

import export_format as fmt
from import_common import Importer, convert_page, page_source
from import_rules import assign_routes, cut_utf8, name_hash, need_module
from mediawiki_dump import TEMPLATE_NAMESPACE, normal_key, normal_title, read_dump
from mediawiki_families import family_key, is_maintenance
from mediawiki_templates import TemplateExpander, template_key
from page_model import Alias, search_fold, web_template
from template_roles import TemplateRoles
from wiki_converter import WikiConverter


class MediaWikiImporter(Importer):
    what = "MediaWiki dumps"

    def convert(self, report):
        self.mw = need_module("mwparserfromhell", "python3-mwparserfromhell", self.what)
        counted = [0]

        def keep_text(page):
            # Past the reader's limit the texts are of no use: the count is enough.
            if page.namespace == TEMPLATE_NAMESPACE:
                return True
            if page.namespace not in (0, None):
                return False
            if page.redirect is not None:
                return True
            counted[0] += 1
            return counted[0] <= fmt.MAX_PAGES + 1

        info, pages = read_dump(self.source, report, keep_text)
        if info is None:
            return None, None
        self.info = info
        if (not self.language_given and info.language and
                info.language.upper() != self.language):
            report.warning(self.source, 0, "the dump's language is %s and the export's is %s: "
                           "give --language to choose" % (info.language, self.language))
        self.by_title = {}
        self.redirects = {}
        content = []
        templates, template_redirects = {}, {}
        for page in pages:
            if page.namespace == TEMPLATE_NAMESPACE:
                key = self.template_name(page.title)
                target = page.redirect if page.redirect is not None else \
                    redirect_target(page.text or "")
                if target:
                    template_redirects[key] = self.template_name(target.partition("#")[0])
                elif page.model in (None, "wikitext"):
                    templates[key] = page.text or ""
                continue
            title = normal_title(page.title, False)
            if page.redirect is not None or (page.text or "").lstrip()[:9].upper() \
                    == "#REDIRECT" or redirect_target(page.text or ""):
                target = page.redirect or redirect_target(page.text or "")
                self.redirects[title] = normal_title(target.partition("#")[0],
                                                     info.first_letter)
                continue
            if page.model not in (None, "wikitext"):
                report.warning(self.source, 0, "page %r is %s, not wikitext: left out"
                               % (page.title, page.model))
                continue
            if title in self.by_title:
                # A dump made of several exports may hold a page twice: the newer counts.
                if (page.timestamp or 0) < (self.by_title[title].timestamp or 0):
                    continue
                content.remove(self.by_title[title])
            self.by_title[title] = page
            content.append(page)
        if not content:
            report.error(self.source, 0, "the dump has no page in the main namespace")
            return None, None
        if len(content) > fmt.MAX_PAGES:
            report.error(self.source, 0, "the dump has %d pages in the main namespace: the "
                         "reader's index holds %d" % (len(content), fmt.MAX_PAGES))
            return None, None
        self.routes = assign_routes([normal_title(p.title, False) for p in content], "_")
        self.route_titles = {route: title for title, route in self.routes.items()}
        self.aliases[self.language] = self.redirect_aliases()
        self.prefix = site_prefix(info.base)
        main_title = normal_title(urllib.parse.unquote(info.base[len(self.prefix):]), False) \
            if self.prefix else ""
        name = info.name or "MediaWiki"
        self.site_name = info.name or self.site_name
        self.missing = {}
        self.unknown = {}
        self.empty_notes = {}
        self.roles = TemplateRoles(template_redirects, info.language or self.language)
        self.expander = None
        if templates:
            server = re.match(r"[a-z]+://[^/]*", info.base or "")
            self.expander = TemplateExpander(self.mw, templates, template_redirects,
                                             info.name, server.group(0) if server else "",
                                             self.exists,
                                             lambda name: is_maintenance(family_key(name)),
                                             self.template_name)
        built = []
        for page in content:
            title = normal_title(page.title, False)
            display = "%s[%s]" % (self.source, title)
            text = page_source(report, display, page.text or "")
            blocks = convert_page(report, display, lambda: WikiConverter(
                self, title, display, report).convert(text, page.timestamp or 0))
            if blocks is None:
                continue
            address = "/" + urllib.parse.quote(title.replace(" ", "_"), safe=";@$!*(),/~:")
            if self.web:
                url = web_template(self.web, self.language, address)
            else:
                url = self.prefix + address[1:] if self.prefix else ""
            built.append(self.finish_page(report, display, title, self.routes[title],
                                          page.timestamp or 0, url, blocks,
                                          0 if title == main_title else None))
        self.summaries(report)
        return name, built

    def template_name(self, title):
        """A template page's title as its uses name it: without the namespace, whatever the
        wiki's language calls it ("Bản mẫu:Tham khảo" is used as {{Tham khảo}})."""
        prefix, colon, rest = title.partition(":")
        if colon and self.info.namespaces.get(normal_key(prefix)) == TEMPLATE_NAMESPACE:
            title = rest
        return template_key(title)

    def exists(self, title):
        title = normal_title(title, self.info.first_letter)
        prefix, colon, rest = title.partition(":")
        if colon and self.info.namespaces.get(normal_key(prefix)) == TEMPLATE_NAMESPACE:
            return self.expander is not None and self.expander.defines(rest)
        return title in self.by_title or title in self.redirects

    def summaries(self, report):
        """One line for the links to pages outside the dump and one for the templates that
        nothing renders, each naming those used most, instead of a warning per use."""
        for counts, (use, joint, thing), done in (
                (self.missing, ("link", "to", "page"), "kept as text; the most linked"),
                (self.unknown, ("use", "of", "template"), "left out; the most used")):
            if counts:
                uses = sum(counts.values())
                report.warning(self.source, 0, "%d %s%s %s %d %s%s that the dump lacks, %s: %s"
                               % (uses, use, "" if uses == 1 else "s", joint, len(counts),
                                  thing, "" if len(counts) == 1 else "s", done,
                                  most_used(counts, 20)))
        if self.empty_notes:
            notes = sum(self.empty_notes.values())
            report.warning(self.source, 0, "%d note%s of %d page%s left without text (a "
                           "<ref> empty, named and never given, or made of templates that "
                           "the dump lacks), shown as \"(no text)\"; the pages with most: %s"
                           % (notes, "" if notes == 1 else "s", len(self.empty_notes),
                              "" if len(self.empty_notes) == 1 else "s",
                              most_used(self.empty_notes, 20)))

    def redirect_aliases(self):
        """A contents line for each redirect, so that the reader's search finds a page by its
        other names too ("ANOVA" for "Analysis of variance"); a name that only differs from
        its page's in letter case or accents would find nothing new."""
        found = []
        for title in sorted(self.redirects):
            target = title
            seen = set()
            while target in self.redirects and target not in seen and \
                    target not in self.by_title:
                seen.add(target)
                target = self.redirects[target]
            if target not in self.routes or search_fold(title) == search_fold(target):
                continue
            found.append(title)
        taken = set(self.routes.values())
        aliases = []
        for title, route in sorted(assign_routes(found, "_").items()):
            if route in taken:
                route = route.rstrip("/") + "~" + name_hash(title)
            if route in taken:
                continue
            taken.add(route)
            target = self.resolve(title)
            shown = "%s \u2192 %s" % (title, self.route_titles[target])
            aliases.append(Alias(cut_utf8(shown, fmt.MAX_TITLE_BYTES), route, target))
        return aliases

    def resolve(self, title):
        """The route of a main namespace title, following redirects; None when missing."""
        seen = set()
        while title in self.redirects and title not in seen and title not in self.by_title:
            seen.add(title)
            title = self.redirects[title]
        return self.routes.get(title)


def most_used(counts, many):
    ranked = sorted(counts.items(), key=lambda item: (-item[1], item[0]))
    shown = ", ".join("%s (%d)" % item for item in ranked[:many])
    return shown + (", ..." if len(ranked) > many else "")


# The redirect's magic word, in English and as the largest Wikipedias also spell it; a dump
# usually says it with a <redirect> of its own, but not every exporter writes one.
REDIRECT_WORDS = ("REDIRECT", "đổi", "WEITERLEITUNG", "REDIRECTION", "REDIRECCIÓN", "RINVIA",
                  "REDIRECIONAMENTO", "ПЕРЕНАПРАВЛЕНИЕ", "PATRZ", "PRZEKIERUJ",
                  "DOORVERWIJZING", "転送", "重定向")
_REDIRECT = re.compile(r"\s*#(?:%s)\s*:?\s*\[\[([^\]|]*)" % "|".join(REDIRECT_WORDS), re.I)


def redirect_target(text):
    match = _REDIRECT.match(text)
    return match.group(1) if match else ""


def site_prefix(base):
    """The address of the site's pages without the title: the base URL of the dump less
    its main page's name."""
    if not base:
        return ""
    cut = max(base.rfind("/"), base.rfind("="))
    if cut < base.find("//") + 2:
        return ""
    return base[:cut + 1]


