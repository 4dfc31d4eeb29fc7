#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rangeconv {

class InputFile;
class OutputText;

/// One selectable altitude layer of a layered outline file.
struct LayerInfo {
    int number;
    std::string_view header;  ///< the header line, matched exactly
    std::string_view styleId; ///< QELM25 ... QELM
    std::string_view colour;  ///< aabbggrr
};

/// Layers 25 to 29 in the order their styles are written.
extern const std::array<LayerInfo, 5> kLayers;

/// Index into kLayers for layer numbers 25 to 29.
constexpr std::size_t layerIndex(int number) {
    return static_cast<std::size_t>(number - 25);
}

struct LayeredConversion {
    std::string path;
    std::string outputName; ///< the document name
    std::array<bool, 5> ticked{false, false, false, false, true};
    bool includeHome = true;
    std::string airport; ///< Windows-1252, as typed
    std::string latText;
    std::string lonText;
};

/// Receives the two data-check messages; the conversion goes on after each.
using DataCheckReport = std::function<void(const std::string& message)>;

/// The document name of a layered file's KML: every ".out" in the path, in any letter case,
/// becomes ".kml".
std::string kmlNameForOutFile(std::string_view path);

/// The longitude of a position line, from its separator on, as the number it means:
/// sbsplotter writes a western longitude after a "+" separator ("44.427+-79.426"), and "+-"
/// reads as "-". Any other text is left as it stands.
std::string_view longitudeText(std::string_view position, std::size_t separator);

/// Where the walk through a layered file puts what it reads: the KML's line strings, or the
/// outline model.
class LayerRecords {
  public:
    virtual ~LayerRecords() = default;
    /// A layer header, kLayers[index]; true to walk the layer's records, false to pass on.
    virtual bool begin(std::size_t index, const std::string& header) = 0;
    /// Bearing k has reception; position is its line as read, the longitude from separator on.
    virtual void position(int k, const std::string& position, std::size_t separator) = 0;
    /// Bearing k has none: a distance of 440 or more.
    virtual void noReception(int k) = 0;
    /// The layer's records are over, all of them or up to a data check.
    virtual void end() = 0;
};

/// The reading of a layered outline file that its KML and its model are both made from: the
/// layer headers, each layer's type line and records, the two data checks, the line count.
class LayeredWalk {
  public:
    explicit LayeredWalk(DataCheckReport report);

    /// Reads the file to its end, layer by layer. Throws ConversionError on a bad field,
    /// InputOutputError on a read failure.
    void walkFile(InputFile& in, LayerRecords& into);
    /// Reads one layer after its header; stops the layer early, with a report, on a data
    /// check.
    void walkLayer(InputFile& in, LayerRecords& into);

    /// Lines read so far plus one.
    std::int32_t LineNumber() const { return lineNumber_; }
    /// Which of kLayers had a header in the file last walked.
    const std::array<bool, 5>& layersFound() const { return found_; }

  private:
    std::string readCounted(InputFile& in);

    DataCheckReport report_;
    std::int32_t lineNumber_ = 1;
    std::array<bool, 5> found_{};
};

/// The layered KML down to its first line string: the document's name, the styles of the
/// ticked layers, the home placemark when it is included.
void addLayeredKmlHead(OutputText& out, const LayeredConversion& job);

/// Writes the KML of the ticked layers of an sbsplotter layered outline file.
class LayeredOutlineReader {
  public:
    LayeredOutlineReader(OutputText& out, DataCheckReport report);

    /// Appends the whole document. Throws ConversionError on a bad field, InputOutputError on
    /// a file that cannot be read; lines appended before the failure stay.
    void write(const LayeredConversion& job);

    /// Opens one layer's line string: <Placemark> down to <coordinates>.
    void MakePlaceMarkStart(std::string_view name, std::string_view styleSuffix);
    /// Reads one layer after its header and appends its tuples; stops the layer early, with a
    /// report, on a data check.
    void ProcessLayer(InputFile& in);
    /// Closes the line string opened by MakePlaceMarkStart.
    void MakePlaceMarkEnd();

    /// Lines read so far plus one.
    std::int32_t LineNumber() const { return walk_.LineNumber(); }

    /// Which of kLayers had a header in the file last written, ticked or not.
    const std::array<bool, 5>& layersFound() const { return walk_.layersFound(); }

  private:
    class Tuples;

    OutputText& out_;
    LayeredWalk walk_;
};

} // namespace rangeconv
