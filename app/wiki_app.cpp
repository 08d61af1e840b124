/*
 * Wires the program's components to the platform services, the work buffers and each other, with
 * one errorText shared by the sources, store, document and core.
 */
#include "app/wiki_app.h"

#include "base/status_relay.h"

namespace {

// The other three blocks bypass the core: indexText goes to the page index, lineStarts and
// linkLines to the page document.
WikiBuffers coreBuffers(const WorkBuffers& buffers) {
    WikiBuffers group;
    group.fileList = buffers.fileList;
    group.transfer = buffers.transfer;
    group.exportText = buffers.exportText;
    return group;
}

}  // namespace

// The core starts on remoteSource; loadSettings switches it to folderSource or httpSource when
// SOURCE is set.
WikiApp::WikiApp(const Platform& platform, const WorkBuffers& buffers, StatusRelay* relay)
    : errorText(),
      settings(),
      pageIndex(buffers.indexText),
      remoteSource(platform.net, platform.clock, &settings, relay, &errorText),
      folderSource(platform.files, platform.clock, &settings, relay, &errorText),
      httpSource(platform.net, platform.clock, &settings, relay, &errorText),
      cacheStore(platform.files, &errorText),
      pageDocument(platform.files, &cacheStore, &errorText, buffers.lineStarts, buffers.linkLines,
                   WorkBuffers::pageLineCapacity),
      wikiCore(&remoteSource, &cacheStore, &pageIndex, coreBuffers(buffers), &settings, relay,
               &errorText) {}
