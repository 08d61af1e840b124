// The browser's idle work: the TCP/IP stack.
#ifndef QUARVEL_APP_NETWORK_IDLE_H
#define QUARVEL_APP_NETWORK_IDLE_H

#include "base/idle_task.h"
#include "platform/services.h"

// Keeps the TCP/IP stack serving its connections while nobody types.
class NetworkIdle : public IdleTask {
public:
    explicit NetworkIdle(NetService* network) : net(network) {}
    void idle() override { net->poll(); }

private:
    NetService* net;
};

#endif
