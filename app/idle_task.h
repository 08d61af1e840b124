// Work done while the browser waits for a key.
#ifndef QUARVEL_APP_IDLE_TASK_H
#define QUARVEL_APP_IDLE_TASK_H

#include "platform/services.h"

class IdleTask {
public:
    virtual void idle() = 0;

protected:
    ~IdleTask() {}
};

// Keeps the TCP/IP stack serving its connections while nobody types.
class NetworkIdle : public IdleTask {
public:
    explicit NetworkIdle(NetService* network) : net(network) {}
    void idle() override { net->poll(); }

private:
    NetService* net;
};

#endif
