/*
 * Writes the KML document from top to bottom: head, style, folder, optional home placemark, then
 * one line string with a tuple for each line read. The closing parts come after the loop, so a
 * throw while reading leaves the elements open in out.
 */
#include "conversion/input_file.h"
#include "conversion/kml_layout.h"
#include "conversion/number_text.h"
#include "conversion/output_text.h"
#include "conversion/range_conversion.h"

namespace rangeconv {

void writeRangeKml(const RangeConversion& job, const Clock& clock, OutputText& out) {
    addKmlHead(out);
    out.add("\t<name>RadarBox Diagram</name>");
    // The line string below refers to this style as "#QELM", so the two names must change
    // together.
    addLineStyle(out, "QELM", kRedLine);
    out.add("\t\t<Folder>");
    out.add("\t\t\t<name>Date: " + kmlStamp(clock()) + "</name>");
    if (job.includeHome)
        addHomePlacemark(out, "Home", job.latText, job.lonText);
    addLineStringStart(out, "Diagram " + kmlStamp(clock()), "#QELM");

    const RangePlacement from(job.home, job.placement);
    InputFile in(job.path, "range file");
    std::string raw;
    for (std::int32_t k = 0; !in.eof(); ++k) {
        in.readLine(raw);
        getGEcoord(out, from, k, parseInteger(raw));
    }
    addLineStringEnd(out);
    out.add("\t\t</Folder>");
    addKmlTail(out);
}

} // namespace rangeconv
