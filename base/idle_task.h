// Work done while the browser waits for a key.
#ifndef QUARVEL_BASE_IDLE_TASK_H
#define QUARVEL_BASE_IDLE_TASK_H

class IdleTask {
public:
    virtual void idle() = 0;

protected:
    ~IdleTask() {}
};

#endif
