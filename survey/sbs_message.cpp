#include "survey/sbs_message.h"

#include "conversion/errors.h"
#include "survey/sbs_scan.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

// A log holds millions of these lines, so the reader takes each line's commas from the scan
// that found the line, allocates nothing for a line that a decoder writes, and parses the few
// numbers it needs by hand where that is exact.
namespace rangeconv::survey {

namespace {

// A MSG line has 22 fields, so 21 commas; an MLAT line 22 or 25.
constexpr std::size_t kMessageCommas = 21;
constexpr std::size_t kMlatCommas = 24;

// Whether a line of that many commas has a field count of its type: kSlots commas at most.
template <std::size_t kSlots> constexpr bool commasFit(std::size_t count) {
    return count == kMessageCommas || (kSlots == kMlatCommas && count == kMlatCommas);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// n decimal digits at p, all of them digits: one branch for them all, as they almost always are.
bool digits(const char* p, int n, int& value) {
    int v = 0;
    unsigned bad = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
        bad |= d > 9 ? 1 : 0;
        v = v * 10 + static_cast<int>(d);
    }
    value = v;
    return bad == 0;
}

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar: eras of 400 years,
// years counted from March so that the leap day comes last.
std::int64_t daysFromCivil(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return static_cast<std::int64_t>(era) * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month != 2)
        return kDays[month - 1];
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

// ms from 1970 of a day and a time of it, on whatever clock they were read from.
std::int64_t clockMs(std::int64_t days, int hour, int minute, int second, int milli) {
    return (days * 86400 + hour * 3600 + minute * 60 + second) * 1000 + milli;
}

enum class TimeFault { None, DateShape, NoSuchDay, TimeShape, NoSuchTime };

// The date this thread read last and its day: a log's lines share one for hours on end.
struct LastDate {
    char text[10] = {};
    std::int64_t days = 0;
    bool valid = false;
};
thread_local LastDate lastDate;

// "YYYY/MM/DD" as days from 1970-01-01.
TimeFault parseDate(std::string_view date, std::int64_t& days) {
    if (date.size() != 10)
        return TimeFault::DateShape;
    LastDate& last = lastDate;
    if (last.valid && std::memcmp(last.text, date.data(), sizeof last.text) == 0) {
        days = last.days;
        return TimeFault::None;
    }
    int year = 0, month = 0, day = 0;
    if (date[4] != '/' || date[7] != '/' || !digits(date.data(), 4, year) ||
        !digits(date.data() + 5, 2, month) || !digits(date.data() + 8, 2, day))
        return TimeFault::DateShape;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return TimeFault::NoSuchDay;
    days = daysFromCivil(year, month, day);
    std::memcpy(last.text, date.data(), sizeof last.text);
    last.days = days;
    last.valid = true;
    return TimeFault::None;
}

// "YYYY/MM/DD" and "HH:MM:SS" with an optional fraction of any length, of which the first
// three digits are kept. The clock's zone is whatever the log's is: times are only compared.
TimeFault parseTime(std::string_view date, std::string_view time, std::int64_t& ms) {
    std::int64_t days = 0;
    if (const TimeFault fault = parseDate(date, days); fault != TimeFault::None)
        return fault;
    int hour = 0, minute = 0, second = 0;
    if (time.size() < 8 || time[2] != ':' || time[5] != ':')
        return TimeFault::TimeShape;
    // & rather than &&: all three are read whatever the first says.
    if (!(digits(time.data(), 2, hour) & digits(time.data() + 3, 2, minute) &
          digits(time.data() + 6, 2, second)))
        return TimeFault::TimeShape;
    // 60 for a leap second.
    if (hour > 23 || minute > 59 || second > 60)
        return TimeFault::NoSuchTime;
    int milli = 0;
    if (time.size() > 8) {
        if (time[8] != '.' || time.size() == 9)
            return TimeFault::TimeShape;
        static constexpr int kScale[3] = {100, 10, 1};
        unsigned bad = 0;
        for (std::size_t i = 9; i < time.size(); ++i) {
            const unsigned d = static_cast<unsigned char>(time[i]) - unsigned{'0'};
            bad |= d > 9 ? 1 : 0;
            if (i < 12)
                milli += static_cast<int>(d) * kScale[i - 9];
        }
        if (bad != 0)
            return TimeFault::TimeShape;
    }
    ms = clockMs(days, hour, minute, second, milli);
    return TimeFault::None;
}

// The value of each hex digit, 16 for every other byte.
constexpr auto kHexDigits = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[static_cast<std::size_t>(c)] =
            c >= '0' && c <= '9'   ? static_cast<std::uint8_t>(c - '0')
            : c >= 'A' && c <= 'F' ? static_cast<std::uint8_t>(c - 'A' + 10)
            : c >= 'a' && c <= 'f' ? static_cast<std::uint8_t>(c - 'a' + 10)
                                   : 16;
    return t;
}();

// 1 to 6 hex digits.
bool parseAddress(std::string_view field, std::uint32_t& icao) {
    if (field.empty() || field.size() > 6)
        return false;
    std::uint32_t v = 0;
    unsigned bad = 0;
    for (const char c : field) {
        const unsigned d = kHexDigits[static_cast<unsigned char>(c)];
        bad |= d;
        v = v << 4 | (d & 15);
    }
    if (bad & 16)
        return false;
    icao = v;
    return true;
}

// A leading '+' is taken, which from_chars refuses.
std::string_view withoutPlus(std::string_view field) {
    if (field.size() > 1 && field[0] == '+' && field[1] != '-' && field[1] != '+')
        field.remove_prefix(1);
    return field;
}

template <typename T> bool fromChars(std::string_view field, T& value) {
    field = withoutPlus(field);
    const char* const end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// An optional sign and up to nine digits by hand, anything else through from_chars.
bool parseInteger(std::string_view field, std::int32_t& value) {
    std::size_t i = 0;
    const bool negative = !field.empty() && field[0] == '-';
    if (!field.empty() && (field[0] == '-' || field[0] == '+'))
        i = 1;
    if (field.size() > i && field.size() - i <= 9) {
        std::int32_t v = 0;
        for (; i < field.size() && isDigit(field[i]); ++i)
            v = v * 10 + (field[i] - '0');
        if (i == field.size()) {
            value = negative ? -v : v;
            return true;
        }
    }
    return fromChars(field, value);
}

constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A decimal number. Up to 15 digits with a point and no exponent, as decoders write them,
// the digits make an integer below 2^53 and the power of ten is exact too, so one division
// rounds the value correctly, as from_chars does (Clinger's fast path); the rest goes to
// from_chars, which also takes "nan" and "inf", which no position is.
bool parseDegrees(std::string_view field, double& value) {
    const char* p = field.data();
    const char* const end = p + field.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+'))
        ++p;
    // One loop over the whole field, its length known, with the point taken in passing and
    // any other byte marked bad: no branch on where the digits end.
    std::uint64_t n = 0;
    unsigned bad = 0;
    const char* point = nullptr;
    for (const char* q = p; q != end; ++q) {
        const unsigned d = static_cast<unsigned char>(*q) - unsigned{'0'};
        const bool isPoint = *q == '.';
        bad |= (d > 9 && !(isPoint && point == nullptr)) ? 1 : 0;
        point = isPoint && point == nullptr ? q : point;
        n = isPoint ? n : n * 10 + d;
    }
    const int decimals = point ? static_cast<int>(end - point - 1) : 0;
    const int digitCount = static_cast<int>(end - p) - (point ? 1 : 0);
    if (bad == 0 && digitCount > 0 && digitCount <= 15) {
        const double v = static_cast<double>(n) / kPowersOfTen[decimals];
        value = negative ? -v : v;
        return true;
    }
    return fromChars(field, value) && std::isfinite(value);
}

// An altitude in feet. readsb --gnss writes the height above the ellipsoid with an H after
// it; it falls into the bands as it stands.
bool parseAltitude(std::string_view field, std::int32_t& value) {
    if (parseInteger(field, value))
        return true;
    return field.size() > 1 && field.back() == 'H' && isDigit(field[field.size() - 2]) &&
           parseInteger(field.substr(0, field.size() - 1), value);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view withoutBlanksAtTheEnd(std::string_view line) {
    while (!line.empty() && isBlank(line.back()))
        line.remove_suffix(1);
    return line;
}

// The line without its CR and without blanks and tabs at its end, before the CR or after it,
// which loggers and editors leave: one CR at most goes, and a plain line pays a compare.
std::string_view withoutLineEnd(std::string_view line) {
    if (line.empty())
        return line;
    if (line.back() == '\r') {
        line.remove_suffix(1);
        if (!line.empty() && isBlank(line.back()))
            line = withoutBlanksAtTheEnd(line);
    } else if (isBlank(line.back())) {
        line = withoutBlanksAtTheEnd(line);
        if (!line.empty() && line.back() == '\r')
            line = withoutBlanksAtTheEnd(line.substr(0, line.size() - 1));
    }
    return line;
}

// The names of the fields, by number from 1, as the reasons name them.
constexpr const char* kFieldNames[23] = {"",
                                         "message type",
                                         "transmission type",
                                         "session id",
                                         "aircraft id",
                                         "aircraft address",
                                         "flight id",
                                         "date",
                                         "time",
                                         "date logged",
                                         "time logged",
                                         "callsign",
                                         "altitude",
                                         "ground speed",
                                         "track",
                                         "latitude",
                                         "longitude",
                                         "vertical rate",
                                         "squawk",
                                         "alert",
                                         "emergency",
                                         "SPI",
                                         "on ground"};

// The reader as every line takes it: no reason is kept, and these calls compile to nothing.
struct Silent {
    void tooLong() {}
    void fieldCount(std::size_t, bool) {}
    void type(std::string_view) {}
    void field(int, std::string_view, const char*) {}
};

// The reader as the quoted lines take it: the reason for the verdict, which the same code
// reaches, so that the two never disagree.
struct Explaining {
    std::string text;

    void tooLong() { text = "longer than 64 KiB"; }
    void fieldCount(std::size_t commas, bool mlat) {
        const std::size_t fields = commas + 1;
        text = std::to_string(fields) + (fields == 1 ? " field, " : " fields, ") +
               (mlat ? "22 or 25 expected" : "22 expected");
    }
    void type(std::string_view type) {
        text = "'" + messageExcerpt(type) + "' is no SBS message type";
    }
    void field(int n, std::string_view value, const char* what) {
        text = "field " + std::to_string(n) + " (" + kFieldNames[n] + ")";
        if (value.empty())
            text += " is empty";
        else
            text += ": '" + messageExcerpt(value) + "' " + what;
    }
};

template <typename Why> SbsLineKind nonMessageKind(std::string_view line, Why& why) {
    const std::string_view type = line.substr(0, line.find(','));
    // The other message types of the stream: selection, new id, new aircraft, status, clock.
    if (type == "SEL" || type == "ID" || type == "AIR" || type == "STA" || type == "CLK")
        return SbsLineKind::Other;
    // A message type alone, without a comma: a line cut short.
    if (type == line && (type == "MSG" || type == "MLAT"))
        why.fieldCount(0, type == "MLAT");
    else
        why.type(type);
    return SbsLineKind::Malformed;
}

// What a malformed altitude is: digits that overflow, or no whole number at all.
const char* altitudeFault(std::string_view field) {
    std::size_t i = !field.empty() && (field[0] == '-' || field[0] == '+') ? 1 : 0;
    const std::size_t end = !field.empty() && field.back() == 'H' ? field.size() - 1 : field.size();
    if (i == end)
        return "is not a whole number of feet";
    for (; i < end; ++i)
        if (!isDigit(field[i]))
            return "is not a whole number of feet";
    return "is out of range";
}

// A MSG line, or with kMlat an MLAT line; the type and its comma are known to be there. line
// is sbs.text without its line end, which holds no comma, so the scan's commas are its own.
template <bool kMlat, typename Why>
SbsLineKind readMessage(const SbsLine& sbs, std::string_view line, PositionReport& report,
                        Why& why) {
    constexpr std::size_t kTypeBytes = kMlat ? 5 : 4;
    constexpr std::size_t kSlots = kMlat ? kMlatCommas : kMessageCommas;

    // The transmission type, field 2; a single digit as decoders write it.
    int transmission = -1;
    if (line.size() >= kTypeBytes + 2 && isDigit(line[kTypeBytes]) && line[kTypeBytes + 1] == ',')
        transmission = line[kTypeBytes] - '0';
    const bool mayHavePosition = transmission == 2 || transmission == 3 || transmission < 0;

    // Every line is held to its type's field count, whatever its transmission type, so a line
    // cut short or two lines run together are malformed.
    const std::size_t commas = sbs.commaCount;
    if (!commasFit<kSlots>(commas)) {
        why.fieldCount(commas, kMlat);
        return SbsLineKind::Malformed;
    }
    // The commas' places only where they are needed: the other types are most lines.
    if (!mayHavePosition)
        return SbsLineKind::Other;
    std::uint32_t comma[kSlots];
    commaPlaces(sbs, comma, kSlots);
    // Field n (1-based) lies between commas n-2 and n-1; the last runs to the end. Of an MLAT
    // line's 25 fields only the first 22 are read.
    const std::size_t lastComma = kMlat ? commas : kMessageCommas;
    const auto field = [&](int n) {
        const std::size_t begin = comma[n - 2] + 1;
        const std::size_t end =
            static_cast<std::size_t>(n) <= lastComma ? comma[n - 1] : line.size();
        return line.substr(begin, end - begin);
    };
    if (transmission < 0 && !fromChars(field(2), transmission)) {
        why.field(2, field(2), "is not a number");
        return SbsLineKind::Malformed;
    }
    // 3 is the airborne position, 2 the surface position; the other types carry none.
    if (transmission != 2 && transmission != 3)
        return SbsLineKind::Other;
    const std::string_view latText = field(15);
    const std::string_view lonText = field(16);
    // Decoders send a position message before they have decoded a position.
    if (latText.empty() || lonText.empty())
        return SbsLineKind::Other;

    const std::string_view address = field(5);
    // readsb marks addresses that are not ICAO addresses (TIS-B, relayed by a ground station)
    // with '~': their positions say nothing of what this station receives.
    if (!address.empty() && address[0] == '~')
        return SbsLineKind::Other;
    PositionReport r;
    if (!parseAddress(address, r.icao)) {
        why.field(5, address, "is not 1 to 6 hex digits");
        return SbsLineKind::Malformed;
    }

    // When the message was generated (7, 8), else when it was logged (9, 10); a pair with a
    // field empty does not count. The first dump1090s wrote neither.
    int dateField = 7;
    std::string_view date = field(7);
    std::string_view time = field(8);
    bool timed = true;
    if (date.empty() || time.empty()) {
        dateField = 9;
        date = field(9);
        time = field(10);
        timed = !date.empty() && !time.empty();
    }
    if (timed) {
        const TimeFault fault = parseTime(date, time, r.timeMs);
        if (fault != TimeFault::None) {
            if (fault == TimeFault::DateShape)
                why.field(dateField, date, "is not YYYY/MM/DD");
            else if (fault == TimeFault::NoSuchDay)
                why.field(dateField, date, "is no day of the calendar");
            else if (fault == TimeFault::TimeShape)
                why.field(dateField + 1, time, "is not HH:MM:SS or HH:MM:SS.fff");
            else
                why.field(dateField + 1, time, "is no time of day");
            return SbsLineKind::Malformed;
        }
    }
    r.hasTime = timed;

    const std::string_view altitude = field(12);
    if (!altitude.empty()) {
        if (!parseAltitude(altitude, r.altitudeFt)) {
            why.field(12, altitude, altitudeFault(altitude));
            return SbsLineKind::Malformed;
        }
        r.hasAltitude = true;
    }
    if (!parseDegrees(latText, r.lat)) {
        why.field(15, latText, "is not a number");
        return SbsLineKind::Malformed;
    }
    if (!parseDegrees(lonText, r.lon)) {
        why.field(16, lonText, "is not a number");
        return SbsLineKind::Malformed;
    }

    // The on-ground flag: -1 (BaseStation's true) or 1 on the ground, 0 or nothing airborne.
    // Byte by byte: a string_view compare here is a call.
    const std::string_view ground = field(22);
    const std::size_t g = ground.size();
    if ((g == 2 && ground[0] == '-' && ground[1] == '1') || (g == 1 && ground[0] == '1')) {
        r.onGround = true;
    } else if (g != 0 && !(g == 1 && ground[0] == '0')) {
        why.field(22, ground, "is not -1, 0 or 1");
        return SbsLineKind::Malformed;
    }
    // A surface position is on the ground, whatever the flag says.
    if (transmission == 2)
        r.onGround = true;

    // Member by member: a whole-struct copy of this size can become a slow string move.
    report.icao = r.icao;
    report.timeMs = r.timeMs;
    report.lat = r.lat;
    report.lon = r.lon;
    report.altitudeFt = r.altitudeFt;
    report.hasAltitude = r.hasAltitude;
    report.onGround = r.onGround;
    report.hasTime = r.hasTime;
    report.mlat = kMlat;
    return SbsLineKind::Position;
}

// The one reader of a line: the verdict, and with Explaining its reason, from the same fields.
template <typename Why> SbsLineKind readLine(const SbsLine& sbs, PositionReport& report, Why& why) {
    if (sbs.text.size() > kMaxSbsLineBytes) {
        why.tooLong();
        return SbsLineKind::Malformed;
    }
    const std::string_view line = withoutLineEnd(sbs.text);
    if (line.empty())
        return SbsLineKind::Other;
    if (line.size() >= 4 && std::memcmp(line.data(), "MSG,", 4) == 0)
        return readMessage<false>(sbs, line, report, why);
    // mlat-client's results, in a stream of their own or mixed into the decoder's.
    if (line.size() >= 5 && std::memcmp(line.data(), "MLAT,", 5) == 0)
        return readMessage<true>(sbs, line, report, why);
    return nonMessageKind(line, why);
}

// A line on its own, scanned for its commas as a block's lines are.
template <typename Why>
SbsLineKind readAlone(std::string_view line, PositionReport& report, Why& why) {
    // Too long to be read: no commas are needed to say so.
    if (line.size() > kMaxSbsLineBytes)
        return readLine(SbsLine{line}, report, why);
    // The masks of a line that a decoder writes fit here; a longer one gets room of its own.
    std::uint64_t local[8];
    std::vector<std::uint64_t> more;
    std::uint64_t* bits = local;
    if (line.size() / 64 + 1 > std::size(local)) {
        more.resize(line.size() / 64 + 1);
        bits = more.data();
    }
    return readLine(scanSbsLine(line, bits), report, why);
}

} // namespace

SbsLineKind readSbsLine(std::string_view line, PositionReport& report) {
    Silent why;
    return readAlone(line, report, why);
}

SbsLineKind readSbsLine(const SbsLine& line, PositionReport& report) {
    Silent why;
    return readLine(line, report, why);
}

std::string sbsLineFault(std::string_view line) {
    Explaining why;
    PositionReport report;
    if (readAlone(line, report, why) != SbsLineKind::Malformed)
        return {};
    return why.text;
}

bool isPositionLine(std::string_view line) {
    line = withoutLineEnd(line);
    std::size_t typeBytes = 0;
    if (line.starts_with("MSG,"))
        typeBytes = 4;
    else if (line.starts_with("MLAT,"))
        typeBytes = 5;
    else
        return false;
    const std::string_view rest = line.substr(typeBytes);
    int transmission = 0;
    return fromChars(rest.substr(0, rest.find(',')), transmission) &&
           (transmission == 2 || transmission == 3);
}

std::string_view withoutByteOrderMark(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return text;
}

std::int64_t sbsClockMs(int year, int month, int day, int hour, int minute, int second, int milli) {
    return clockMs(daysFromCivil(year, month, day), hour, minute, second, milli);
}

} // namespace rangeconv::survey
