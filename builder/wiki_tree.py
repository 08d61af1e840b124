"""The routes of every language of a wiki and the tree they form, with the pages each
language folder lists."""

import difflib


DEFAULT_ORDER = 100


class Wiki:
    """All routes of all languages, the tree they form, and their numbers."""

    def __init__(self, config, pages, report, aliases=None):
        self.config = config
        self.report = report
        # Other names of pages, per language: contents lines that open the page they name.
        self.aliases = {code: [alias for alias in (aliases or {}).get(code, [])]
                        for code in config.languages}
        self.by_language = {}      # code -> {route: page}
        self.routes = {}           # route -> first page that has it
        self.parent = {}
        self.order = {}
        for code in config.languages:
            own = {}
            for page in pages[code]:
                if page.route in own:
                    report.error(page.display, page.line("route"), "route %s is also the route "
                                 "of %s" % (page.route, own[page.route].display))
                    continue
                own[page.route] = page
                self.routes.setdefault(page.route, page)
            self.by_language[code] = own
        self._settle("parent", self._parent_value, self.parent)
        self._settle("order", lambda page: int(page.value("order")), self.order)
        for route in self.routes:
            if route not in self.parent:
                self.parent[route] = self._default_parent(route)
        self._check_cycles()
        self.children = {}
        for route in sorted(self.routes):
            self.children.setdefault(self.parent[route], []).append(route)
        for siblings in self.children.values():
            siblings.sort(key=lambda route: (self.order.get(route, DEFAULT_ORDER),
                                             self.routes[route].sort_key, route))
        self.listings = {code: self._listing(code) for code in config.languages}

    def _parent_value(self, page):
        value = page.value("parent")
        return None if value in ("", "none") else value

    def _settle(self, key, convert, into):
        """A route's place in the tree is one for all languages: they must agree."""
        first = {}
        for code in self.config.languages:
            for route, page in self.by_language[code].items():
                if page.value(key) is None:
                    continue
                value = convert(page)
                if route in first and first[route][0] != value:
                    other = first[route][1]
                    self.report.error(page.display, page.line(key), "%s: %s differs from %s: %s "
                                      "in %s" % (key, page.value(key), key, other.value(key),
                                                 other.display))
                    continue
                first.setdefault(route, (value, page))
                into[route] = value
        if key == "parent":
            for route, (value, page) in first.items():
                if value is not None and value not in self.routes:
                    self.report.error(page.display, page.line("parent"), "parent: %s is no page "
                                      "of the wiki%s" % (value, self.suggest(value)))
                    into[route] = None

    def _default_parent(self, route):
        # /dos/zorda/manual sits under /dos/zorda, or /dos, whichever exists;
        # the home page / is nobody's parent unless a page asks for it.
        parts = route.strip("/").split("/")
        while len(parts) > 1:
            parts.pop()
            candidate = "/" + "/".join(parts)
            if candidate in self.routes:
                return candidate
        return None

    def _check_cycles(self):
        for route in sorted(self.routes):
            seen = [route]
            node = self.parent[route]
            while node is not None:
                if node == route:
                    page = self.routes[route]
                    self.report.error(page.display, page.line("parent"), "parent: the pages %s "
                                      "are each other's parents" % " -> ".join(seen + [route]))
                    self.parent[route] = None
                    break
                if node in seen:
                    break
                seen.append(node)
                node = self.parent.get(node)

    def suggest(self, route, among=None):
        close = difflib.get_close_matches(route, sorted(among if among is not None
                                                        else self.routes), 1)
        return " (did you mean %s?)" % close[0] if close else ""

    def _listing(self, code):
        """The pages of one language folder: its own, and those lent by other languages."""
        listed = dict(self.by_language[code])
        lent = {}
        for other in self.config.languages:
            if other == code:
                continue
            for route, page in self.by_language[other].items():
                if code not in page.also:
                    continue
                if route in self.by_language[code]:
                    self.report.warning(page.display, page.line("also"), "also: %s, but %s has "
                                        "its own page %s: that one is listed"
                                        % (code, code, self.by_language[code][route].display))
                elif route in lent:
                    self.report.error(page.display, page.line("also"), "also: %s, but %s lends "
                                      "%s to %s already" % (code, lent[route].display, route,
                                                            code))
                else:
                    lent[route] = page
        listed.update(lent)
        return listed

    def preorder(self, code=None):
        """(route, level, parent route) in contents order, for one language or for all routes."""
        listed = self.listings[code] if code else self.routes
        result = []

        def visit(route, level, listed_parent):
            if route in listed:
                result.append((route, level, listed_parent))
                level, listed_parent = level + 1, route
            for child in self.children.get(route, []):
                visit(child, level, listed_parent)

        tops = self.children.get(None, [])
        aliases = {alias.route: alias for alias in self.aliases[code]
                   if alias.route not in self.routes} if code else {}
        if aliases:
            def key(route):
                if route in aliases:
                    return (DEFAULT_ORDER, aliases[route].sort_key, route)
                return (self.order.get(route, DEFAULT_ORDER), self.routes[route].sort_key, route)
            tops = sorted(tops + [route for route in aliases if route not in self.routes],
                          key=key)
        for top in tops:
            if top in aliases:
                result.append((top, 0, None))
            else:
                visit(top, 0, None)
        return result
