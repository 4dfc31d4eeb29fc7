#include "coverage/svg_diagram.h"

#include "coverage/coverage_stats.h"
#include "coverage/geodesy.h"
#include "coverage/writer_text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace rangeconv::coverage {

namespace {

constexpr double kPlotRadius = 340;
constexpr double kCentreX = 410;
constexpr double kCentreY = 440;
constexpr double kLegendX = 800;
constexpr double kLegendY = 110;
constexpr double kLegendRow = 38;
constexpr double kMinWidth = 960;
constexpr double kMinHeight = 820;
// Legend text is measured by guess, no font being at hand: a generous average for 13 px.
constexpr double kLegendCharWidth = 7.5;
constexpr int kTitleX = 24;
constexpr int kTitleFontPx = 20;

// A diagram without points is drawn to this range; nearer than kLeastNm no scale is worth a
// ring.
constexpr double kNoDataNm = 50;
constexpr double kLeastNm = 1;

// The advance widths of ASCII 32 to 126 in thousandths of an em, each the larger of the first
// two faces of kFont (Liberation Sans, DejaVu Sans); Arial and Helvetica share the first's.
// clang-format off
constexpr unsigned short kAsciiWidths[95] = {
     318, 401, 460, 838, 637, 951, 780, 275, 391, 391, 500, 838, 318, 361, 318, 337, // space to /
     637, 637, 637, 637, 637, 637, 637, 637, 637, 637, 337, 337, 838, 838, 838, 557, // 0 to ?
    1016, 685, 687, 723, 771, 667, 611, 778, 752, 295, 500, 667, 558, 863, 749, 788, // @ to O
     667, 788, 723, 667, 611, 732, 685, 989, 686, 667, 686, 391, 337, 391, 838, 557, // P to _
     500, 613, 635, 550, 635, 616, 353, 635, 634, 278, 278, 580, 278, 975, 634, 612, // ` to o
     635, 635, 412, 521, 393, 634, 592, 818, 592, 592, 525, 637, 337, 637, 838,      // p to ~
};
// clang-format on

// The width a character takes in those faces, never less: the title's own characters beyond
// ASCII as measured, any other a whole em, as wide as the widest letters of any script.
double characterEms(char32_t c) {
    if (c >= 32 && c <= 126)
        return kAsciiWidths[c - 32] / 1000.0;
    switch (c) {
    case U'\u00B0': // °
        return 0.5;
    case U'\u00B7': // ·
        return 0.318;
    default:
        return 1.0;
    }
}

double textEms(const std::vector<TextCharacter>& text) {
    double ems = 0;
    for (const TextCharacter& c : text)
        ems += characterEms(c.codePoint);
    return ems;
}

std::string joined(const std::vector<TextCharacter>& text, std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i)
        out += text[i].bytes;
    return out;
}

// The name, or as much of its start and end around an ellipsis as fits in `ems`; the end
// holds what tells files apart as often as the start (a date, the extension).
std::string fittedName(std::string_view name, double ems) {
    const std::vector<TextCharacter> all = characters(name);
    if (all.empty() || textEms(all) <= ems)
        return std::string(name);
    const char32_t kEllipsis = U'\u2026';
    ems -= characterEms(kEllipsis);
    // widths[i]: the first i characters.
    std::vector<double> widths{0};
    for (const TextCharacter& c : all)
        widths.push_back(widths.back() + characterEms(c.codePoint));
    const std::size_t n = all.size();
    for (std::size_t keep = n - 1; keep > 0; --keep) {
        const std::size_t head = (keep + 1) / 2;
        const std::size_t tail = keep / 2;
        if (widths[head] + (widths[n] - widths[n - tail]) <= ems)
            return joined(all, 0, head) + "\xE2\x80\xA6" + joined(all, n - tail, n);
    }
    return "\xE2\x80\xA6";
}

// Dark as a radar scope: the classic layer colours, made for globe imagery, are bright yellow,
// green and orange that a white page washes out.
constexpr std::string_view kBackground = "#111827";
constexpr std::string_view kGrid = "#3b4658";
constexpr std::string_view kText = "#e5e7eb";
constexpr std::string_view kDimText = "#9aa5b5";
constexpr std::string_view kFont = "Liberation Sans, DejaVu Sans, Arial, Helvetica, sans-serif";

// A non-finite value throws in appendFixed, which is how a NaN or infinite bearing is caught: its
// sine is NaN, and so is the coordinate made from it.
std::string px(double value) {
    std::string text;
    appendFixed(text, value, 2);
    return text;
}

std::string escaped(std::string_view text) {
    std::string out;
    appendXmlEscaped(out, text);
    return out;
}

// No point on the ellipsoid lies farther from another than the antipode, 20004 km.
constexpr double kAntipodeNm = 20004e3 / kMetresPerNauticalMile;

// Ring steps are mantissa times ten to the exponent: kept apart, a label is written from
// whole numbers, never from a sum that 0.2 + 0.2 + 0.2 makes 0.6000000000000001.
struct RingStep {
    int mantissa = 1; ///< 1, 2 or 5
    int exponent = 0;

    double nm() const {
        double scale = 1;
        for (int i = 0; i < std::abs(exponent); ++i)
            scale *= 10;
        return exponent < 0 ? mantissa / scale : mantissa * scale;
    }
    /// "0.6 NM", "150 NM".
    std::string label(int ring) const {
        std::string digits = std::to_string(ring * mantissa);
        if (exponent >= 0)
            return digits + std::string(static_cast<std::size_t>(exponent), '0') + " NM";
        const std::size_t decimals = static_cast<std::size_t>(-exponent);
        if (digits.size() <= decimals)
            digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, '.');
        while (digits.back() == '0')
            digits.pop_back();
        if (digits.back() == '.')
            digits.pop_back();
        return digits + " NM";
    }
};

struct RingChoice {
    RingStep step;
    int rings = 0;
};

// Of the 1-2-5 steps that give four to seven rings reaching the farthest point with the outer
// ring no farther than twice it, the one whose outer ring is nearest. Between 1 NM and the
// antipode there always is one: the steps from a seventh to a half of the range span more
// than 2.5 times.
RingChoice ringsFor(double farthest) {
    RingChoice best;
    double bestOuter = 0;
    for (int exponent = -1; exponent <= 4; ++exponent)
        for (const int mantissa : {1, 2, 5}) {
            const RingStep step{mantissa, exponent};
            const int rings = std::max(4, static_cast<int>(std::ceil(farthest / step.nm())));
            const double outer = rings * step.nm();
            if (rings > 7 || outer > 2 * farthest)
                continue;
            if (best.rings == 0 || outer < bestOuter) {
                best = {step, rings};
                bestOuter = outer;
            }
        }
    return best;
}

// The largest range in the outline, 0 when there are no points. The range test is negated as a
// whole because NaN fails both comparisons and must be refused too.
double farthestNm(const Outline& outline) {
    double farthest = 0;
    for (const Layer& layer : outline.layers)
        for (const OutlinePoint& p : layer.points) {
            // A range past the antipode would ask for millions of rings; a negative one would
            // draw on the wrong side of the station.
            if (!(p.distanceNm >= 0 && p.distanceNm <= kAntipodeNm))
                throw std::invalid_argument("a range is not a distance on the earth");
            farthest = std::max(farthest, p.distanceNm);
        }
    return farthest;
}

std::string degrees(double value, char positive, char negative, int decimals) {
    std::string text;
    appendFixed(text, std::fabs(value), decimals);
    text += "\xC2\xB0 "; // °
    text += value < 0 ? negative : positive;
    return text;
}

std::string spokeLabel(int bearing) {
    switch (bearing) {
    case 0:
        return "N";
    case 90:
        return "E";
    case 180:
        return "S";
    case 270:
        return "W";
    default:
        return std::to_string(bearing);
    }
}

// Maps polar positions to picture pixels. Bearings run clockwise from north and SVG's y grows
// downwards, so the sine goes with x and the cosine is subtracted from y. With an outer ring of
// 200 NM, bearing 90 at 100 NM lies 170 px right of the centre, at x 580, y 440.
struct Plot {
    RangeDiagramFrame frame;

    double x(double bearing, double nm) const {
        return frame.centreX + scaled(nm) * std::sin(bearing * std::numbers::pi / 180);
    }
    double y(double bearing, double nm) const {
        return frame.centreY - scaled(nm) * std::cos(bearing * std::numbers::pi / 180);
    }
    // The division relies on outerRingNm being above zero, which rangeDiagramFrame ensures with
    // its minimum of one 50 NM ring.
    double scaled(double nm) const { return nm * frame.radius / frame.outerRingNm; }
};

std::string pointList(const Layer& layer, const Plot& plot) {
    std::string points;
    for (const OutlinePoint& p : layer.points) {
        if (!points.empty())
            points += ' ';
        points += px(plot.x(p.bearing, p.distanceNm));
        points += ',';
        points += px(plot.y(p.bearing, p.distanceNm));
    }
    return points;
}

/// The light fill inside a layer's outline; only a polygon has an inside.
std::string layerFill(const Layer& layer, const Plot& plot) {
    return "<polygon points=\"" + pointList(layer, plot) + "\" fill=\"" + cssHex(layer.colour) +
           "\" fill-opacity=\"0.15\" stroke=\"none\"/>";
}

/// The outline itself: a closed line through three or more points, a line through two, a dot
/// for one.
std::string layerOutline(const Layer& layer, const Plot& plot) {
    const std::string colour = cssHex(layer.colour);
    if (layer.points.size() == 1) {
        const OutlinePoint& p = layer.points.front();
        return "<circle cx=\"" + px(plot.x(p.bearing, p.distanceNm)) + "\" cy=\"" +
               px(plot.y(p.bearing, p.distanceNm)) + "\" r=\"3\" fill=\"" + colour + "\"/>";
    }
    const char* element = layer.points.size() == 2 ? "polyline" : "polygon";
    return std::string("<") + element + " points=\"" + pointList(layer, plot) +
           "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1.6\" stroke-linejoin=\"round\"/>";
}

struct Layout {
    RangeDiagramFrame frame;
    RingStep step;
};

Layout layoutOf(const Outline& outline) {
    Layout layout;
    RangeDiagramFrame& frame = layout.frame;
    const double farthest = farthestNm(outline);
    const RingChoice choice = ringsFor(farthest > 0 ? std::max(kLeastNm, farthest) : kNoDataNm);
    layout.step = choice.step;
    frame.ringStepNm = choice.step.nm();
    frame.rings = choice.rings;
    frame.outerRingNm = choice.rings * frame.ringStepNm;
    std::size_t longestName = 0;
    for (const Layer& layer : outline.layers)
        longestName = std::max(longestName, displayWidth(layer.name));
    frame.width =
        std::max(kMinWidth, std::ceil(kLegendX + 22 + kLegendCharWidth * longestName + 16));
    frame.height = std::max(kMinHeight, kLegendY + 30 + kLegendRow * outline.layers.size() + 20);
    frame.centreX = kCentreX;
    frame.centreY = kCentreY;
    frame.radius = kPlotRadius;
    return layout;
}

} // namespace

RangeDiagramFrame rangeDiagramFrame(const Outline& outline) {
    return layoutOf(outline).frame;
}

void writeRangeDiagram(const Outline& outline, std::string_view inputName,
                       std::string_view dateText, const LineSink& out) {
    const Layout layout = layoutOf(outline);
    const Plot plot{layout.frame};
    const RangeDiagramFrame& f = plot.frame;
    std::vector<std::string> lines;
    const auto add = [&lines](std::string line) { lines.push_back(std::move(line)); };

    const std::string before =
        "Reception range \xC2\xB7 " + degrees(outline.station.lat, 'N', 'S', 4) + " " +
        degrees(std::remainder(outline.station.lon, 360.0), 'E', 'W', 4) + " \xC2\xB7 ";
    const std::string after = " \xC2\xB7 " + std::string(dateText);
    // The date stays whole; the name gives way, to a margin as wide as the one on the left.
    const double nameEms = (f.width - 2.0 * kTitleX) / kTitleFontPx - textEms(characters(before)) -
                           textEms(characters(after));
    const std::string title = escaped(before + std::string(inputName) + after);
    const std::string shownTitle = escaped(before + fittedName(inputName, nameEms) + after);

    add(R"(<?xml version="1.0" encoding="UTF-8"?>)");
    add(R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width=")" + px(f.width) +
        "\" height=\"" + px(f.height) + "\" viewBox=\"0 0 " + px(f.width) + " " + px(f.height) +
        "\" font-family=\"" + std::string(kFont) + "\">");
    add("<title>" + title + "</title>");
    add("<rect width=\"" + px(f.width) + "\" height=\"" + px(f.height) + "\" fill=\"" +
        std::string(kBackground) + "\"/>");
    add("<text x=\"" + std::to_string(kTitleX) + "\" y=\"40\" font-size=\"" +
        std::to_string(kTitleFontPx) + "\" fill=\"" + std::string(kText) + "\">" + shownTitle +
        "</text>");

    const int rings = f.rings;
    add("<g fill=\"none\" stroke=\"" + std::string(kGrid) + "\" stroke-width=\"1\">");
    for (int ring = 1; ring <= rings; ++ring)
        add("<circle cx=\"" + px(f.centreX) + "\" cy=\"" + px(f.centreY) + "\" r=\"" +
            px(plot.scaled(ring * f.ringStepNm)) + "\"/>");
    for (int bearing = 0; bearing < 360; bearing += 30)
        add("<line x1=\"" + px(f.centreX) + "\" y1=\"" + px(f.centreY) + "\" x2=\"" +
            px(plot.x(bearing, f.outerRingNm)) + "\" y2=\"" + px(plot.y(bearing, f.outerRingNm)) +
            "\"/>");
    add("</g>");

    add("<g font-size=\"14\" fill=\"" + std::string(kText) + "\" text-anchor=\"middle\">");
    const double labelNm = f.outerRingNm * (f.radius + 18) / f.radius;
    for (int bearing = 0; bearing < 360; bearing += 30)
        add("<text x=\"" + px(plot.x(bearing, labelNm)) + "\" y=\"" + px(plot.y(bearing, labelNm)) +
            "\" dy=\"0.35em\">" + spokeLabel(bearing) + "</text>");
    add("</g>");

    // Every fill before any outline: a layer's fill would tint the outlines under it, and
    // the outlines are what the eye follows.
    add("<g id=\"layers\">");
    for (const Layer& layer : outline.layers)
        if (layer.points.size() >= 3)
            add(layerFill(layer, plot));
    for (const Layer& layer : outline.layers)
        if (!layer.points.empty())
            add(layerOutline(layer, plot));
    add("</g>");

    // Drawn over the layers with a halo of the background, so an outline never hides them;
    // with many rings only some are named.
    const int labelEvery = (rings + 9) / 10;
    add("<g font-size=\"11\">");
    for (int ring = labelEvery; ring <= rings; ring += labelEvery) {
        // Just inside the ring, beside the north spoke: clear of the spoke's "N" label.
        const std::string at = "x=\"" + px(f.centreX + 4) + "\" y=\"" +
                               px(f.centreY - plot.scaled(ring * f.ringStepNm) + 13) + "\"";
        const std::string text = layout.step.label(ring);
        add("<text " + at + " fill=\"" + std::string(kBackground) + "\" stroke=\"" +
            std::string(kBackground) +
            "\" stroke-width=\"2.5\" stroke-linejoin=\"round\" opacity=\"0.6\">" + text +
            "</text>");
        add("<text " + at + " fill=\"" + std::string(kDimText) + "\">" + text + "</text>");
    }
    add("</g>");

    add("<circle cx=\"" + px(f.centreX) + "\" cy=\"" + px(f.centreY) +
        "\" r=\"4\" fill=\"#ffffff\" stroke=\"" + std::string(kBackground) +
        "\" stroke-width=\"1.5\"/>");

    add("<g font-size=\"13\" fill=\"" + std::string(kText) + "\">");
    add("<text x=\"" + px(kLegendX) + "\" y=\"" + px(kLegendY) +
        "\" font-size=\"15\" font-weight=\"bold\">Layers</text>");
    for (std::size_t i = 0; i < outline.layers.size(); ++i) {
        const Layer& layer = outline.layers[i];
        const std::string colour = cssHex(layer.colour);
        const double top = kLegendY + 16 + kLegendRow * static_cast<double>(i);
        add("<rect x=\"" + px(kLegendX) + "\" y=\"" + px(top) +
            "\" width=\"14\" height=\"14\" fill=\"" + colour +
            "\" fill-opacity=\"0.35\" stroke=\"" + colour + "\" stroke-width=\"1.6\"/>");
        add("<text x=\"" + px(kLegendX + 22) + "\" y=\"" + px(top + 12) + "\">" +
            escaped(layer.name) + "</text>");
        std::string range = "no data";
        if (const OutlinePoint* farthest = farthestPoint(layer)) {
            range = "max ";
            appendFixed(range, farthest->distanceNm, 1);
            range += " NM";
        }
        add("<text x=\"" + px(kLegendX + 22) + "\" y=\"" + px(top + 28) +
            "\" font-size=\"11\" fill=\"" + std::string(kDimText) + "\">" + range + "</text>");
    }
    add("</g>");
    add("</svg>");

    for (const std::string& line : lines)
        out(line);
}

} // namespace rangeconv::coverage
