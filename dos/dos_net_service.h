// The network service over the TCP/IP stack: a pool of two connections
// addressed by small handles, the local port scheme and the Ctrl-Break
// flag.
#ifndef QUARVEL_DOS_DOS_NET_SERVICE_H
#define QUARVEL_DOS_DOS_NET_SERVICE_H

#include <stdint.h>

#include "platform/services.h"

struct TcpSocket;

class DosNetService : public NetService {
public:
    static const uint16_t poolSize = 2;
    static const uint16_t firstLocalPort = 2048;
    static const uint16_t lastLocalPort = 30000;

    // Esc seen by the watch stops a transfer as Ctrl-Break does.
    explicit DosNetService(EscapeWatch& watch);

    NetStart start() override;
    void stop() override;
    bool resolve(const char* hostName, uint8_t address[4]) override;
    int16_t connect(const uint8_t* address, uint16_t port, uint16_t receiveBufferSize) override;
    int16_t send(int16_t handle, const void* data, uint16_t length) override;
    int16_t receive(int16_t handle, void* buffer, uint16_t capacity) override;
    void close(int16_t handle) override;
    void poll() override;
    bool interrupted() override;
    void clearInterrupt() override;

    // The local port used after the given one: they run from 2048 to 30000
    // and begin again at 2048.
    static uint16_t portAfter(uint16_t port);

private:
    TcpSocket* socketOf(int16_t handle) const;

    EscapeWatch& escape;
    TcpSocket* connections[poolSize];
    uint16_t localPort;
    bool started;
};

#endif
