#include "net/http_address.h"

#include <stdio.h>
#include <string.h>

#include "text/text_tools.h"

const uint16_t HttpAddress::hostSize;
const uint16_t HttpAddress::pathSize;
const uint16_t HttpAddress::httpPort;
const uint16_t HttpAddress::httpsPort;

namespace {

bool isHostCharacter(char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           ch == '-' || ch == '.' || ch == '_';
}

// Bytes that may not stand in a request line as they are: blanks and
// control bytes would end or split it, the rest no server takes raw.
bool needsEscape(uint8_t ch) {
    return ch <= 0x20 || ch >= 0x7F || ch == '"' || ch == '<' || ch == '>' || ch == '\\' ||
           ch == '^' || ch == '`' || ch == '{' || ch == '|' || ch == '}';
}

// Copies a path up to its end or a '#', escaping what needs it; false when
// it does not fit.
bool copyPath(const char* from, char* out, uint16_t size, uint16_t start) {
    static const char hex[] = "0123456789ABCDEF";
    uint16_t length = start;
    for (const char* p = from; *p != '\0' && *p != '#'; ++p) {
        uint8_t ch = static_cast<uint8_t>(*p);
        uint16_t need = needsEscape(ch) ? 3u : 1u;
        if (length + need >= size) {
            out[size - 1] = '\0';
            return false;
        }
        if (need == 3) {
            out[length] = '%';
            out[length + 1] = hex[ch >> 4];
            out[length + 2] = hex[ch & 0x0Fu];
        } else {
            out[length] = static_cast<char>(ch);
        }
        length = static_cast<uint16_t>(length + need);
    }
    out[length] = '\0';
    return true;
}

// The authority and path after "//": host, an optional port, the path.
AddressParse parseAuthority(const char* p, HttpAddress& address) {
    const char* hostStart = p;
    while (isHostCharacter(*p)) {
        ++p;
    }
    size_t hostLength = static_cast<size_t>(p - hostStart);
    // A login in the address ("user:pw@host") belongs in USER and
    // PASSWORD, where it is never shown; an IPv6 host the stack cannot
    // reach.
    if (hostLength == 0 || (*p != '\0' && *p != ':' && *p != '/' && *p != '?' && *p != '#')) {
        return AddressParse::malformed;
    }
    if (hostLength >= HttpAddress::hostSize) {
        return AddressParse::tooLong;
    }
    memcpy(address.host, hostStart, hostLength);
    address.host[hostLength] = '\0';
    if (*p == ':') {
        ++p;
        uint32_t port = 0;
        const char* digits = p;
        while (*p >= '0' && *p <= '9') {
            port = port * 10u + static_cast<uint32_t>(*p - '0');
            if (port > 65535u) {
                return AddressParse::malformed;
            }
            ++p;
        }
        // "host:" alone keeps the scheme's port, as browsers read it.
        if (p != digits) {
            if (port == 0) {
                return AddressParse::malformed;
            }
            address.port = static_cast<uint16_t>(port);
        }
        if (*p != '\0' && *p != '/' && *p != '?' && *p != '#') {
            return AddressParse::malformed;
        }
    }
    uint16_t start = 0;
    if (*p != '/') {
        address.path[0] = '/';
        start = 1;
    }
    return copyPath(p, address.path, HttpAddress::pathSize, start) ? AddressParse::valid
                                                                   : AddressParse::tooLong;
}

}  // namespace

bool blotLogin(char* text) {
    char* start = strstr(text, "://");
    start = start != nullptr ? start + 3 : text;
    char* end = start;
    while (*end != '\0' && *end != '/' && *end != '?' && *end != '#') {
        ++end;
    }
    char* at = nullptr;
    for (char* p = start; p < end; ++p) {
        if (*p == '@') {
            at = p;
        }
    }
    if (at == nullptr) {
        return false;
    }
    memset(start, '*', static_cast<size_t>(at - start));
    return true;
}

HttpAddress::HttpAddress() : secure(false), port(httpPort) {
    host[0] = '\0';
    path[0] = '/';
    path[1] = '\0';
}

bool HttpAddress::sameOrigin(const HttpAddress& other) const {
    return secure == other.secure && port == other.port && compareNoCase(host, other.host) == 0;
}

void HttpAddress::hostField(char* out, uint16_t size) const {
    if (port == (secure ? httpsPort : httpPort)) {
        copyBounded(out, host, size);
    } else {
        snprintf(out, size, "%s:%u", host, static_cast<unsigned>(port));
    }
}

bool HttpAddress::absoluteForm(char* out, uint16_t size) const {
    char field[hostSize + 6];
    hostField(field, sizeof field);
    int written = snprintf(out, size, "%s://%s%s", secure ? "https" : "http", field, path);
    return written > 0 && static_cast<unsigned>(written) < size;
}

AddressParse parseHttpAddress(const char* text, HttpAddress& address) {
    HttpAddress parsed;
    const char* p = skipBlanks(text);
    if (startsNoCase(p, "http://")) {
        p += 7;
    } else if (startsNoCase(p, "https://")) {
        parsed.secure = true;
        parsed.port = HttpAddress::httpsPort;
        p += 8;
    } else {
        return AddressParse::otherScheme;
    }
    AddressParse result = parseAuthority(p, parsed);
    if (result == AddressParse::valid) {
        address = parsed;
    }
    return result;
}

AddressParse resolveLocation(const HttpAddress& base, const char* location, HttpAddress& address) {
    const char* p = skipBlanks(location);
    if (p[0] == '/' && p[1] == '/') {
        // Without a scheme: the one of the address asked for.
        HttpAddress parsed;
        parsed.secure = base.secure;
        parsed.port = base.secure ? HttpAddress::httpsPort : HttpAddress::httpPort;
        AddressParse result = parseAuthority(p + 2, parsed);
        if (result == AddressParse::valid) {
            address = parsed;
        }
        return result;
    }
    // A scheme is letters, digits, '+', '-' and '.' before a ':' that comes
    // before any '/', '?' or '#'.
    const char* q = p;
    while ((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z') || (*q >= '0' && *q <= '9') ||
           *q == '+' || *q == '-' || *q == '.') {
        ++q;
    }
    if (*q == ':' && q != p) {
        return parseHttpAddress(p, address);
    }
    HttpAddress parsed = base;
    if (*p == '\0') {
        return AddressParse::malformed;
    }
    // An absolute path replaces the whole path; a relative one the part
    // after the last '/' before any query, and a query alone the query.
    size_t folderLength = strcspn(base.path, "?");
    if (*p == '/') {
        folderLength = 0;
    } else if (*p != '?') {
        while (folderLength > 0 && base.path[folderLength - 1] != '/') {
            --folderLength;
        }
    }
    if (folderLength >= HttpAddress::pathSize) {
        return AddressParse::tooLong;
    }
    memcpy(parsed.path, base.path, folderLength);
    parsed.path[folderLength] = '\0';
    if (!copyPath(p, parsed.path, HttpAddress::pathSize, static_cast<uint16_t>(folderLength))) {
        return AddressParse::tooLong;
    }
    address = parsed;
    return AddressParse::valid;
}
