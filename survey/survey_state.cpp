/*
 * Turns the state of a live survey into a text file's bytes and back, so that a later run can go
 * on from it. encodeSurveyState writes a name line, a version line, one record a line built by
 * Fields, an end line, and a CRC-32 over everything before it. decodeSurveyState tests name,
 * version and checksum in that order, lets parseBody read the records with Reader, and compares
 * the settings last. Fields carry no names, so a record's writer and its reader must keep the same
 * order and number of fields. Whatever is wrong with the file ends in a StateFileError, and
 * nothing here changes the file itself.
 */
#include "survey/survey_state.h"

#include "coverage/writer_text.h"
#include "portable/files.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <memory>

namespace rangeconv::survey {

namespace {

// Compared with the whole first line: a file that begins otherwise is refused as something else,
// not as a damaged state.
constexpr std::string_view kMagic = "rangeconv survey state";
// The blank belongs to the key: with eight digits the checksum's line has 6 + 8 = 14 characters.
constexpr std::string_view kChecksumKey = "crc32 ";
constexpr std::string_view kAdvice =
    "; it is left as it is: move it away to start the survey afresh, or put a good copy in its "
    "place";
// Retired addresses a line: the line stays readable, the file short.
constexpr std::size_t kAddressesPerLine = 16;

std::uint32_t crc32Of(std::string_view bytes) {
    // zlib's starting value, which is also the result for no bytes.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt at a time.
    while (!bytes.empty()) {
        // At most 1 GiB at a time, which fits a uInt. The running value goes into the next call,
        // so 2.5 GiB in three pieces give the same checksum as in one.
        const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
        bytes.remove_prefix(piece);
    }
    return static_cast<std::uint32_t>(crc);
}

// Eight lower-case digits, filled from the right: 0x1a2b gives 00001a2b. decodeSurveyState
// compares the texts, so the leading zeros and the case are part of the format.
std::string hex32(std::uint32_t value) {
    char digits[8];
    for (int i = 7; i >= 0; --i) {
        digits[i] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    }
    return std::string(digits, 8);
}

// The record's fields, space-separated.
class Fields {
  public:
    // The key must hold no blank, since Reader::word() ends a word at the first one.
    explicit Fields(std::string key) : text_(std::move(key)) {}

    Fields& add(std::uint64_t n) {
        text_ += ' ';
        text_ += std::to_string(n);
        return *this;
    }
    Fields& add(std::int64_t n) {
        text_ += ' ';
        text_ += std::to_string(n);
        return *this;
    }
    // Without this overload an int would convert equally well to several of the others, and the
    // call would be ambiguous.
    Fields& add(int n) { return add(static_cast<std::int64_t>(n)); }
    Fields& add(bool b) {
        text_ += b ? " 1" : " 0";
        return *this;
    }
    // Exact: hexadecimal, as std::to_chars writes it and std::from_chars reads it back.
    Fields& add(double d) {
        // The longest doubles, such as -1.fffffffffffffp+1023, take about 22 characters, so the
        // buffer cannot run short and the error is not looked at.
        char buffer[64];
        // 0.5 is written as 1p-1, without 0x. Nothing is rounded, which otherSettings needs: it
        // compares the station and the range read back for exact equality.
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::hex);
        text_ += ' ';
        text_.append(buffer, end);
        return *this;
    }
    // None is written as a field of its own, so the fields after it keep their places.
    Fields& add(const std::optional<std::int64_t>& n) {
        if (n)
            return add(*n);
        text_ += " -";
        return *this;
    }
    // Bytes as they are, but for blanks, controls, '%' and what is beyond ASCII: %XX. A '~'
    // first, so that an empty text is a field too.
    Fields& text(std::string_view bytes) {
        text_ += " ~";
        for (const char c : bytes) {
            // As a signed char, a byte from 0x80 up would be negative and index outside the digits
            // below.
            const auto u = static_cast<unsigned char>(c);
            // Blank and LF are among the encoded bytes, so a text stays one field on one line; '%'
            // is encoded so that reading back is unambiguous. The text "a b%" becomes ~a%20b%25.
            if (u <= 0x20 || u >= 0x7F || c == '%') {
                text_ += '%';
                text_ += "0123456789ABCDEF"[u >> 4];
                text_ += "0123456789ABCDEF"[u & 0xF];
            } else {
                text_ += c;
            }
        }
        return *this;
    }
    const std::string& line() const { return text_; }

  private:
    std::string text_;
};

void addReport(Fields& f, const OrderedReport& r) {
    const PositionReport& p = r.report;
    // The address is widened by hand: a 32-bit unsigned number matches none of the overloads
    // exactly, and the call would be ambiguous. The ten fields stand in the order in which
    // Reader::report() takes them.
    f.add(std::uint64_t{p.icao})
        .add(p.timeMs)
        .add(p.lat)
        .add(p.lon)
        .add(std::int64_t{p.altitudeFt})
        .add(p.hasAltitude)
        .add(p.onGround)
        .add(p.hasTime)
        .add(p.mlat)
        .add(r.order);
}

// What a line of a file whose checksum held cannot hold: the file is not what this program
// writes.
struct Unreadable {};

// Takes one line's fields from left to right; what is still unread stays in rest_. A field that
// does not fit throws Unreadable, which decodeSurveyState reports as a damaged file. It views the
// line without owning it, so the file's bytes must outlive it.
class Reader {
  public:
    explicit Reader(std::string_view line) : rest_(line) {}

    std::string_view word() {
        if (rest_.empty())
            throw Unreadable{};
        // Without a further blank, find gives npos and substr takes the rest as the last word.
        const std::size_t end = rest_.find(' ');
        const std::string_view w = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        // A blank at the start of what is left, as two in a row produce, gives an empty word.
        if (w.empty())
            throw Unreadable{};
        return w;
    }
    template <typename T> T integer() {
        const std::string_view w = word();
        T value{};
        const auto [end, error] = std::from_chars(w.data(), w.data() + w.size(), value);
        // The number must fill the word: 12x stops at the x and is refused. So are a value too
        // large for T and a minus sign before an unsigned one.
        if (error != std::errc() || end != w.data() + w.size())
            throw Unreadable{};
        return value;
    }
    bool flag() {
        const std::string_view w = word();
        if (w != "0" && w != "1")
            throw Unreadable{};
        return w == "1";
    }
    double real() {
        const std::string_view w = word();
        double value = 0;
        const auto [end, error] =
            std::from_chars(w.data(), w.data() + w.size(), value, std::chars_format::hex);
        if (error != std::errc() || end != w.data() + w.size())
            throw Unreadable{};
        return value;
    }
    std::optional<std::int64_t> optionalInteger() {
        // A dash means none when it is the whole word; -5 begins with one too and goes on to
        // integer().
        if (rest_.starts_with("- ") || rest_ == "-") {
            word();
            return std::nullopt;
        }
        return integer<std::int64_t>();
    }
    std::string text() {
        const std::string_view w = word();
        // The '~' tells an empty text, a lone "~", from a missing field; the loop below starts
        // after it.
        if (!w.starts_with('~'))
            throw Unreadable{};
        std::string bytes;
        for (std::size_t i = 1; i < w.size(); ++i) {
            if (w[i] != '%') {
                bytes += w[i];
                continue;
            }
            // i + 2 is the second digit's place and must lie in the word: "~%2" has 3 characters
            // and its '%' at 1, so 3 >= 3 refuses it.
            if (i + 2 >= w.size())
                throw Unreadable{};
            unsigned value = 0;
            const auto [end, error] =
                std::from_chars(w.data() + i + 1, w.data() + i + 3, value, 16);
            // Both digits must be taken: %2G stops after the 2 and is refused.
            if (error != std::errc() || end != w.data() + i + 3)
                throw Unreadable{};
            bytes += static_cast<char>(value);
            // Skips the two digits; the loop's own step moves past the '%'.
            i += 2;
        }
        return bytes;
    }
    OrderedReport report() {
        // Every call takes the next field, so the order of these statements is the record's
        // layout, the same as in addReport.
        OrderedReport r;
        PositionReport& p = r.report;
        p.icao = integer<std::uint32_t>();
        p.timeMs = integer<std::int64_t>();
        p.lat = real();
        p.lon = real();
        p.altitudeFt = integer<std::int32_t>();
        p.hasAltitude = flag();
        p.onGround = flag();
        p.hasTime = flag();
        p.mlat = flag();
        r.order = integer<std::uint64_t>();
        return r;
    }
    bool atEnd() const { return rest_.empty(); }
    // Fields left over mean a record of another layout; they are refused, not ignored.
    void end() const {
        if (!rest_.empty())
            throw Unreadable{};
    }

  private:
    std::string_view rest_;
};

// For messages: decimal numbers as a user would type them, while the file itself holds hexadecimal
// ones.
std::string shortest(double value) {
    std::string text;
    coverage::appendShortest(text, value);
    return text;
}

// Which of the survey's settings the file was made with, if not these: what it says.
std::optional<std::string> otherSettings(const SurveySettings& saved, const SurveySettings& now) {
    // The saved distances and bearings belong to the saved station, so another one cannot go on
    // with this table. The values are compared exactly, and the first difference found is the one
    // told.
    if (saved.station.lat != now.station.lat || saved.station.lon != now.station.lon)
        return "the survey of another station (" + shortest(saved.station.lat) + ", " +
               shortest(saved.station.lon) + "; this one is " + shortest(now.station.lat) + ", " +
               shortest(now.station.lon) + "): give that station's --lat and --lon";
    if (saved.maxRangeNm != now.maxRangeNm)
        return "surveyed with --max-range " + shortest(saved.maxRangeNm) +
               " (this run: " + shortest(now.maxRangeNm) + "): give the same --max-range";
    if (saved.confirm != now.confirm)
        return saved.confirm ? "surveyed with each report confirmed (this run: --no-confirm): "
                               "leave out --no-confirm"
                             : "surveyed with --no-confirm (this run confirms): give --no-confirm";
    if (saved.mlat != now.mlat)
        return saved.mlat ? "surveyed with --mlat (this run: without): give --mlat"
                          : "surveyed without --mlat (this run: with): leave out --mlat";
    return std::nullopt;
}

std::vector<std::string_view> linesOf(std::string_view body) {
    std::vector<std::string_view> lines;
    // An LF at the end adds no empty line, and a last line without one still counts: "a", LF, "b"
    // gives two lines with or without a closing LF. An empty body gives none.
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        lines.push_back(body.substr(0, end));
        body = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
    }
    return lines;
}

// Records are told apart by their key. Their order is free but for two rules: report and untimed
// belong to the window line last read, and nothing may follow the end line. A record that is
// absent leaves its members at their defaults.
SavedSurvey parseBody(const std::vector<std::string_view>& lines) {
    SavedSurvey saved;
    AccumulatorState& s = saved.survey;
    ConfirmationState::Window* window = nullptr;
    bool ended = false;
    // The first two lines, name and version, are read already.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        // Reached with ended set when a line follows the end line, even an empty one.
        if (ended)
            throw Unreadable{};
        Reader r(lines[i]);
        const std::string_view key = r.word();
        if (key == "station") {
            saved.settings.station.lat = r.real();
            saved.settings.station.lon = r.real();
        } else if (key == "max-range") {
            saved.settings.maxRangeNm = r.real();
        } else if (key == "confirm") {
            saved.settings.confirm = r.flag();
        } else if (key == "mlat") {
            saved.settings.mlat = r.flag();
        } else if (key == "input") {
            saved.inputs.push_back(r.text());
        } else if (key == "counts") {
            SurveyCounts& n = s.counts;
            n.lines = r.integer<std::uint64_t>();
            n.positionReports = r.integer<std::uint64_t>();
            n.counted = r.integer<std::uint64_t>();
            n.malformed = r.integer<std::uint64_t>();
            n.beyondRange = r.integer<std::uint64_t>();
            n.mlat = r.integer<std::uint64_t>();
            n.untimed = r.integer<std::uint64_t>();
        } else if (key == "times") {
            s.firstTimeMs = r.optionalInteger();
            s.lastTimeMs = r.optionalInteger();
            s.latestMs = r.optionalInteger();
        } else if (key == "unread") {
            s.unread.lines = r.integer<std::uint64_t>();
            s.unread.anyRead = r.flag();
        } else if (key == "unread-first" || key == "malformed") {
            // Both keys have the same four fields. There is one first unread line, while malformed
            // lines are appended in the file's order.
            QuotedLine q;
            q.input = r.text();
            q.lineNumber = r.integer<std::uint64_t>();
            q.text = r.text();
            q.reason = r.text();
            if (key == "malformed")
                s.firstMalformed.push_back(std::move(q));
            else
                s.unread.first = std::move(q);
        } else if (key == "point") {
            AccumulatorState::Holder h;
            h.layer = r.integer<int>();
            h.bucket = r.integer<int>();
            FarthestPosition& p = h.position;
            p.lat = r.real();
            p.lon = r.real();
            p.distanceNm = r.real();
            p.bearing = r.real();
            p.altitudeFt = r.integer<std::int32_t>();
            p.hasAltitude = r.flag();
            p.timeMs = r.integer<std::int64_t>();
            p.icao = r.integer<std::uint32_t>();
            p.order = r.integer<std::uint64_t>();
            // A matching checksum says nothing about ranges, so a row or bucket outside the table
            // is refused before it can serve as an index.
            if (h.layer < 0 || h.layer >= kSurveyLayers || h.bucket < 0 || h.bucket >= kBuckets)
                throw Unreadable{};
            s.table.push_back(h);
        } else if (key == "not-confirmed") {
            s.confirmation.notConfirmed = r.integer<std::uint64_t>();
        } else if (key == "window") {
            // emplace_back may move the older windows; the pointer into them is replaced in the
            // same statement.
            window = &s.confirmation.windows.emplace_back();
            window->icao = r.integer<std::uint32_t>();
        } else if (key == "report") {
            // A report needs a window line before it, and no window takes more than
            // kConfirmationWindow reports.
            if (!window || window->reports.size() >= kConfirmationWindow)
                throw Unreadable{};
            ConfirmationState::Waiting w;
            w.pending = r.flag();
            w.ordered = r.report();
            window->reports.push_back(w);
        } else if (key == "untimed") {
            // At most one untimed record a window; a second one is refused, not allowed to
            // overwrite the first.
            if (!window || window->untimed)
                throw Unreadable{};
            ConfirmationState::Untimed u;
            u.latestIsLast = r.flag();
            u.waiting = r.flag();
            u.latest = r.report();
            window->untimed = u;
        } else if (key == "retired") {
            // The first address is read before asking for the end, so a retired line without one
            // is refused.
            do
                s.confirmation.retired.push_back(r.integer<std::uint32_t>());
            while (!r.atEnd());
        } else if (key == "end") {
            ended = true;
        } else {
            throw Unreadable{};
        }
        // Holds for every kind of record, the end line included: nothing may stand behind the
        // fields that were read.
        r.end();
    }
    // A body without its end line is refused even when the checksum matches.
    if (!ended)
        throw Unreadable{};
    return saved;
}

} // namespace

std::string encodeSurveyState(const SavedSurvey& saved) {
    std::string body;
    const auto line = [&body](const Fields& f) {
        body += f.line();
        body += '\n';
    };
    // Name and version have fixed places, the first two lines, because decodeSurveyState reads
    // them before it relies on anything else in the file.
    body += kMagic;
    body += '\n';
    line(Fields("version").add(kSurveyStateVersion));
    const SurveySettings& settings = saved.settings;
    line(Fields("station").add(settings.station.lat).add(settings.station.lon));
    line(Fields("max-range").add(settings.maxRangeNm));
    line(Fields("confirm").add(settings.confirm));
    line(Fields("mlat").add(settings.mlat));
    for (const std::string& input : saved.inputs)
        line(Fields("input").text(input));
    const AccumulatorState& s = saved.survey;
    const SurveyCounts& n = s.counts;
    line(Fields("counts")
             .add(n.lines)
             .add(n.positionReports)
             .add(n.counted)
             .add(n.malformed)
             .add(n.beyondRange)
             .add(n.mlat)
             .add(n.untimed));
    line(Fields("times").add(s.firstTimeMs).add(s.lastTimeMs).add(s.latestMs));
    line(Fields("unread").add(s.unread.lines).add(s.unread.anyRead));
    const auto quoted = [&line](const char* key, const QuotedLine& q) {
        line(Fields(key).text(q.input).add(q.lineNumber).text(q.text).text(q.reason));
    };
    // No line is written when there is none, and parseBody then leaves the member empty.
    if (s.unread.first)
        quoted("unread-first", *s.unread.first);
    for (const QuotedLine& q : s.firstMalformed)
        quoted("malformed", q);
    for (const AccumulatorState::Holder& h : s.table) {
        const FarthestPosition& p = h.position;
        line(Fields("point")
                 .add(h.layer)
                 .add(h.bucket)
                 .add(p.lat)
                 .add(p.lon)
                 .add(p.distanceNm)
                 .add(p.bearing)
                 .add(std::int64_t{p.altitudeFt})
                 .add(p.hasAltitude)
                 .add(p.timeMs)
                 .add(std::uint64_t{p.icao})
                 .add(p.order));
    }
    line(Fields("not-confirmed").add(s.confirmation.notConfirmed));
    // A window's reports and its untimed record must follow its own line directly, as parseBody
    // puts them into the window it read last. The window's end is not marked: the next window line
    // or another record follows.
    for (const ConfirmationState::Window& w : s.confirmation.windows) {
        line(Fields("window").add(std::uint64_t{w.icao}));
        for (const ConfirmationState::Waiting& waiting : w.reports) {
            Fields f("report");
            f.add(waiting.pending);
            addReport(f, waiting.ordered);
            line(f);
        }
        if (w.untimed) {
            Fields f("untimed");
            f.add(w.untimed->latestIsLast).add(w.untimed->waiting);
            addReport(f, w.untimed->latest);
            line(f);
        }
    }
    const std::vector<std::uint32_t>& retired = s.confirmation.retired;
    // 40 addresses give lines of 16, 16 and 8. Without addresses no line is written, as the reader
    // would refuse an empty one.
    for (std::size_t at = 0; at < retired.size(); at += kAddressesPerLine) {
        Fields f("retired");
        for (std::size_t i = at; i < std::min(retired.size(), at + kAddressesPerLine); ++i)
            f.add(std::uint64_t{retired[i]});
        line(f);
    }
    body += "end\n";
    // Taken over everything so far, the end line and its LF included; decodeSurveyState cuts the
    // body at the same place.
    const std::uint32_t crc = crc32Of(body);
    body += kChecksumKey;
    body += hex32(crc);
    body += '\n';
    return body;
}

SavedSurvey decodeSurveyState(std::string_view bytes, const std::string& name,
                              const SurveySettings& settings) {
    // fail and damaged make the exception but do not throw it; that is left to the place that uses
    // them.
    const auto fail = [&name](const std::string& what) -> StateFileError {
        return StateFileError(name + ": " + what);
    };
    const auto damaged = [&](const std::string& how) {
        return fail("the survey state is damaged (" + how + ")" + std::string(kAdvice));
    };
    if (bytes.empty())
        throw damaged("the file is empty");
    // Tested before the name line, which would otherwise have such a file called something other
    // than a survey state.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; }))
        throw damaged("it holds only zero bytes");
    // The bytes are not empty here, so there is at least one line and front() is valid.
    const std::vector<std::string_view> lines = linesOf(bytes);
    if (lines.front() != kMagic)
        throw fail("not a survey state of rangeconv (its first line is not '" +
                   std::string(kMagic) +
                   "'); it is left as it is: give --state a file of the survey's own");
    int version = 0;
    {
        const std::string_view line = lines.size() > 1 ? lines[1] : std::string_view{};
        const std::string_view number =
            line.starts_with("version ") ? line.substr(8) : std::string_view{};
        const auto [end, error] =
            std::from_chars(number.data(), number.data() + number.size(), version);
        // The number must fill the rest of the line and be at least 1; "version 2x" and "version
        // 0" are refused alike. A missing second line arrives here as an empty number.
        if (number.empty() || error != std::errc() || end != number.data() + number.size() ||
            version < 1)
            throw damaged("no version on its second line");
    }
    // Tested before the checksum and the records: a newer format may differ in both, and it should
    // be told as newer, not as damaged.
    if (version > kSurveyStateVersion)
        throw fail("the survey state is of a newer format (version " + std::to_string(version) +
                   "; this rangeconv reads version " + std::to_string(kSurveyStateVersion) +
                   "); it is left as it is: run the rangeconv that wrote it, or move it away to "
                   "start the survey afresh");
    // The checksum's line is the last, after the last LF of the body.
    if (!bytes.ends_with('\n'))
        throw damaged("cut short: it does not end with its checksum");
    // The search starts before the closing LF. Of 100 bytes the last LF is at 99; a checksum line
    // of 14 characters begins at 85, and the body is the first 85 bytes, with its own LF at 84.
    const std::size_t lastStart = bytes.rfind('\n', bytes.size() - 2) + 1;
    const std::string_view last = bytes.substr(lastStart, bytes.size() - 1 - lastStart);
    if (!last.starts_with(kChecksumKey) || last.size() != kChecksumKey.size() + 8)
        throw damaged("cut short: it does not end with its checksum");
    // Until this matches, nothing but the first two lines has been interpreted.
    if (last.substr(kChecksumKey.size()) != hex32(crc32Of(bytes.substr(0, lastStart))))
        throw damaged("its checksum does not match what it holds");
    SavedSurvey saved;
    try {
        saved = parseBody(linesOf(bytes.substr(0, lastStart)));
    } catch (const Unreadable&) {
        throw damaged("a line that this rangeconv does not write");
    }
    // The file's settings are known only now. A difference is no damage, so the message names the
    // option to change or another file.
    if (const std::optional<std::string> other = otherSettings(saved.settings, settings))
        throw fail(*other + ", or another --state file; the file is left as it is");
    return saved;
}

std::optional<std::string> readStateFile(const std::string& path) {
    // Taken before the attempt to open, so that "not there" rests on two answers: this one and the
    // error of opening.
    const portable::FileStamp stamp = portable::fileStamp(path);
    // Cleared so that a failure which sets no errno is seen as 0 below and told as an input/output
    // error, not as some older one.
    errno = 0;
    std::FILE* raw = portable::openFile(path, "rb");
    if (!raw) {
        // Kept at once, since the calls that follow may change errno.
        const int error = errno;
        if (error == ENOENT && !stamp.exists) {
            // Nothing there yet, but the folder must be, to take the first write.
            const std::size_t start = portable::nameStart(path);
            // Without its last separator, but for a root ("/", "C:\\").
            const bool root = start == 1 || (start >= 2 && path[start - 2] == ':');
            // "a.state" gives ".", "dir/a.state" gives "dir". For "/a.state" the name starts at 1
            // and the separator stays, as without it the folder would be an empty text.
            const std::string folder = start == 0 ? "." : path.substr(0, root ? start : start - 1);
            if (portable::fileStamp(folder).exists)
                return std::nullopt;
            throw StateFileError(path + ": cannot write the survey state there: its folder " +
                                 folder + " does not exist");
        }
        throw StateFileError(
            path + ": cannot read the survey state: " + portable::errorText(error ? error : EIO));
    }
    // Closes the file on each way out, the exception below included.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(raw, std::fclose);
    std::string bytes;
    char buffer[64 * 1024];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        bytes.append(buffer, n);
        // A short read means the end or an error; ferror after the loop tells which.
        if (n < sizeof buffer)
            break;
    }
    if (std::ferror(file.get()))
        throw StateFileError(
            path + ": cannot read the survey state: " + portable::errorText(errno ? errno : EIO));
    // An empty file gives an empty text, not nullopt: decodeSurveyState then refuses it, where a
    // missing file would let the survey start afresh.
    return bytes;
}

} // namespace rangeconv::survey
