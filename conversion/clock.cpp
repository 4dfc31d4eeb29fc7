/*
 * Reads the local time and formats it as the stamps used in names and diagrams. The two stamps are
 * joined from dateText and timeText and differ only in their separators.
 */
#include "conversion/clock.h"

#include "portable/local_time.h"

#include <cstdio>
#include <ctime>

namespace rangeconv {

LocalDateTime readSystemClock() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = portable::localTime(now);
    // The C library counts years from 1900 and months from 0, hence the two offsets.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

namespace {

void appendTwoDigits(std::string& s, int value) {
    // Keeps the last two digits, so 2024 gives 24; the added 100 keeps a negative value from
    // producing characters below '0'.
    value = ((value % 100) + 100) % 100;
    s += static_cast<char>('0' + value / 10);
    s += static_cast<char>('0' + value % 10);
}

} // namespace

std::string dateText(const LocalDateTime& t, char separator) {
    std::string s;
    appendTwoDigits(s, t.day);
    s += separator;
    appendTwoDigits(s, t.year);
    s += separator;
    const std::string year = std::to_string(t.year);
    // Pads to four digits: year 987 becomes 0987.
    if (year.size() < 4)
        s.append(4 - year.size(), '0');
    s += year;
    return s;
}

std::string timeText(const LocalDateTime& t, char separator) {
    std::string s;
    appendTwoDigits(s, t.hour);
    s += separator;
    appendTwoDigits(s, t.minute);
    s += separator;
    appendTwoDigits(s, t.second);
    return s;
}

// Uses hyphens throughout because Windows file names cannot contain a colon.
std::string fileStamp(const LocalDateTime& t) {
    return dateText(t, '-') + "_" + timeText(t, '-');
}

std::string kmlStamp(const LocalDateTime& t) {
    return dateText(t, '.') + "_" + timeText(t, ':');
}

std::string diagramDate(const LocalDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute);
    return text;
}

} // namespace rangeconv
