/*
 * Writes the outline document straight into the sink: a fixed head of comment lines, then a
 * comment and a coordinate line for each line read, then the closing -1. Nothing is held back, so
 * a throw while the range file is read leaves the head and the earlier points in out.
 */
#include "conversion/input_file.h"
#include "conversion/maker.h"
#include "conversion/number_text.h"
#include "conversion/output_text.h"
#include "conversion/range_conversion.h"

namespace rangeconv {

void writeRangeOutline(const RangeConversion& job, std::string_view dir, const Clock& clock,
                       OutputText& out) {
    out.add("{ Plotfold - RadarBox Diagram Data - converted by " + std::string(kMakerName) + " (" +
            std::string(kMakerAddress) + ") }");
    if (job.includeHome)
        out.add("{ Home Latitude=" + job.latText + " Longitude=" + job.lonText + " }");
    out.add("{ " + std::string(dir) + "\\" + fileStamp(clock()) + ".out }");
    out.add("{ =============================}");
    out.add("{ Layer 29 = all data }");
    out.add("{ TYPE=CC - color of diagram line }");
    out.add("$TYPE=29");

    const RangePlacement from(job.home, job.placement);
    InputFile in(job.path, "range file");
    std::string raw;
    std::string comment;
    // k counts the lines from 0 and serves as the bearing in degrees. It is not wrapped at 360, so
    // the 361st line is labelled trk=360.
    for (std::int32_t k = 0; !in.eof(); ++k) {
        in.readLine(raw);
        comment.assign("{               trk=").append(std::to_string(k)).append(" - d= ");
        comment.append(raw).append("}");
        // The comment goes out first so that a bad value is left as the last line.
        out.add(comment);
        getcoord(out, from, k, parseInteger(raw));
    }
    out.add("-1");
    out.add("{ =============================}");
}

} // namespace rangeconv
