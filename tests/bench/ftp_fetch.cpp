// Fetches one file from an FTP server with the program's own client, over
// the DOS network service and clock, and prints its size (and with --crc
// its CRC-32).  The throughput script builds it and times it against lftp,
// which writes to /dev/null: without --crc the bytes are only counted.
//
//     ftp_fetch [--crc] HOST PORT USER PASSWORD REMOTE-PATH
//
// MTCPCFG must name a configuration file with a PACKETINT line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error_text.h"
#include "dos/dos_clock.h"
#include "dos/dos_net_service.h"
#include "net/ftp_client.h"
#include "tests/support/scripted_escape.h"
#include "text/crc32.h"
#include "text/data_sink.h"

namespace {

class CountingSink : public DataSink {
public:
    explicit CountingSink(bool checksum) : withCrc(checksum), size(0) { crc.reset(); }
    bool write(const void* data, uint16_t length, ErrorText&) override {
        if (withCrc) {
            crc.update(data, length);
        }
        size += length;
        return true;
    }
    bool withCrc;
    Crc32 crc;
    uint32_t size;
};

ScriptedEscape escape;
DosNetService net(escape);
DosClock clock;

}  // namespace

int main(int argc, char** argv) {
    bool withCrc = argc > 1 && std::strcmp(argv[1], "--crc") == 0;
    if (withCrc) {
        --argc;
        ++argv;
    }
    if (argc != 6) {
        std::fprintf(stderr, "usage: ftp_fetch [--crc] HOST PORT USER PASSWORD REMOTE-PATH\n");
        return 2;
    }
    ErrorText error;
    if (net.start() != NetStart::started) {
        std::fprintf(stderr, "Error: Cannot start TCP/IP (MTCPCFG, packet driver)\n");
        return 1;
    }
    uint8_t address[4];
    if (!net.resolve(argv[1], address)) {
        std::fprintf(stderr, "Error: Cannot resolve %s\n", argv[1]);
        net.stop();
        return 1;
    }
    FtpClient ftp(net, clock, error);
    uint16_t port = static_cast<uint16_t>(std::atoi(argv[2]));
    if (!ftp.open(argv[1], address, port, argv[3], argv[4])) {
        std::fprintf(stderr, "Error: %s\n", error.text());
        net.stop();
        return 1;
    }
    CountingSink sink(withCrc);
    Outcome result = ftp.retrieve(argv[5], sink, nullptr, nullptr);
    ftp.close();
    net.stop();
    if (result != Outcome::fetched) {
        std::fprintf(stderr, "Error: %s\n",
                     result == Outcome::missing ? ftp.lastReply() : error.text());
        return 1;
    }
    if (withCrc) {
        std::printf("%lu bytes, CRC-32 %08lX\n", static_cast<unsigned long>(sink.size),
                    static_cast<unsigned long>(sink.crc.value()));
    } else {
        std::printf("%lu bytes\n", static_cast<unsigned long>(sink.size));
    }
    return 0;
}
