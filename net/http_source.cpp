#include "net/http_source.h"

#include <stdio.h>
#include <string.h>

#include "base/error_text.h"
#include "base/notify.h"
#include "base/portability.h"
#include "settings/settings.h"
#include "text/base64.h"
#include "text/crc32.h"
#include "text/data_sink.h"
#include "text/memory_sink.h"
#include "text/path.h"
#include "text/text_tools.h"

QUARVEL_FITS_SEGMENT(HttpSource, "an HttpSource must fit a 64 KB segment");

const uint16_t HttpSource::maxRedirects;
const uint16_t HttpSource::tokenSize;
const uint16_t HttpSource::targetSize;

namespace {

const uint16_t statusNotFound = 404;
const uint16_t statusGone = 410;

bool isRedirect(uint16_t code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

uint32_t addressKey(const HttpAddress& address) {
    Crc32 crc;
    crc.reset();
    char host[HttpAddress::hostSize];
    copyBounded(host, address.host, sizeof host);
    upcase(host);
    crc.update(host, static_cast<uint32_t>(strlen(host)));
    crc.update(&address.port, sizeof address.port);
    crc.update(address.path, static_cast<uint32_t>(strlen(address.path)));
    return crc.value();
}

}  // namespace

HttpSource::HttpSource(NetService* network, ClockService* clock, Settings* settingsRecord,
                       StatusSink* statusSink, ErrorText* errorText)
    : net(*network),
      settings(*settingsRecord),
      status(*statusSink),
      error(*errorText),
      http(*network, *clock, *errorText),
      viaProxy(false),
      proxyPort(0),
      networkStarted(false),
      connected(false),
      peerPort(0),
      withLogin(false) {
    proxyHost[0] = '\0';
    otherHost[0] = '\0';
    peerHost[0] = '\0';
    token[0] = '\0';
    reason[0] = '\0';
    target[0] = '\0';
    baseHost[0] = '\0';
    memset(firstAddress, 0, sizeof firstAddress);
    memset(otherAddress, 0, sizeof otherAddress);
}

bool HttpSource::isWebAddress(const char* source) {
    const char* p = skipBlanks(source);
    return startsNoCase(p, "http://") || startsNoCase(p, "https://");
}

bool HttpSource::configure() {
    // A refused setting is shown, but never a login written into it.
    char shown[sizeof settings.source];
    copyBounded(shown, settings.source, sizeof shown);
    if (blotLogin(shown)) {
        error.set("SOURCE holds a login: put it in USER and PASSWORD");
        return false;
    }
    AddressParse parsed = parseHttpAddress(settings.source, base);
    if (parsed != AddressParse::valid || strchr(base.path, '?') != nullptr) {
        error.set(parsed == AddressParse::tooLong ? "SOURCE is too long"
                                                  : "SOURCE: not a web address: %s",
                  shown);
        return false;
    }
    // The folder without its last slash: names are joined to it with one.
    size_t length = strlen(base.path);
    while (length > 1 && base.path[length - 1] == '/') {
        base.path[--length] = '\0';
    }
    base.hostField(baseHost, sizeof baseHost);
    viaProxy = settings.proxy[0] != '\0';
    if (viaProxy) {
        // host:port, perhaps written as an address.
        char proxyText[sizeof settings.proxy + 8];
        const char* text = settings.proxy;
        if (!isWebAddress(text)) {
            snprintf(proxyText, sizeof proxyText, "http://%s", text);
            text = proxyText;
        }
        HttpAddress proxy;
        const char* colon = strrchr(settings.proxy, ':');
        if (parseHttpAddress(text, proxy) != AddressParse::valid || proxy.secure ||
            colon == nullptr || colon[1] < '0' || colon[1] > '9' || strcmp(proxy.path, "/") != 0) {
            char proxyShown[sizeof settings.proxy];
            copyBounded(proxyShown, settings.proxy, sizeof proxyShown);
            blotLogin(proxyShown);
            error.set("PROXY must be host:port: %s", proxyShown);
            return false;
        }
        copyBounded(proxyHost, proxy.host, sizeof proxyHost);
        proxyPort = proxy.port;
    } else if (base.secure) {
        error.set("SOURCE is https: set PROXY to a proxy that speaks TLS for the PC");
        return false;
    }
    withLogin = settings.loginGiven;
    token[0] = '\0';
    if (withLogin) {
        char login[sizeof settings.user + sizeof settings.password];
        snprintf(login, sizeof login, "%s:%s", settings.user, settings.password);
        encodeBase64(login, static_cast<uint16_t>(strlen(login)), token, sizeof token);
        memset(login, 0, sizeof login);
    }
    http.hide(settings.password, token);
    return true;
}

bool HttpSource::resolveHost(const char* host, uint8_t address[4]) {
    // A redirect chose the name: it may hold the password.
    char shown[HttpAddress::hostSize];
    http.showSafely(host, shown, sizeof shown);
    notify(status, "Resolving %s", shown);
    if (net.resolve(host, address)) {
        return true;
    }
    if (net.interrupted()) {
        error.set("Interrupted");
    } else {
        error.set("Cannot resolve %s", shown);
    }
    return false;
}

bool HttpSource::startNetwork() {
    if (networkStarted) {
        return true;
    }
    if (!stackStarted(net.start(), error)) {
        return false;
    }
    networkStarted = true;
    if (!resolveHost(viaProxy ? proxyHost : base.host, firstAddress)) {
        shutdown();
        return false;
    }
    return true;
}

bool HttpSource::reach(const HttpAddress& address) {
    const char* host = viaProxy ? proxyHost : address.host;
    uint16_t port = viaProxy ? proxyPort : address.port;
    bool samePeer = port == peerPort && compareNoCase(host, peerHost) == 0;
    if (samePeer && http.isOpen()) {
        return true;
    }
    const uint8_t* peer = firstAddress;
    if (!viaProxy && compareNoCase(host, base.host) != 0) {
        // A redirect to another host: resolved once, however many files
        // lead there.
        if (compareNoCase(host, otherHost) != 0) {
            otherHost[0] = '\0';
            if (!resolveHost(host, otherAddress)) {
                return false;
            }
            copyBounded(otherHost, host, sizeof otherHost);
        }
        peer = otherAddress;
    }
    // A server that closed the connection after an answer is reached again
    // without a word: the user sees a new name only.
    if (!samePeer) {
        char shown[HttpAddress::hostSize];
        http.showSafely(host, shown, sizeof shown);
        notify(status, "Connecting to %s", shown);
        copyBounded(peerHost, host, sizeof peerHost);
        peerPort = port;
    }
    return http.open(peerHost, peer, port);
}

bool HttpSource::connect() {
    // A Ctrl-Break is not cleared here: a command may connect more than
    // once, and a key pressed while the first session ends must still stop
    // the second.
    if (!startNetwork()) {
        return false;
    }
    // Each session says where it goes.
    peerHost[0] = '\0';
    connected = reach(base);
    return connected;
}

void HttpSource::disconnect() {
    http.close();
    connected = false;
}

void HttpSource::shutdown() {
    disconnect();
    if (networkStarted) {
        net.stop();
    }
    networkStarted = false;
}

void HttpSource::fileAddress(const char* name) {
    current = base;
    // The folder is at most 79 characters; a name from the server's file
    // list could be any length, and is cut so that the joined path fits.
    char part[HttpAddress::pathSize];
    size_t folderLength = strlen(base.path);
    copyText(part, name, static_cast<uint16_t>(HttpAddress::pathSize - folderLength - 1));
    joinRemotePath(current.path, base.path, part);
}

bool HttpSource::follow(uint16_t redirects, uint32_t* seen) {
    char shown[ErrorText::capacity];
    http.showSafely(http.location(), shown, sizeof shown);
    if (redirects >= maxRedirects) {
        error.set("More than %u redirects: %s", static_cast<unsigned>(maxRedirects), shown);
        return false;
    }
    if (http.locationTooLong()) {
        error.set("Redirect to an address that is too long");
        return false;
    }
    if (http.location()[0] == '\0') {
        error.set("HTTP error: %s without an address", http.statusText());
        return false;
    }
    AddressParse parsed = resolveLocation(current, http.location(), next);
    if (parsed == AddressParse::otherScheme) {
        error.set("Redirect to another scheme: %s", shown);
        return false;
    }
    if (parsed != AddressParse::valid) {
        error.set(parsed == AddressParse::tooLong ? "Redirect to an address that is too long"
                                                  : "Bad redirect: %s",
                  shown);
        return false;
    }
    // Only a proxy reaches https for us; and a file asked for over https
    // is never fetched again in the clear.
    if (next.secure && !viaProxy) {
        error.set("Redirect to https (needs PROXY): %s", shown);
        return false;
    }
    if (current.secure && !next.secure) {
        error.set("Redirect from https to http: %s", shown);
        return false;
    }
    uint32_t key = addressKey(next);
    for (uint16_t i = 0; i <= redirects; ++i) {
        if (seen[i] == key) {
            error.set("Redirect loop: %s", shown);
            return false;
        }
    }
    seen[redirects + 1] = key;
    current = next;
    return true;
}

Outcome HttpSource::fetch(const char* name, DataSink& sink, const char* label, uint32_t limit,
                          uint32_t expected, char* path, uint16_t pathSize) {
    fileAddress(name);
    copyText(path, current.path, pathSize);
    // The addresses a redirect led to, for the loop; the first is taken
    // when the first redirect comes.
    uint32_t seen[maxRedirects + 1];
    for (uint16_t redirects = 0;; ++redirects) {
        if (!reach(current)) {
            return Outcome::failed;
        }
        // The source's own Host field is made once.
        char host[HttpAddress::hostSize + 6];
        bool own = current.sameOrigin(base);
        if (!own) {
            current.hostField(host, sizeof host);
        }
        HttpRequest request;
        request.target = current.path;
        if (viaProxy) {
            if (!current.absoluteForm(target, sizeof target)) {
                error.set("The address is too long");
                return Outcome::failed;
            }
            request.target = target;
        }
        request.host = own ? baseHost : host;
        // The login is for the source's own host: never for one a
        // redirect names, and never for the proxy (the request's
        // Authorization goes through it to the host, as it must).
        request.credentials = withLogin && own ? token : nullptr;
        HttpAnswer answer =
            http.get(request, sink, label, label != nullptr ? &status : nullptr, limit, expected);
        switch (answer) {
            case HttpAnswer::file:
                return Outcome::fetched;
            case HttpAnswer::tooLong:
                return Outcome::tooLong;
            case HttpAnswer::failed:
                return Outcome::failed;
            case HttpAnswer::tooLarge: {
                char shown[40];
                keepEnd(name, shown, sizeof shown);
                error.set("%s: the server has %lu bytes, the list %lu", shown,
                          static_cast<unsigned long>(http.contentLength()),
                          static_cast<unsigned long>(expected));
                return Outcome::failed;
            }
            case HttpAnswer::webPage:
                copyText(reason, "a web page came instead", sizeof reason);
                return Outcome::missing;
            case HttpAnswer::status:
                break;
        }
        uint16_t code = http.statusCode();
        if (code == statusNotFound || code == statusGone) {
            copyText(reason, http.statusText(), sizeof reason);
            return Outcome::missing;
        }
        if (!isRedirect(code)) {
            error.set("HTTP error: %s", http.statusText());
            return Outcome::failed;
        }
        if (redirects == 0) {
            seen[0] = addressKey(current);
        }
        if (!follow(redirects, seen)) {
            return Outcome::failed;
        }
    }
}

void HttpSource::reportMissing(const char* format, const char* path) {
    // The path gives way to the reason, which says what the server did.
    char shown[ErrorText::capacity / 2];
    keepEnd(path, shown, sizeof shown);
    error.set(format, shown, reason);
}

Outcome HttpSource::fetchText(const char* name, char* buffer, uint16_t size) {
    MemorySink sink(buffer, size);
    // What does not fit is dropped; a server that sends without end must
    // not keep us reading it.
    uint32_t limit = size > 0 ? static_cast<uint32_t>(size - 1u) : 0u;
    char path[HttpAddress::pathSize];
    Outcome outcome = fetch(name, sink, nullptr, limit, HttpClient::noLimit, path, sizeof path);
    if (outcome == Outcome::missing) {
        reportMissing("%s is not on the server (%s)", path);
        return Outcome::missing;
    }
    return outcome == Outcome::failed ? Outcome::failed : Outcome::fetched;
}

bool HttpSource::fetchToSink(const char* name, DataSink& sink, const char* label) {
    char path[HttpAddress::pathSize];
    Outcome outcome = fetch(name, sink, label, HttpClient::noLimit, sink.room(), path, sizeof path);
    if (outcome == Outcome::missing) {
        // The first refusal is the one reported: it names the file as the
        // caller knows it.
        ErrorText refusal;
        char shown[ErrorText::capacity / 2];
        keepEnd(path, shown, sizeof shown);
        refusal.set("Cannot download %s: %s", shown, reason);
        // A file list written in small letters, on a server that keeps the
        // files in capitals (or the other way round): one more try.  A
        // refusal leaves the sink as it was.
        char other[HttpAddress::pathSize];
        copyBounded(other, name, sizeof other);
        if (otherSpelling(other)) {
            outcome =
                fetch(other, sink, label, HttpClient::noLimit, sink.room(), path, sizeof path);
        }
        if (outcome == Outcome::missing) {
            error.set("%s", refusal.text());
            return false;
        }
    }
    return outcome == Outcome::fetched;
}

bool HttpSource::interrupted() {
    return net.interrupted();
}

void HttpSource::clearInterrupt() {
    net.clearInterrupt();
}

const char* HttpSource::transferWord() const {
    return "Downloading";
}

const char* HttpSource::transferredWord() const {
    return "Downloaded";
}

void HttpSource::describe(const char* name, char* out, uint16_t size) const {
    keepEnd(name, out, size);
}
