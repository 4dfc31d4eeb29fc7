#pragma once

#include <functional>
#include <string>

namespace rangeconv {

/// A local date and time as the user's clock shows it.
struct LocalDateTime {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// Where the conversions read the time; injected so that stamped output can be reproduced.
using Clock = std::function<LocalDateTime()>;

/// The local clock of this machine.
LocalDateTime readSystemClock();

/// "dd<sep>yy<sep>yyyy": day, two-digit year, four-digit year (there is no month field).
std::string dateText(const LocalDateTime& t, char separator);
/// "hh<sep>nn<sep>ss", 24-hour.
std::string timeText(const LocalDateTime& t, char separator);

/// "dd-yy-yyyy_hh-nn-ss", the stamp of outline notes and proposed file names.
std::string fileStamp(const LocalDateTime& t);
/// "dd.yy.yyyy_hh:nn:ss", the stamp in KML names.
std::string kmlStamp(const LocalDateTime& t);
/// "yyyy-mm-dd hh:nn", the date of the SVG diagrams.
std::string diagramDate(const LocalDateTime& t);

} // namespace rangeconv
