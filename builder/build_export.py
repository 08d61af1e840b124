#!/usr/bin/python3
"""Build a QUARVEL wiki export from a folder of wiki source pages.

    build_export.py SOURCE OUTPUT [--generation N]
    build_export.py SOURCE --check
    build_export.py --mediawiki DUMP OUTPUT [--language CODE]
    build_export.py --markdown FOLDER OUTPUT [--language CODE]

SOURCE holds wiki.conf, one folder of pages per language (EN/, HU/, ...),
and the two files the builder keeps there: NUMBERS.TXT (the page number of
every route ever built) and GENERATION.TXT (the generation of the last
export and a digest of its files).  OUTPUT receives WIKI.INI and one folder
per language with INDEX.TXT, FILES.LST and the page files, ready to be
copied to the FTP server.  The README in this folder describes the markup.
A MediaWiki dump or a Markdown wiki folder gives one language of an export
(import_mediawiki.py, import_markdown.py), and a Markdown tree one more for each
folder of translations; the output keeps the others.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))

import export_format as fmt  # noqa: E402
from export_writer import check_output, write_atomic, write_export  # noqa: E402
from generation_record import (digest_of, generation_text, output_generation,  # noqa: E402
                               read_generation)
from page_builder import build_language  # noqa: E402
from page_model import language_code  # noqa: E402
from page_numbers import assign_numbers, numbers_text, read_numbers  # noqa: E402
from source_files import GENERATION_NAME, NUMBERS_NAME  # noqa: E402
from source_folder import read_config, read_pages  # noqa: E402
from wiki_tree import Wiki  # noqa: E402


# ---------------------------------------------------------------- main

def build(source, output, forced_generation=None, check_only=False, record=True,
          out=sys.stdout, err=sys.stderr, importer=None, line_end="\n", name=None):
    # An importer (MediaWiki dump, Markdown folder) gives one language's pages and keeps
    # the others already in the output; the output then holds the numbers and generation.
    report = fmt.Report(err) if importer is None else importer.report(err)
    if importer is None:
        config = read_config(source, report)
        if config is None or report.errors:
            return finish(report, err)
        pages = read_pages(source, config, report)
        if name:
            config.name = config.site_name = name
    else:
        config, pages = importer.load(output, report)
        if config is None or report.errors:
            return finish(report, err)
    record_folder = source if importer is None else output
    wiki = Wiki(config, pages, report, importer.aliases if importer is not None else None)
    known = read_numbers(record_folder, report) if record_folder else {}
    if importer is not None:
        known = importer.recover_numbers(known)
    numbers, fresh = assign_numbers(known, [route for route, _, _ in wiki.preorder()], report)
    if report.errors:
        return finish(report, err)
    kept = importer.kept if importer is not None else {}
    exports = [kept[code] if code in kept
               else build_language(code, wiki, numbers, config, report, line_end)
               for code in config.languages]
    previous, previous_digest = (read_generation(record_folder, report) if record_folder
                                 else (0, ""))
    if output is not None and not check_output(source, output, config, report):
        return finish(report, err)
    if report.errors:
        return finish(report, err)
    digest = digest_of(config.languages, exports, config.site_name)
    published = output_generation(output)
    if forced_generation is not None:
        generation = forced_generation
        state = "as asked"
    elif previous and digest == previous_digest and published in (0, previous):
        generation = previous
        state = "unchanged"
    else:
        # Count on from the export in the output as well: with a lost
        # GENERATION.TXT, or after a build that recorded nothing, the output
        # may hold a later generation than the record, and readers' caches
        # hold it too: a number must never come back.
        generation = max(previous, published) + 1
        state = "new"
        if generation > fmt.MAX_UNSIGNED_32:
            report.error(GENERATION_NAME, 0, "the generation cannot grow past %d: start again "
                         "with --generation 1" % fmt.MAX_UNSIGNED_32)
            return finish(report, err)
    summary = ", ".join("%s %d pages" % (export.code, export.page_count) for export in exports)
    if check_only:
        out.write("%s: the source is fine (%s); the export would be #%d (%s)\n"
                  % (source, summary, generation, state))
        return finish(report, err)
    try:
        numbers_path = os.path.join(record_folder or "", NUMBERS_NAME)
        record_numbers = record and (fresh or not os.path.exists(numbers_path))
        # An imported export keeps its numbers beside itself: written once it exists.
        if record_numbers and importer is None:
            write_atomic(os.path.join(source, NUMBERS_NAME), numbers_text(numbers).encode("utf-8"))
        write_export(output, config, exports, generation, report)
        if record_numbers and importer is not None:
            write_atomic(numbers_path, numbers_text(numbers).encode("utf-8"))
        if record and (generation, digest) != (previous, previous_digest):
            write_atomic(os.path.join(record_folder, GENERATION_NAME),
                         generation_text(generation, digest).encode("ascii"))
    except OSError as problem:
        report.error(problem.filename or output, 0, "cannot write: %s" % problem.strerror)
        return finish(report, err)
    if fresh:
        out.write("%s: %d new routes numbered %d to %d%s\n" % (
            NUMBERS_NAME, len(fresh), numbers[fresh[0]], numbers[fresh[-1]],
            "" if record else " (not recorded)"))
    out.write("%s: export #%d (%s) in %s: %s\n" % (config.name, generation, state, output,
                                                   summary))
    return finish(report, err)


def finish(report, err):
    if report.errors:
        err.write("%d error%s, %d warning%s: nothing was written\n" % (
            report.errors, "" if report.errors == 1 else "s",
            report.warnings, "" if report.warnings == 1 else "s"))
        return 1
    if report.warnings:
        err.write("%d warning%s\n" % (report.warnings, "" if report.warnings == 1 else "s"))
    return 0


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="build_export.py",
        description="Build a QUARVEL wiki export from a folder of wiki source pages, a "
        "MediaWiki dump or a Markdown wiki.")
    parser.add_argument("source", nargs="?", help="the wiki source folder (wiki.conf, EN/, HU/, "
                        "...); with --mediawiki or --markdown, the export folder")
    parser.add_argument("output", nargs="?", help="the export folder to write (created if "
                        "missing; an older export in it is brought up to date)")
    parser.add_argument("--generation", type=int, metavar="N",
                        help="give the export generation N instead of counting on")
    parser.add_argument("--check", action="store_true",
                        help="check the source and report, write nothing")
    parser.add_argument("--no-record", action="store_true",
                        help="leave NUMBERS.TXT and GENERATION.TXT in the source as they are "
                        "(for builds from a copy that must not change, such as tests)")
    other = parser.add_argument_group("other wikis, one language per run")
    other.add_argument("--mediawiki", metavar="DUMP", help="read the main namespace of a "
                       "MediaWiki XML dump (plain, .bz2, .gz or .xz)")
    other.add_argument("--markdown", metavar="FOLDER", help="read the .md pages of a Markdown "
                       "wiki folder (a GitHub or Gollum wiki clone, ...)")
    other.add_argument("--language", metavar="CODE", help="the language of those pages "
                       "(default EN); the export keeps its other languages")
    other.add_argument("--web", metavar="ADDRESS", help="the web address of a page, with "
                       "{route} for its name as the site's addresses have it (and {lang})")
    parser.add_argument("--name", metavar="NAME", help="the wiki's name, which the readers "
                        "show in their title bar (a MediaWiki dump gives its own)")
    parser.add_argument("--crlf", action="store_true",
                        help="end the lines of INDEX.TXT and FILES.LST with CR LF, as a DOS "
                        "editor writes them (the reader takes either)")
    args = parser.parse_args(argv)
    if args.generation is not None and not 1 <= args.generation <= fmt.MAX_UNSIGNED_32:
        parser.error("--generation takes 1 to %d" % fmt.MAX_UNSIGNED_32)
    if args.mediawiki is not None or args.markdown is not None:
        return import_main(parser, args)
    if args.language is not None or args.web is not None:
        parser.error("--language and --web go with --mediawiki or --markdown")
    if args.source is None:
        parser.error("give the source folder")
    if args.output is None and not args.check:
        parser.error("give an output folder, or --check")
    if not os.path.isdir(args.source):
        parser.error("%s is not a folder" % args.source)
    return build(args.source, None if args.check else args.output, args.generation, args.check,
                 record=not args.no_record, line_end="\r\n" if args.crlf else "\n",
                 name=args.name)


def import_main(parser, args):
    if args.mediawiki is not None and args.markdown is not None:
        parser.error("give --mediawiki or --markdown, not both")
    if args.output is not None:
        parser.error("give one export folder after the %s" % (
            "dump" if args.mediawiki is not None else "Markdown folder"))
    if args.source is None and not args.check:
        parser.error("give the export folder, or --check")
    if args.language is not None and language_code(args.language) is None:
        parser.error("--language takes a language code of 1 to %d letters" %
                     fmt.MAX_LANGUAGE_CODE)
    if args.web is not None and "{route}" not in args.web:
        parser.error("--web needs {route} (and may use {lang})")
    if args.mediawiki is not None:
        import import_mediawiki
        if not os.path.isfile(args.mediawiki):
            parser.error("%s is not a file" % args.mediawiki)
        importer = import_mediawiki.MediaWikiImporter(args.mediawiki, args.language, args.web,
                                                      args.name)
        source = args.mediawiki
    else:
        import import_markdown
        if not os.path.isdir(args.markdown):
            parser.error("%s is not a folder" % args.markdown)
        importer = import_markdown.MarkdownImporter(args.markdown, args.language, args.web,
                                                    args.name)
        source = args.markdown
    return build(source, args.source, args.generation, args.check, record=not args.no_record,
                 importer=importer)


if __name__ == "__main__":
    sys.exit(main())
