#include "conversion/layered_outline_reader.h"

#include "conversion/errors.h"
#include "conversion/input_file.h"
#include "conversion/kml_layout.h"
#include "conversion/number_text.h"
#include "conversion/output_text.h"

#include <utility>

namespace rangeconv {

const std::array<LayerInfo, 5> kLayers = {{
    {25, "{ Layer 25 = GND to 9999 ft }", "QELM25", "ff0000ff"},
    {26, "{ Layer 26 = 10000 to 19999 ft }", "QELM26", "ff00aaff"},
    {27, "{ Layer 27 = 20000 to 29999 ft }", "QELM27", "ffffaa55"},
    {28, "{ Layer 28 = above 30000 ft }", "QELM28", "ff00ff00"},
    {29, "{ Layer 29 = all data }", "QELM", "ff00ffff"},
}};

namespace {

constexpr int kBearings = 360;
constexpr double kNoData = 440; // sbsplotter's distance for a bearing without reception

// The n characters after the first marker; empty when the marker is missing, which then
// fails the number rule like any other unusable field.
std::string_view fieldAfter(std::string_view line, std::string_view marker, std::size_t n) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos)
        return {};
    return line.substr(at + marker.size(), n);
}

// Index of the "+" or "-" that starts the signed longitude; a sign in front of the latitude
// is never the separator.
std::size_t separatorOf(std::string_view position) {
    std::size_t at = position.find('+', 1);
    if (at == std::string_view::npos)
        at = position.find('-', 1);
    return at;
}

} // namespace

std::string kmlNameForOutFile(std::string_view path) {
    std::string name;
    name.reserve(path.size());
    std::size_t i = 0;
    while (i < path.size()) {
        if (i + 4 <= path.size() && path[i] == '.' && (path[i + 1] | 0x20) == 'o' &&
            (path[i + 2] | 0x20) == 'u' && (path[i + 3] | 0x20) == 't') {
            name += ".kml";
            i += 4;
        } else {
            name += path[i++];
        }
    }
    return name;
}

std::string_view longitudeText(std::string_view position, std::size_t separator) {
    std::string_view longitude = position.substr(separator);
    if (longitude.starts_with("+-"))
        longitude.remove_prefix(1);
    return longitude;
}

LayeredWalk::LayeredWalk(DataCheckReport report) : report_(std::move(report)) {}

std::string LayeredWalk::readCounted(InputFile& in) {
    std::string line = in.readLine();
    ++lineNumber_;
    return line;
}

void LayeredWalk::walkFile(InputFile& in, LayerRecords& into) {
    lineNumber_ = 1;
    found_ = {};
    while (!in.eof()) {
        const std::string line = readCounted(in);
        for (std::size_t i = 0; i < kLayers.size(); ++i) {
            if (line != kLayers[i].header)
                continue;
            found_[i] = true;
            if (into.begin(i, line)) {
                walkLayer(in, into);
                into.end();
            }
            break;
        }
    }
}

void LayeredWalk::walkLayer(InputFile& in, LayerRecords& into) {
    readCounted(in); // the layer's type line
    for (int k = 0; k < kBearings; ++k) {
        const std::string comment = readCounted(in);
        const std::int32_t angle = parseInteger(fieldAfter(comment, "trk=", 3));
        const double distance = parseDecimal(fieldAfter(comment, "d=", 5));
        if (distance >= kNoData) {
            readCounted(in);
            into.noReception(k);
            continue;
        }
        if (angle != k) {
            if (report_)
                report_("Not FOUND ANGLE Data! Need:" + std::to_string(k) + " Readed:" +
                        std::to_string(angle) + " in Line:" + std::to_string(lineNumber_) + " : " +
                        messageExcerpt(comment));
            return;
        }
        if (comment.empty() || comment.front() != '{') {
            if (report_)
                report_("BAD Squence! Need { line IN:" + std::to_string(lineNumber_) + " : " +
                        messageExcerpt(comment) + " ANGLE:" + std::to_string(k));
            return;
        }
        const std::string position = readCounted(in);
        const std::size_t separator = separatorOf(position);
        if (separator == std::string::npos)
            throw ConversionError("'" + messageExcerpt(position) +
                                  "' is not a valid position value");
        into.position(k, position, separator);
    }
}

// The KML's tuples: each position as it stands in the file (but a western longitude's "+-",
// which no KML reader takes for a number), and for a bearing without data the previous tuple
// once more.
class LayeredOutlineReader::Tuples : public LayerRecords {
  public:
    // job is null where a single layer is walked, with no header of its own.
    Tuples(LayeredOutlineReader& reader, const LayeredConversion* job)
        : reader_(reader), job_(job) {}

    bool begin(std::size_t index, const std::string& header) override {
        if (!job_ || !job_->ticked[index])
            return false;
        reader_.MakePlaceMarkStart(job_->airport + " " + header, kLayers[index].styleId.substr(4));
        tuple_.clear();
        return true;
    }

    void position(int, const std::string& position, std::size_t separator) override {
        const std::string_view text = position;
        tuple_ = xmlEscape(longitudeText(text, separator)) + "," +
                 xmlEscape(text.substr(0, separator)) + ",0";
        reader_.out_.add(tuple_);
    }

    void noReception(int) override {
        // Before the first real position there is nothing to repeat; an empty tuple would be
        // no coordinate at all.
        if (!tuple_.empty())
            reader_.out_.add(tuple_);
    }

    void end() override { reader_.MakePlaceMarkEnd(); }

  private:
    LayeredOutlineReader& reader_;
    const LayeredConversion* job_;
    std::string tuple_; // the last position written, repeated for bearings without data
};

LayeredOutlineReader::LayeredOutlineReader(OutputText& out, DataCheckReport report)
    : out_(out), walk_(std::move(report)) {}

void addLayeredKmlHead(OutputText& out, const LayeredConversion& job) {
    addKmlHead(out);
    out.add("\t<name>OUT Diagram - " + xmlEscape(job.outputName) + "</name>");
    for (std::size_t i = 0; i < kLayers.size(); ++i)
        if (job.ticked[i])
            addLineStyle(out, kLayers[i].styleId, kLayers[i].colour);
    if (job.includeHome)
        addHomePlacemark(out, job.airport, job.latText, job.lonText);
}

void LayeredOutlineReader::write(const LayeredConversion& job) {
    addLayeredKmlHead(out_, job);
    InputFile in(job.path, "layered outline file");
    Tuples tuples(*this, &job);
    walk_.walkFile(in, tuples);
    addKmlTail(out_);
}

void LayeredOutlineReader::MakePlaceMarkStart(std::string_view name, std::string_view styleSuffix) {
    addLineStringStart(out_, name, "#QELM" + std::string(styleSuffix));
}

void LayeredOutlineReader::MakePlaceMarkEnd() {
    addLineStringEnd(out_);
}

void LayeredOutlineReader::ProcessLayer(InputFile& in) {
    Tuples tuples(*this, nullptr);
    walk_.walkLayer(in, tuples);
}

} // namespace rangeconv
