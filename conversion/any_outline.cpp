/*
 * Tells which outline format an input holds from its bytes, then hands the input to that format's
 * reader. Both steps go through a Source, which opens a path when asked for its content, or serves
 * standard input from one copy kept for the whole process. Detection makes the cheap test first:
 * two telling bytes decide whether the text is loaded whole as JSON or walked line by line for a
 * layer header. The reading step picks the reader by kind and, where that kind cannot do without a
 * station, checks the station before it touches the input.
 */
#include "conversion/any_outline.h"

#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "conversion/layered_outline_model.h"
#include "conversion/number_text.h"
#include "conversion/range_outline.h"
#include "coverage/format_error.h"
#include "coverage/geojson_outline.h"
#include "coverage/heywhatsthat_outline.h"
#include "coverage/json_outline.h"
#include "coverage/readsb_outline.h"
#include "coverage/vrs_outline.h"
#include "portable/files.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

namespace rangeconv {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

[[noreturn]] void failOpen(const std::string& path) {
    throw InputOutputError("Cannot open file \"" + path + "\". " + portable::errorText(errno));
}

[[noreturn]] void failRead(const std::string& path) {
    throw InputOutputError("Cannot read file \"" + path + "\". " + portable::errorText(errno));
}

// At most limit bytes from the file's current position; false on a read failure.
bool readAtMost(std::FILE* file, std::size_t limit, std::string& bytes) {
    bytes.clear();
    // A short read does not end the loop; a read of nothing does, and ferror then tells a failure
    // from the end. With a limit of 100000 the buffer grows by 65536 and then by at most 34464, so
    // memory follows what arrives and not the limit.
    while (bytes.size() < limit) {
        const std::size_t start = bytes.size();
        bytes.resize(start + std::min(kChunk, limit - start));
        const std::size_t got = std::fread(bytes.data() + start, 1, bytes.size() - start, file);
        bytes.resize(start + got);
        if (got == 0)
            return !std::ferror(file);
    }
    return true;
}

// Owns the handle and so cannot be copied: two owners would close it twice. When the constructor
// throws, the destructor does not run, so fclose is not given a null pointer.
class File {
  public:
    explicit File(const std::string& path) : path_(path), file_(portable::openFile(path, "rb")) {
        if (!file_)
            failOpen(path);
    }
    ~File() { std::fclose(file_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::string read(std::size_t limit) {
        std::string bytes;
        if (!readAtMost(file_, limit, bytes))
            failRead(path_);
        return bytes;
    }

  private:
    std::string path_;
    std::FILE* file_;
};

// One byte beyond the bound tells a file that is too long from one that just fits.
constexpr std::size_t kReadLimit = coverage::kMaxOutlineJsonBytes + 1;

struct StandardInput {
    std::string bytes;
    std::string readError; ///< empty when it was read
};

// Standard input can be read only once: detection and reading share what it gave.
const StandardInput& standardInput() {
    // A failure is stored, not thrown: a static whose initialiser throws is initialised again on
    // the next call, which would then read on in a stream already partly used up.
    static const StandardInput kept = [] {
        StandardInput in;
        if (!readAtMost(stdin, kReadLimit, in.bytes))
            in.readError = "Cannot read " + std::string(kStandardInputName) + ". " +
                           portable::errorText(errno);
        return in;
    }();
    return kept;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first two bytes that are neither blank nor the byte order mark in front: all that tells
// JSON, read a piece at a time so that a file of blanks costs no more than its reading.
class TellingBytes {
  public:
    void add(std::string_view piece) {
        // The mark is looked for in front of the first bytes alone, so the first piece must hold
        // all three of its bytes. A mark, a line feed, "{", a blank and a quote give the two bytes
        // {" as the result.
        if (seen_ == 0 && piece.starts_with("\xEF\xBB\xBF"))
            piece.remove_prefix(3);
        seen_ += piece.size();
        for (const char c : piece) {
            if (done())
                return;
            if (!isBlank(c))
                bytes_ += c;
        }
    }
    bool done() const { return bytes_.size() == 2; }
    std::size_t seen() const { return seen_; }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
    std::size_t seen_ = 0;
};

// The input by its path, or standard input from what it gave.
class Source {
  public:
    explicit Source(const std::string& path)
        : path_(path), stdin_(path == kStandardInputPath ? &standardInput() : nullptr) {
        if (stdin_ && !stdin_->readError.empty())
            throw InputOutputError(stdin_->readError);
    }

    // Leaves whole_ unset, so a range file is not held in memory just to be told from JSON. The
    // count of bytes seen ends the loop on input that is blank without end.
    std::string tellingBytes() const {
        TellingBytes telling;
        if (stdin_) {
            telling.add(stdin_->bytes);
            return telling.bytes();
        }
        File file(path_);
        while (!telling.done() && telling.seen() < kReadLimit) {
            const std::string piece = file.read(kChunk);
            if (piece.empty())
                break;
            telling.add(piece);
        }
        return telling.bytes();
    }

    // Read once, however often detection and the reader ask.
    const std::string& whole() const {
        if (stdin_)
            return stdin_->bytes;
        // A file over the bound is cut one byte past it, so its size still shows that it is too
        // long. The reference returned is good as long as the Source lives.
        if (!whole_)
            whole_ = File(path_).read(kReadLimit);
        return *whole_;
    }

    // Each call starts again at the first line, so the header search takes nothing away from the
    // reader that follows.
    std::unique_ptr<InputFile> lines(std::string_view kind) const {
        if (!stdin_)
            return std::make_unique<InputFile>(path_, kind);
        // The kept bytes were cut at the read limit; taken as lines they would pass for a
        // complete, shorter outline.
        if (stdin_->bytes.size() > coverage::kMaxOutlineJsonBytes)
            throw coverage::FormatError("the input is longer than " +
                                        std::to_string(coverage::kMaxOutlineJsonBytes) +
                                        " bytes: not an outline");
        return std::make_unique<InputFile>(
            InputFile::Bytes{std::string(kStandardInputName), stdin_->bytes}, kind);
    }

  private:
    std::string path_;
    const StandardInput* stdin_;
    mutable std::optional<std::string> whole_;
};

// Reads up to the first header, or to the end when there is none. A line must equal the header to
// the last byte, the same test LayeredWalk::walkFile makes. InputOutputError is not caught, so a
// file that cannot be read does not pass for a range file.
bool holdsLayerHeader(const Source& source) {
    try {
        const std::unique_ptr<InputFile> in = source.lines("layered outline file");
        std::string line;
        while (!in->eof()) {
            in->readLine(line);
            for (const LayerInfo& layer : kLayers)
                if (line == layer.header)
                    return true;
        }
    } catch (const ConversionError&) {
        // A line beyond the bound: no layered file, and the range reader says what it is.
    } catch (const coverage::FormatError&) {
        // Standard input beyond the bound: the reading says so.
    }
    return false;
}

InputKind detect(const Source& source) {
    if (coverage::looksLikeJsonObject(source.tellingBytes())) {
        switch (coverage::jsonOutlineKind(source.whole())) {
        case coverage::JsonOutlineKind::Readsb:
            return InputKind::Readsb;
        case coverage::JsonOutlineKind::Vrs:
            return InputKind::Vrs;
        case coverage::JsonOutlineKind::Heywhatsthat:
            return InputKind::Heywhatsthat;
        case coverage::JsonOutlineKind::GeoJson:
            return InputKind::GeoJson;
        case coverage::JsonOutlineKind::Unknown:
            return InputKind::UnknownJson;
        }
    }
    return holdsLayerHeader(source) ? InputKind::LayeredOutline : InputKind::RangeFile;
}

coverage::Station stationFor(InputKind kind, const ReadOptions& options) {
    if (!options.station)
        throw StationError("a " + std::string(inputKindName(kind)) +
                           " needs the station: give --lat and --lon");
    return checkedStation(*options.station);
}

coverage::Outline readAs(const Source& source, InputKind kind, const ReadOptions& options) {
    switch (kind) {
    case InputKind::RangeFile: {
        // The station comes first, so a missing one is reported before lines() opens anything. The
        // InputFile below is a temporary that lives to the end of its statement, long enough for
        // the reader.
        const coverage::Station station = stationFor(kind, options);
        return readRangeOutline(*source.lines("range file"), station, options.placement);
    }
    case InputKind::LayeredOutline: {
        const coverage::Station station = stationFor(kind, options);
        return readLayeredOutline(*source.lines("layered outline file"), station, options.report);
    }
    case InputKind::Readsb: {
        const coverage::Station station = stationFor(kind, options);
        return coverage::readReadsbOutline(source.whole(), station);
    }
    case InputKind::Vrs: {
        const coverage::Station station = stationFor(kind, options);
        return coverage::readVrsOutline(source.whole(), station);
    }
    case InputKind::Heywhatsthat:
        return coverage::readHeywhatsthatOutline(source.whole());
    case InputKind::GeoJson:
        // The station goes in as a callback, so a missing one is an error only if the reader asks
        // for it.
        return coverage::readGeoJsonOutline(source.whole(),
                                            [&] { return stationFor(kind, options); });
    case InputKind::UnknownJson:
        break;
    }
    // No return follows, so this call has to leave by an exception.
    coverage::refuseUnknownJsonOutline(source.whole());
}

} // namespace

std::string_view inputKindName(InputKind kind) {
    switch (kind) {
    case InputKind::RangeFile:
        return "range file";
    case InputKind::LayeredOutline:
        return "layered outline file";
    case InputKind::Readsb:
        return "readsb outline";
    case InputKind::Vrs:
        return "Virtual Radar Server polar plot";
    case InputKind::Heywhatsthat:
        return "heywhatsthat horizon";
    case InputKind::GeoJson:
        return "GeoJSON outline";
    case InputKind::UnknownJson:
        break;
    }
    return "JSON file";
}

coverage::Station checkedStation(coverage::Station station) {
    // Written as a negated range so that NaN is refused too: its comparisons are false, and a test
    // for "below -90 or above 90" would let it pass. The bounds themselves are valid: 90 passes,
    // 90.5 throws.
    if (!(station.lat >= -90 && station.lat <= 90))
        throw StationError("the station's latitude " + Num(station.lat) + " is outside [-90, 90]");
    if (!(station.lon >= -180 && station.lon <= 180))
        throw StationError("the station's longitude " + Num(station.lon) +
                           " is outside [-180, 180]");
    return station;
}

InputKind detectInput(const std::string& path) {
    // The Source ends with the call, so a later readOutlineAs opens a file anew, while standard
    // input comes from the kept bytes.
    return detect(Source(path));
}

coverage::Outline readAnyOutline(const std::string& path, const ReadOptions& options) {
    // One Source serves both steps, so JSON loaded for detection is parsed from the same bytes
    // without a second read.
    const Source source(path);
    return readAs(source, detect(source), options);
}

coverage::Outline readOutlineAs(InputKind kind, const std::string& path,
                                const ReadOptions& options) {
    return readAs(Source(path), kind, options);
}

} // namespace rangeconv
