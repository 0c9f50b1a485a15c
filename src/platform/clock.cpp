/*
 * Reads the local time of day and date from the system, and waits on file descriptors with poll.
 * timeOfDay joins gettimeofday's microseconds to localtime_r's hour, minute and second. date turns
 * localtime_r's fields into a full year and a 1-based month. waitForInput also polls the signal
 * wake descriptor, so a signal ends the wait.
 */
#include "platform/clock.h"

#include <poll.h>
#include <sys/time.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/signals.h"

namespace quill {

std::string Date::text() const {
    char buf[16];
    // Each field is cut to its printed width so the text fits the buffer; a year of 12345 prints
    // as 2345.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", month % 100, day % 100, year % 10000);
    return buf;
}

double SystemClock::timeOfDay() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t t = tv.tv_sec;
    tm lt{};
    localtime_r(&t, &lt);
    // For example, 13:05:07 plus 250000 microseconds gives 47107.25.
    return lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + static_cast<double>(tv.tv_usec) / 1e6;
}

Date SystemClock::date() {
    time_t t = time(nullptr);
    tm lt{};
    localtime_r(&t, &lt);
    return Date{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday};
}

void SystemClock::waitForInput(double seconds, const std::vector<int>& fds) {
    // A negative or NaN wait becomes zero, since NaN fails the comparison.
    if (!(seconds > 0)) seconds = 0;
    std::vector<pollfd> p;
    for (int fd : fds)
        if (fd >= 0) p.push_back(pollfd{fd, POLLIN, 0});
    // A signal that came just before the wait began still ends it.
    if (SignalWakeFd() >= 0) p.push_back(pollfd{SignalWakeFd(), POLLIN, 0});
    // Rounding up makes 0.0004 seconds wait 1 ms instead of returning at once.
    int ms = static_cast<int>(std::ceil(seconds * 1000.0));
    int rc = poll(p.data(), p.size(), ms);
    (void)rc;  // EINTR (a signal) simply ends the wait early
    DrainSignalWakes();
}

}  // namespace quill
