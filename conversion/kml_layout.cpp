/*
 * Appends the fixed parts of a KML document to an OutputText, one line per add. The functions keep
 * no state and check no nesting, so the order is up to the caller: head, styles and home
 * placemark, then start, tuples and end for each line string, and the tail last.
 */
#include "conversion/kml_layout.h"

#include "conversion/output_text.h"

namespace rangeconv {

// Quotes pass unchanged, so the result suits element text but not attribute values. Text that is
// already escaped is escaped again: "&lt;" becomes "&amp;lt;".
std::string xmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

void addKmlHead(OutputText& out) {
    out.add(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    out.add(R"(<kml xmlns="http://www.opengis.net/kml/2.2")"
            R"( xmlns:gx="http://www.google.com/kml/ext/2.2")"
            R"( xmlns:kml="http://www.opengis.net/kml/2.2")"
            R"( xmlns:atom="http://www.w3.org/2005/Atom">)");
    out.add("<Document>");
}

// id and colour go in as they are, so they must hold no markup characters; addLayeredKmlHead takes
// both from kLayers.
void addLineStyle(OutputText& out, std::string_view id, std::string_view colour) {
    out.add("\t<Style id=\"" + std::string(id) + "\">");
    out.add("\t\t<LineStyle>");
    out.add("\t\t\t<color>" + std::string(colour) + "</color>");
    out.add("\t\t\t<width>1</width>");
    out.add("\t\t</LineStyle>");
    out.add("\t</Style>");
}

void addHomePlacemark(OutputText& out, std::string_view name, std::string_view latText,
                      std::string_view lonText) {
    out.add("  <Placemark>");
    out.add("    <name>" + xmlEscape(name) + "</name>");
    out.add("    <description>Your Home Location");
    out.add("    </description>");
    out.add("    <Point>");
    // KML puts longitude before latitude, the reverse of the parameters, and altitude last: "48.9"
    // and "9.1" give "9.1,48.9,0".
    out.add("      <coordinates>" + xmlEscape(lonText) + "," + xmlEscape(latText) +
            ",0</coordinates>");
    out.add("    </Point>");
    out.add("  </Placemark>");
}

// styleUrl must bring its own "#" in front of an id written by addLineStyle, as in "#QELM25".
void addLineStringStart(OutputText& out, std::string_view name, std::string_view styleUrl) {
    out.add("\t\t\t<Placemark>");
    out.add("\t\t\t\t<name>" + xmlEscape(name) + "</name>");
    out.add("\t\t\t\t<styleUrl>" + std::string(styleUrl) + "</styleUrl>");
    out.add("\t\t\t\t<MultiGeometry>");
    out.add("\t\t\t\t\t<LineString>");
    out.add("\t\t\t\t\t\t<coordinates>");
}

void addLineStringEnd(OutputText& out) {
    out.add("\t\t\t\t\t\t</coordinates>");
    out.add("\t\t\t\t\t</LineString>");
    out.add("\t\t\t\t</MultiGeometry>");
    out.add("\t\t\t</Placemark>");
}

void addKmlTail(OutputText& out) {
    out.add("</Document>");
    out.add("</kml>");
}

} // namespace rangeconv
