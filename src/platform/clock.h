// The time of day and the date; every time and date the door uses comes from here.
#pragma once
#include <string>
#include <vector>

namespace quill {

struct Date {
    int year = 1980, month = 1, day = 1;
    std::string text() const;  // MM-DD-YYYY
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual double timeOfDay() = 0;  // seconds since local midnight, with fractions
    virtual Date date() = 0;         // today's local date
    // Blocks until one of `fds` is readable or `seconds` have passed (fds may be empty: a sleep).
    // Uses no CPU while it waits.
    virtual void waitForInput(double seconds, const std::vector<int>& fds) = 0;
};

// The system clock (local time; libfaketime moves it in tests).
class SystemClock : public Clock {
public:
    double timeOfDay() override;
    Date date() override;
    void waitForInput(double seconds, const std::vector<int>& fds) override;
};

}  // namespace quill
