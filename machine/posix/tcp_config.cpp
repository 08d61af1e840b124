// The stack's configuration file.  On DOS the file that MTCPCFG names
// holds the stack's settings, one "KEY value" per line; the one this host
// needs is PACKETINT, the software interrupt of the packet driver, without
// which the stack has no way to the network card.  Every other line (the
// address, the gateway, the name servers) is the host's business here and
// is passed over.
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/posix/tcp_internal.h"

namespace {

// Packet drivers hook a vector from 0x60 to 0x80.
const unsigned long lowestPacketInterrupt = 0x60;
const unsigned long highestPacketInterrupt = 0x80;

// A packet driver interrupt is written in hexadecimal, with or without 0x
// in front, as the drivers' own command lines take it.
bool parsePacketInterrupt(const char* value, uint8_t& vector) {
    while (*value == ' ' || *value == '\t') {
        ++value;
    }
    if (value[0] == '0' && (value[1] == 'x' || value[1] == 'X')) {
        value += 2;
    }
    if (!std::isxdigit(static_cast<unsigned char>(*value))) {
        return false;
    }
    char* end = nullptr;
    unsigned long number = std::strtoul(value, &end, 16);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') {
        ++end;
    }
    if (*end != '\0' || number < lowestPacketInterrupt || number > highestPacketInterrupt) {
        return false;
    }
    vector = static_cast<uint8_t>(number);
    return true;
}

}  // namespace

bool tcpReadConfiguration() {
    tcpHost.configured = false;
    tcpHost.packetDriverNamed = false;
    const char* path = std::getenv("MTCPCFG");
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    char line[256];
    bool readable = true;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        size_t length = std::strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            // A line too long for any setting: skip the rest of it.
            int ch;
            do {
                ch = std::fgetc(file);
            } while (ch != EOF && ch != '\n');
        }
        char* key = line;
        while (*key == ' ' || *key == '\t') {
            ++key;
        }
        char* keyEnd = key;
        while (*keyEnd != '\0' && *keyEnd != ' ' && *keyEnd != '\t' && *keyEnd != '\r' &&
               *keyEnd != '\n') {
            ++keyEnd;
        }
        if (keyEnd - key == 9 && strncasecmp(key, "PACKETINT", 9) == 0) {
            uint8_t vector = 0;
            if (parsePacketInterrupt(keyEnd, vector)) {
                tcpHost.packetInterrupt = vector;
                tcpHost.packetDriverNamed = true;
            }
        }
    }
    if (std::ferror(file)) {
        // A folder or an unreadable file is no configuration.
        readable = false;
    }
    std::fclose(file);
    if (!readable) {
        tcpHost.packetDriverNamed = false;
        return false;
    }
    tcpHost.configured = true;
    return true;
}
