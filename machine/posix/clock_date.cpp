// DOS get date: the calendar date of the host's local time.
#include <ctime>

#include "machine/host.h"
#include "machine/machine_clock.h"

void dosGetDate(DosDate& date) {
    hostRefreshScreen();
    std::time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr) {
        // DOS always has a date; without one the clock shows its first day.
        date.year = 1980;
        date.month = 1;
        date.day = 1;
        date.dayOfWeek = 2;
        return;
    }
    int year = local.tm_year + 1900;
    // The DOS calendar runs from 1980 to 2099.
    if (year < 1980) {
        year = 1980;
    } else if (year > 2099) {
        year = 2099;
    }
    date.year = static_cast<uint16_t>(year);
    date.month = static_cast<uint8_t>(local.tm_mon + 1);
    date.day = static_cast<uint8_t>(local.tm_mday);
    date.dayOfWeek = static_cast<uint8_t>(local.tm_wday);
}
