/*
 * Supplies an empty refresh, so tcpTimerTicks draws nothing through it.
 */
#include "platform/machine/host.h"

void hostRefreshScreen() {
}
