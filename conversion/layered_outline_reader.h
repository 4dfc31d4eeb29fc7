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
    std::int32_t LineNumber() const { return lineNumber_; }

    /// Which of kLayers had a header in the file last written, ticked or not.
    const std::array<bool, 5>& layersFound() const { return found_; }

  private:
    std::string readCounted(InputFile& in);

    OutputText& out_;
    DataCheckReport report_;
    std::int32_t lineNumber_ = 1;
    std::array<bool, 5> found_{};
};

} // namespace rangeconv
