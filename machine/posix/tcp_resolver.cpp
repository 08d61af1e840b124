// The stack's name resolver over the host's own (getaddrinfo, IPv4).
//
// On DOS a query is a packet to the name server, answered some time later
// while the program drives the stack; the program can stop waiting at any
// moment (Ctrl-Break) and go on.  The host's lookup blocks, so it runs as
// an asynchronous request (getaddrinfo_a): tcpResolve sends it, the stack
// looks at it when driven, and a query that is given up stays with the host
// until the host lets go of it, in a slot of its own, so that a new query
// never has to wait for an old one.
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

#include "machine/posix/tcp_internal.h"

namespace {

// How long an unanswered query is waited for.
const uint64_t resolverGiveUpMilliseconds = 15000;

const size_t nameSize = 256;

struct Query {
    bool busy;       // the request is with the host
    bool wanted;     // the stack reports on it (not given up)
    bool succeeded;  // finished with an IPv4 address
    uint8_t address[4];
    uint64_t sentAt;
    char name[nameSize];
    struct addrinfo hints;
    struct gaicb request;
};

const int querySlots = 2;
Query queries[querySlots];

struct KnownName {
    bool used;
    char name[nameSize];
    uint8_t address[4];
};

const int knownNameCount = 4;
KnownName knownNames[knownNameCount];
int nextKnownName = 0;

void remember(const char* name, const uint8_t address[4]) {
    for (int i = 0; i < knownNameCount; ++i) {
        if (knownNames[i].used && strcasecmp(knownNames[i].name, name) == 0) {
            std::memcpy(knownNames[i].address, address, 4);
            return;
        }
    }
    KnownName& entry = knownNames[nextKnownName];
    nextKnownName = (nextKnownName + 1) % knownNameCount;
    size_t length = std::strlen(name);
    if (length >= nameSize) {
        return;
    }
    entry.used = true;
    std::memcpy(entry.name, name, length + 1);
    std::memcpy(entry.address, address, 4);
}

bool recall(const char* name, uint8_t address[4]) {
    for (int i = 0; i < knownNameCount; ++i) {
        if (knownNames[i].used && strcasecmp(knownNames[i].name, name) == 0) {
            std::memcpy(address, knownNames[i].address, 4);
            return true;
        }
    }
    return false;
}

// Takes the answer of a finished request; false while it is still running.
bool collect(Query& query) {
    if (!query.busy) {
        return true;
    }
    int status = gai_error(&query.request);
    if (status == EAI_INPROGRESS) {
        return false;
    }
    query.busy = false;
    query.succeeded = false;
    if (status == 0) {
        for (struct addrinfo* entry = query.request.ar_result; entry != nullptr;
             entry = entry->ai_next) {
            if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
                const struct sockaddr_in* inet =
                    reinterpret_cast<const struct sockaddr_in*>(entry->ai_addr);
                std::memcpy(query.address, &inet->sin_addr.s_addr, 4);
                query.succeeded = true;
                break;
            }
        }
    }
    if (query.request.ar_result != nullptr) {
        freeaddrinfo(query.request.ar_result);
        query.request.ar_result = nullptr;
    }
    if (query.wanted && query.succeeded) {
        remember(query.name, query.address);
    }
    return true;
}

// Stops reporting on a query; the host keeps its request until it is done.
void giveUp(Query& query) {
    query.wanted = false;
    query.succeeded = false;
    if (!query.busy) {
        return;
    }
    int status = gai_cancel(&query.request);
    if (status == EAI_CANCELED) {
        query.busy = false;
    } else {
        collect(query);
    }
}

Query* wantedQuery() {
    for (int i = 0; i < querySlots; ++i) {
        if (queries[i].wanted) {
            return &queries[i];
        }
    }
    return nullptr;
}

Query* freeSlot() {
    for (int i = 0; i < querySlots; ++i) {
        if (!queries[i].wanted) {
            collect(queries[i]);
            if (!queries[i].busy) {
                return &queries[i];
            }
        }
    }
    return nullptr;
}

bool sendQuery(const char* name) {
    size_t length = std::strlen(name);
    if (length == 0 || length >= nameSize) {
        return false;
    }
    Query* query = freeSlot();
    if (query == nullptr) {
        return false;
    }
    std::memcpy(query->name, name, length + 1);
    std::memset(&query->hints, 0, sizeof query->hints);
    query->hints.ai_family = AF_INET;
    query->hints.ai_socktype = SOCK_STREAM;
    std::memset(&query->request, 0, sizeof query->request);
    query->request.ar_name = query->name;
    query->request.ar_request = &query->hints;
    struct gaicb* list[1] = {&query->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        return false;
    }
    query->busy = true;
    query->wanted = true;
    query->succeeded = false;
    query->sentAt = tcpHostMilliseconds();
    return true;
}

}  // namespace

TcpResolveResult tcpResolve(const char* name, uint8_t address[4], bool send) {
    if (!tcpHost.started || name == nullptr) {
        return tcpResolveFailed;
    }
    struct in_addr literal;
    if (inet_pton(AF_INET, name, &literal) == 1) {
        std::memcpy(address, &literal.s_addr, 4);
        return tcpResolved;
    }
    if (recall(name, address)) {
        return tcpResolved;
    }
    Query* query = wantedQuery();
    if (query != nullptr && strcasecmp(query->name, name) == 0) {
        if (!collect(*query)) {
            return tcpResolvePending;
        }
        if (query->succeeded) {
            std::memcpy(address, query->address, 4);
            return tcpResolved;
        }
        // A negative answer: asked again with sending, the name gets a
        // fresh query.
        query->wanted = false;
        query = nullptr;
    }
    if (!send) {
        return tcpResolveFailed;
    }
    if (query != nullptr) {
        giveUp(*query);
    }
    return sendQuery(name) ? tcpResolvePending : tcpResolveFailed;
}

bool tcpQueryOutstanding() {
    Query* query = wantedQuery();
    if (query == nullptr) {
        return false;
    }
    return !collect(*query);
}

void tcpDriveResolver() {
    for (int i = 0; i < querySlots; ++i) {
        if (!queries[i].wanted) {
            collect(queries[i]);
        }
    }
    Query* query = wantedQuery();
    if (query == nullptr || collect(*query)) {
        return;
    }
    if (tcpHostMilliseconds() - query->sentAt > resolverGiveUpMilliseconds) {
        giveUp(*query);
    }
}

void tcpResolverReset() {
    Query* query = wantedQuery();
    if (query != nullptr) {
        giveUp(*query);
    }
    for (int i = 0; i < knownNameCount; ++i) {
        knownNames[i].used = false;
    }
}
