/*
 * The cached files of the open language are checked against its list in two passes. run first sees
 * that the list itself agrees with the rest of the export, refreshing it if not. compareFiles then
 * sets a bit for a line whose cached file differs, and fetchDamaged walks the list again to
 * download the marked ones. Both passes count lines from the start of the list, skipped ones
 * included, which is what ties a bit to its entry.
 */
#include "wiki/cache_check.h"

#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/outcome.h"
#include "net/export_source.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "text/text_tools.h"
#include "wiki/command_session.h"
#include "wiki/core_parts.h"
#include "wiki/export_refresh.h"
#include "wiki/line_bits.h"
#include "wiki/listed_download.h"

CacheCheck::CacheCheck(const CoreParts& parts, ExportRefresh* exportRefresh)
    : languageExport(parts.languageExport),
      session(parts.session),
      listedDownload(parts.listedDownload),
      cacheStore(parts.cacheStore),
      status(parts.status),
      errorText(parts.errorText),
      refresh(exportRefresh) {
    memset(damagedLines, 0, sizeof damagedLines);
}

// left goes on counting when the names are full: six files left give a left of 6 and four names.
void CacheCheck::noteLeft(CheckReport& report, const char* name) {
    if (report.left < static_cast<int16_t>(CheckReport::namesKept)) {
        copyBounded(report.leftNames[report.left], name, sizeof report.leftNames[0]);
    }
    ++report.left;
}

CheckReport CacheCheck::run() {
    CheckReport report;
    // done starts out false, so an early return reports an unfinished check unless it sets done
    // first.
    memset(&report, 0, sizeof report);
    memset(damagedLines, 0, sizeof damagedLines);
    const char* lang = languageExport->language();
    // Read under the lock: another program's refresh half done would pass
    // for damage.
    if (!cacheStore->lockCache()) {
        return report;
    }
    languageExport->openCached();
    if (languageExport->list()[0] == '\0') {
        errorText->set("The cache holds no %s export: SYNC %s fetches it", lang, lang);
        return report;
    }
    // WIKI.INI, FILES.LST and the index that disagree are fetched again by
    // a refresh, which no longer trusts them; the pages are then compared
    // with the list it brought.
    if (!languageExport->cachedExportSound()) {
        ++report.damaged;
        if (refresh->openLanguage() != Outcome::failed && languageExport->cachedExportSound()) {
            ++report.fetched;
        } else {
            // Without a sound list there is nothing to compare the pages with, so the check ends
            // here as done, with one damaged and one left.
            noteLeft(report, OwnFiles::listFile);
            report.done = true;
            return report;
        }
    }
    if (!compareFiles(report)) {
        return report;
    }
    // What cannot be fetched is named; the error says why.
    if (report.damaged > report.fetched) {
        // After a refresh that worked, damaged and fetched are both 1: with no bad file 1 > 1 is
        // false and no further session is opened, with two it is 3 > 1.
        fetchDamaged(report);
    }
    report.done = true;
    return report;
}

bool CacheCheck::compareFiles(CheckReport& report) {
    const char* lang = languageExport->language();
    FileList list(languageExport->list());
    FileListEntry entry;
    const char* position = list.start();
    for (uint16_t line = 0; list.nextEntry(position, entry); ++line) {
        FileEntry found;
        // A listed file that is not in the cache is no damage. The order matters: found is looked
        // at only once cachedEntry has succeeded.
        if (!OwnFiles::listable(entry.name) || !cacheStore->cachedEntry(lang, entry.name, found) ||
            (found.attributes & attrFolder) != 0) {
            continue;
        }
        if (session->breakPressed()) {
            errorText->set("Interrupted");
            return false;
        }
        notify(*status, "Checking %s %s", lang, entry.name);
        uint32_t size = 0;
        uint32_t crc = 0;
        const bool read = cacheStore->measureCached(lang, entry.name, size, crc);
        if (compareNoCase(entry.name, OwnFiles::indexFile) != 0) {
            ++report.checked;
        }
        // A failed read has to count as damage by itself: size and crc start at 0, which would
        // match the line of an empty file.
        if (read && size == entry.size && crc == entry.crc) {
            continue;
        }
        ++report.damaged;
        if (line < LanguageExport::listLines) {
            setBit(damagedLines, line);
        }
    }
    return true;
}

void CacheCheck::fetchDamaged(CheckReport& report) {
    const char* lang = languageExport->language();
    bool reached = session->open();
    // When no session opens, the loop still runs, to name the marked files as left.
    bool failed = !reached;
    FileList list(languageExport->list());
    FileListEntry entry;
    const char* position = list.start();
    for (uint16_t line = 0; line < LanguageExport::listLines && list.nextEntry(position, entry);
         ++line) {
        if (!bitSet(damagedLines, line)) {
            continue;
        }
        // After the first failure the rest is only named: the session is
        // gone, and the reason of that failure is the one that stays.
        if (!failed) {
            notify(*status, "%s %s %s", session->source().transferWord(), lang, entry.name);
            if (listedDownload->fetchEntry(entry.name, entry, entry.name)) {
                ++report.fetched;
                continue;
            }
            failed = true;
        }
        noteLeft(report, entry.name);
    }
    // A failed open has already dealt with the lock, so close is called only for a session that
    // opened; passing failed ends even a kept one.
    if (reached) {
        session->close(failed);
    }
}
