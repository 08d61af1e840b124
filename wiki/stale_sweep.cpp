#include "wiki/stale_sweep.h"

#include "base/error_text.h"
#include "store/cache_store.h"
#include "store/file_list.h"
#include "store/own_files.h"
#include "text/dos_names.h"
#include "text/text_tools.h"
#include "wiki/language_export.h"

StaleSweep::StaleSweep(CacheStore* cache, const LanguageExport* exportState, const char* newList,
                       ErrorText* error)
    : cacheStore(cache), languageExport(exportState), transfer(newList), errorText(error) {}

bool StaleSweep::isStale(const FileListEntry& entry, const FileList& other, const char*& hint,
                         bool sorted) {
    // Names that are no plain file names are skipped: the store would only
    // refuse them.  The program's own files are replaced by the refresh
    // itself, never swept: removing the index here would leave the
    // language unreadable until the refresh is done.
    if (!isPlainFileName(entry.name) || OwnFiles::holds(entry.name)) {
        return false;
    }
    FileListEntry listed;
    bool found = sorted ? other.findSorted(hint, entry.name, listed)
                        : other.findFrom(hint, entry.name, listed);
    bool same = found && listed.crc == entry.crc && listed.size == entry.size;
    return !same && cacheStore->isCached(languageExport->language(), entry.name);
}

bool StaleSweep::sweepPass(bool remove, bool sorted, StaleNotes* notes) {
    FileList oldList(languageExport->list());
    FileList newList(transfer);
    FileListEntry entry;
    // Each list is walked once; the search in the other one goes on from
    // where the last one ended.  Two sorted lists (the builder's) are
    // merged, one pass over each; lists in the same order cost about that
    // too, and a name missing from the other list costs one pass over it.
    for (int16_t side = 0; side < 2; ++side) {
        const FileList& walked = side == 0 ? oldList : newList;
        const FileList& other = side == 0 ? newList : oldList;
        const char* hint = other.start();
        const char* position = walked.start();
        while (walked.nextEntry(position, entry)) {
            if (!isStale(entry, other, hint, sorted)) {
                continue;
            }
            bool done = remove ? cacheStore->removeCached(languageExport->language(), entry.name)
                               : !cacheStore->isReadOnly(languageExport->language(), entry.name);
            if (!done) {
                errorText->set("Cannot delete the cached file %s\\%s", languageExport->language(),
                               entry.name);
                return false;
            }
            if (notes != nullptr) {
                if (notes->count < StaleNotes::capacity) {
                    copyBounded(notes->names[notes->count++], entry.name, FileListEntry::nameSize);
                } else {
                    notes->overflow = true;
                }
            }
        }
    }
    return true;
}

bool StaleSweep::staleWhenCached(const FileListEntry& entry) {
    // Names that are no plain file names are skipped: the store would only
    // refuse them.
    return isPlainFileName(entry.name) && !OwnFiles::holds(entry.name) &&
           cacheStore->isCached(languageExport->language(), entry.name);
}

bool StaleSweep::mergeStaleNotes(StaleNotes& notes) {
    // The current list's notes fill the table from the front, the new
    // one's from the back, so that each side keeps its own order.
    uint16_t newCount = 0;
    notes.count = 0;
    notes.overflow = false;
    FileList lists[2] = {FileList(languageExport->list()), FileList(transfer)};
    const char* positions[2] = {lists[0].start(), lists[1].start()};
    FileListEntry entries[2][2];
    uint16_t read[2] = {0, 0};
    bool have[2];
    for (uint16_t side = 0; side < 2; ++side) {
        have[side] = lists[side].nextEntry(positions[side], entries[side][0]);
    }
    while (have[0] || have[1]) {
        const FileListEntry& current = entries[0][read[0] % 2];
        const FileListEntry& fresh = entries[1][read[1] % 2];
        int16_t order = !have[0] ? 1 : !have[1] ? -1 : compareNoCase(current.name, fresh.name);
        // A name both lists hold with the same line is stale on neither
        // side; any other line is stale where the cache has its file.
        bool same = order == 0 && current.crc == fresh.crc && current.size == fresh.size;
        for (uint16_t side = 0; side < 2; ++side) {
            if (!((side == 0 && order <= 0) || (side == 1 && order >= 0))) {
                continue;
            }
            const FileListEntry& entry = side == 0 ? current : fresh;
            if (!same && staleWhenCached(entry)) {
                if (notes.count + newCount == StaleNotes::capacity) {
                    return false;
                }
                uint16_t at = side == 0 ? notes.count++
                                        : static_cast<uint16_t>(StaleNotes::capacity - ++newCount);
                copyBounded(notes.names[at], entry.name, FileListEntry::nameSize);
            }
            ++read[side];
            const FileListEntry& next = entries[side][read[side] % 2];
            have[side] = lists[side].nextEntry(positions[side], entries[side][read[side] % 2]);
            if (have[side] && compareNoCase(entry.name, next.name) >= 0) {
                return false;
            }
        }
    }
    // The new list's notes, back in its order, right after the others.
    for (uint16_t i = 0; i < newCount; ++i) {
        copyBounded(notes.names[notes.count + i], notes.names[StaleNotes::capacity - 1 - i],
                    FileListEntry::nameSize);
    }
    notes.count = static_cast<uint16_t>(notes.count + newCount);
    return true;
}

bool StaleSweep::run() {
    // A read-only page (a cache copied from a CD) is found before anything
    // is removed, so that the refresh it stops changes nothing.  The lists
    // the export builder writes are sorted and merged in one pass; other
    // lists, or more stale files than the notes hold, take a pass over
    // each list per side.
    StaleNotes notes;
    if (mergeStaleNotes(notes)) {
        for (uint16_t i = 0; i < notes.count; ++i) {
            if (cacheStore->isReadOnly(languageExport->language(), notes.names[i])) {
                errorText->set("Cannot delete the cached file %s\\%s", languageExport->language(),
                               notes.names[i]);
                return false;
            }
        }
    } else {
        bool sorted = FileList(languageExport->list()).isSorted() && FileList(transfer).isSorted();
        notes.count = 0;
        notes.overflow = false;
        if (!sweepPass(false, sorted, &notes)) {
            return false;
        }
        if (notes.overflow) {
            return sweepPass(true, sorted, nullptr);
        }
    }
    // The files the first pass found are the ones a second would remove,
    // in its order: the lists are the same, and removing one file makes
    // no other stale.  Only a name both lists hold (changed) comes twice,
    // and the second time it is gone already.
    for (uint16_t i = 0; i < notes.count; ++i) {
        if (!cacheStore->isCached(languageExport->language(), notes.names[i])) {
            continue;
        }
        if (!cacheStore->removeCached(languageExport->language(), notes.names[i])) {
            errorText->set("Cannot delete the cached file %s\\%s", languageExport->language(),
                           notes.names[i]);
            return false;
        }
    }
    return true;
}
