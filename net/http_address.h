// An http or https address taken apart: the SOURCE setting, and the
// Location of a redirect, which may also be relative to the address asked
// for.
#ifndef QUARVEL_NET_HTTP_ADDRESS_H
#define QUARVEL_NET_HTTP_ADDRESS_H

#include <stdint.h>

enum class AddressParse : int16_t {
    valid,
    otherScheme,  // not http:// or https://
    malformed,    // no host, a bad port, a login in it, an IPv6 host
    tooLong,      // a part does not fit its buffer
};

struct HttpAddress {
    static const uint16_t hostSize = 80;
    static const uint16_t pathSize = 256;
    static const uint16_t httpPort = 80;
    static const uint16_t httpsPort = 443;

    bool secure;
    char host[hostSize];
    uint16_t port;
    // Starts with '/'; what followed a '#' is gone.
    char path[pathSize];

    HttpAddress();
    // Same scheme, host (without regard to letter case) and port.
    bool sameOrigin(const HttpAddress& other) const;
    // "host" or "host:port" when the port is not the scheme's own: the
    // Host field of a request.
    void hostField(char* out, uint16_t size) const;
    // The whole address, "http://host:port/path", as a proxy wants it.
    bool absoluteForm(char* out, uint16_t size) const;
};

AddressParse parseHttpAddress(const char* text, HttpAddress& address);
// A login written into an address ("http://user:pw@host/", "user:pw@host:3128")
// blotted out with '*' in place; false when text holds none.
bool blotLogin(char* text);
// location as a redirect gives it (absolute, without a scheme, an absolute
// path, or a path relative to base) made into an address.
AddressParse resolveLocation(const HttpAddress& base, const char* location, HttpAddress& address);

#endif
