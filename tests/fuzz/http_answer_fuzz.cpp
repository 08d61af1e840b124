// Answers of a web server as the HTTP source reads them: whatever the bytes
// (cut into pieces as the first byte says), a fetch ends, the text fetched
// stays inside its buffer and is terminated, a file sent to a sink never
// passes the room the sink gives, and every request stays one request.
#include <cstring>

#include "base/error_text.h"
#include "base/status_sink.h"
#include "net/http_source.h"
#include "settings/settings.h"
#include "tests/fuzz/fuzz_input.h"
#include "text/data_sink.h"

namespace {

class Clock : public ClockService {
public:
    uint32_t milliseconds() override { return now; }
    uint16_t ticks() override { return static_cast<uint16_t>(now / 55u); }
    uint16_t today() override { return 0; }
    uint32_t now = 0;
};

// One server that sends the input in pieces, then closes; every receive
// moves the clock on, so that waits end.
class Network : public NetService {
public:
    Network(Clock& clock, const uint8_t* data, size_t size, size_t piece)
        : clock(clock), data(data), size(size), piece(piece) {}
    NetStart start() override { return NetStart::started; }
    void stop() override {}
    bool resolve(const char*, uint8_t address[4]) override {
        std::memset(address, 0, 4);
        return true;
    }
    int16_t connect(const uint8_t*, uint16_t, uint16_t) override {
        if (open || connects >= 8) {
            return -1;
        }
        ++connects;
        open = true;
        return 0;
    }
    int16_t send(int16_t handle, const void* bytes, uint16_t length) override {
        FUZZ_CHECK(handle == 0 && open);
        // A request is one line of GET and fields, no control byte but the
        // line ends: nothing the server sent may have got into it.
        const char* text = static_cast<const char*>(bytes);
        for (uint16_t i = 0; i < length; ++i) {
            unsigned char ch = static_cast<unsigned char>(text[i]);
            FUZZ_CHECK(ch >= 0x20 || ch == '\r' || ch == '\n');
        }
        return static_cast<int16_t>(length);
    }
    int16_t receive(int16_t handle, void* buffer, uint16_t capacity) override {
        FUZZ_CHECK(handle == 0 && open);
        clock.now += 250;
        if (position >= size) {
            return peerClosed;
        }
        size_t count = size - position;
        if (count > piece) {
            count = piece;
        }
        if (count > capacity) {
            count = capacity;
        }
        std::memcpy(buffer, data + position, count);
        position += count;
        return static_cast<int16_t>(count);
    }
    void close(int16_t) override { open = false; }
    void poll() override { clock.now += 250; }
    bool interrupted() override { return false; }
    void clearInterrupt() override {}

private:
    Clock& clock;
    const uint8_t* data;
    size_t size;
    size_t piece;
    size_t position = 0;
    bool open = false;
    int connects = 0;
};

// Status lines are shown as they come: none may hold the password.
class Silent : public StatusSink {
public:
    void status(const char* text) override {
        FUZZ_CHECK(std::strstr(text, "pw-of-reader") == nullptr);
    }
};

class CountingSink : public DataSink {
public:
    explicit CountingSink(uint32_t space) : space(space) {}
    bool write(const void*, uint16_t length, ErrorText& error) override {
        if (length > space - taken) {
            error.set("too long");
            return false;
        }
        taken += length;
        return true;
    }
    uint32_t room() const override { return space - taken; }
    uint32_t space;
    uint32_t taken = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    size_t piece = 1 + data[0] % 64 * 37;
    FuzzText input(data + 1, size - 1, 65536);
    Clock clock;
    Network net(clock, reinterpret_cast<const uint8_t*>(input.text()), input.size(), piece);
    Settings settings;
    std::strcpy(settings.source, "http://wiki.example.org/WIKI");
    std::strcpy(settings.user, "reader");
    std::strcpy(settings.password, "pw-of-reader");
    settings.loginGiven = true;
    Silent status;
    ErrorText error;
    HttpSource source(&net, &clock, &settings, &status, &error);
    FUZZ_CHECK(source.configure());
    if (source.connect()) {
        char text[64];
        std::memset(text, 'x', sizeof text);
        Outcome result = source.fetchText("WIKI.INI", text, sizeof text);
        FUZZ_CHECK(std::memchr(text, '\0', sizeof text) != nullptr);
        FUZZ_CHECK(result == Outcome::fetched || result == Outcome::missing ||
                   result == Outcome::failed);
        CountingSink sink(3000);
        source.fetchToSink("EN/P0000042.TXT", sink, "EN P0000042.TXT");
        FUZZ_CHECK(sink.taken <= 3000);
    }
    FUZZ_CHECK(std::strstr(error.text(), "pw-of-reader") == nullptr);
    source.shutdown();
    return 0;
}
