#include "wiki/wiki_core.h"

#include "base/portability.h"

QUARVEL_FITS_SEGMENT(WikiCore, "the wiki core must stay below 64 KB");

const uint16_t WikiCore::listLines;
const uint16_t WikiCore::longestListLine;
const uint16_t WikiCore::listSize;
const uint16_t WikiCore::exportTextSize;
const uint16_t WikiCore::remotePathSize;

// The parts are made in the order they are declared, and each is given
// only parts made before it.
WikiCore::WikiCore(ExportSource* remote, CacheStore* cache, PageIndex* index,
                   const WikiBuffers& buffers, const Settings* runSettings, StatusSink* statusSink,
                   ErrorText* error)
    : session(remote, cache),
      languageExport(cache, index, buffers.fileList, buffers.exportText, runSettings, error),
      download(cache, &languageExport, &session, error),
      numbers(),
      parts{&languageExport, &session, &download, &numbers, cache, statusSink, error},
      refresh(parts, buffers.transfer),
      pages(parts, &refresh),
      check(parts, &refresh) {}
