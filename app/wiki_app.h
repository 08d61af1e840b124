// The application object: owns every component as a direct member, built
// in this order, each with pointers to the services and components it uses.
#ifndef QUARVEL_APP_WIKI_APP_H
#define QUARVEL_APP_WIKI_APP_H

#include "app/work_buffers.h"
#include "base/error_text.h"
#include "base/portability.h"
#include "net/folder_source.h"
#include "net/http_source.h"
#include "net/remote_source.h"
#include "platform/services.h"
#include "settings/settings.h"
#include "store/cache_store.h"
#include "store/page_document.h"
#include "store/page_index.h"
#include "wiki/wiki_core.h"

class StatusRelay;

struct WikiApp {
    ErrorText errorText;
    Settings settings;
    PageIndex pageIndex;
    RemoteSource remoteSource;
    // Read instead of the server when the settings name a SOURCE folder.
    FolderSource folderSource;
    // Read instead of the FTP server when SOURCE is a web address.
    HttpSource httpSource;
    CacheStore cacheStore;
    PageDocument pageDocument;
    WikiCore wikiCore;

    WikiApp(const Platform& platform, const WorkBuffers& buffers, StatusRelay* relay);
};

// A 16-bit program cannot hold an object larger than one segment.
QUARVEL_FITS_SEGMENT(WikiApp, "WikiApp must stay below 64 KB");

#endif
