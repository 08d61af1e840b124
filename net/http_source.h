// The export on a web server as the wiki core sees it: SOURCE names its
// address (http://host:port/path), and every file is fetched by GET from
// that folder, over one connection for as long as the wiki core keeps its
// session, or through an HTTP proxy (PROXY), which may also reach https
// addresses for us.  Redirects are followed, a missing file is asked for
// once more in the other letter case, and the login of USER and PASSWORD
// goes to the source's own host only.
#ifndef QUARVEL_NET_HTTP_SOURCE_H
#define QUARVEL_NET_HTTP_SOURCE_H

#include <stdint.h>

#include "net/export_source.h"
#include "net/http_address.h"
#include "net/http_client.h"
#include "platform/services.h"

class DataSink;
class ErrorText;
class StatusSink;
struct Settings;

class HttpSource : public ExportSource {
public:
    static const uint16_t maxRedirects = 5;
    // user:password of 39 characters each, in Base64.
    static const uint16_t tokenSize = 112;
    static const uint16_t targetSize = HttpAddress::pathSize + HttpAddress::hostSize + 16;

    HttpSource(NetService* net, ClockService* clock, Settings* settings, StatusSink* status,
               ErrorText* error);

    // SOURCE starts with http:// or https://.
    static bool isWebAddress(const char* source);
    // Takes SOURCE, PROXY, USER and PASSWORD from the settings; false, with
    // the reason, when they cannot be used.
    bool configure();

    bool connect() override;
    void disconnect() override;
    void shutdown() override;
    Outcome fetchText(const char* name, char* buffer, uint16_t size) override;
    bool fetchToSink(const char* name, DataSink& sink, const char* label) override;
    bool interrupted() override;
    void clearInterrupt() override;
    const char* transferWord() const override;
    const char* transferredWord() const override;
    void describe(const char* name, char* out, uint16_t size) const override;

    // Connections opened since the start, for the tests.
    uint32_t connectionCount() const { return http.connectionCount(); }

private:
    bool startNetwork();
    bool resolveHost(const char* host, uint8_t address[4]);
    bool reach(const HttpAddress& target);
    Outcome fetch(const char* name, DataSink& sink, const char* label, uint32_t limit,
                  uint32_t expected, char* path, uint16_t pathSize);
    bool follow(uint16_t redirects, uint32_t* seen);
    void fileAddress(const char* name);
    void reportMissing(const char* format, const char* path);

    NetService& net;
    Settings& settings;
    StatusSink& status;
    ErrorText& error;
    HttpClient http;
    HttpAddress base;
    // The address of the file under way, and where a redirect leads.
    HttpAddress current;
    HttpAddress next;
    bool viaProxy;
    char proxyHost[HttpAddress::hostSize];
    uint16_t proxyPort;
    bool networkStarted;
    bool connected;
    // The first peer resolved: the proxy, or the source's host.
    uint8_t firstAddress[4];
    // The last other host a redirect led to, resolved once.
    char otherHost[HttpAddress::hostSize];
    uint8_t otherAddress[4];
    // The peer the connection goes to.
    char peerHost[HttpAddress::hostSize];
    uint16_t peerPort;
    bool withLogin;
    char token[tokenSize];
    char reason[HttpClient::statusSize];
    // The Host field of the source's own requests.
    char baseHost[HttpAddress::hostSize + 6];
    char target[targetSize];
};

#endif
