#include "coverage/antimeridian.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace rangeconv::coverage {

namespace {

// Longitudes are unwrapped into one continuous plane first, so a ring across the antimeridian
// is one ordinary polygon there; the meridians 180 + 360k are then the lines to cut along.
using Plane = std::vector<LonLat>; // open: the first vertex is not repeated

double shoelace(const Plane& ring) {
    double sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const LonLat& a = ring[i];
        const LonLat& b = ring[(i + 1) % ring.size()];
        sum += a.lon * b.lat - b.lon * a.lat;
    }
    return sum;
}

Plane withoutRepeats(const Plane& ring) {
    Plane out;
    for (const LonLat& p : ring)
        if (out.empty() || !(out.back() == p))
            out.push_back(p);
    while (out.size() > 1 && out.front() == out.back())
        out.pop_back();
    return out;
}

/// Where the edge from a to b meets the meridian `line`; an end on it is that end, exactly, so
/// a vertex on the antimeridian is never moved.
LonLat crossing(const LonLat& a, const LonLat& b, double line) {
    if (a.lon == line)
        return a;
    if (b.lon == line)
        return b;
    const double t = (line - a.lon) / (b.lon - a.lon);
    return {line, a.lat + t * (b.lat - a.lat)};
}

/// Cuts a simple polygon along the meridian `line` into the parts on either side. A vertex on
/// the line counts as east of it, so every crossing is a change of side along one edge.
///
/// The boundary between two crossings is a chain on one side. Where the line runs inside the
/// polygon it does so between crossings paired in order of latitude (first with second, third
/// with fourth...); a part leaves the line at the end of one chain and follows the line to its
/// partner, where its next chain starts.
std::vector<Plane> cutAlong(const Plane& ring, double line) {
    const std::size_t n = ring.size();
    const auto east = [line](const LonLat& p) { return p.lon >= line; };

    struct Crossing {
        LonLat at;
        std::size_t edge; // from ring[edge] to ring[edge + 1]
    };
    std::vector<Crossing> crossings;
    for (std::size_t i = 0; i < n; ++i) {
        const LonLat& a = ring[i];
        const LonLat& b = ring[(i + 1) % n];
        if (east(a) != east(b))
            crossings.push_back({crossing(a, b, line), i});
    }
    if (crossings.empty())
        return {ring};

    const std::size_t m = crossings.size();
    std::vector<Plane> chains(m);
    std::vector<bool> chainEast(m);
    for (std::size_t j = 0; j < m; ++j) {
        const Crossing& from = crossings[j];
        const Crossing& to = crossings[(j + 1) % m];
        Plane& chain = chains[j];
        chain.push_back(from.at);
        std::size_t i = (from.edge + 1) % n;
        chainEast[j] = east(ring[i]);
        for (;;) {
            chain.push_back(ring[i]);
            if (i == to.edge)
                break;
            i = (i + 1) % n;
        }
        chain.push_back(to.at);
    }

    std::vector<std::size_t> byLatitude(m);
    std::iota(byLatitude.begin(), byLatitude.end(), std::size_t{0});
    std::stable_sort(byLatitude.begin(), byLatitude.end(), [&](std::size_t a, std::size_t b) {
        return crossings[a].at.lat < crossings[b].at.lat;
    });
    std::vector<std::size_t> partner(m);
    for (std::size_t k = 0; k + 1 < m; k += 2) {
        partner[byLatitude[k]] = byLatitude[k + 1];
        partner[byLatitude[k + 1]] = byLatitude[k];
    }

    std::vector<Plane> parts;
    std::vector<bool> used(m, false);
    for (std::size_t start = 0; start < m; ++start) {
        if (used[start])
            continue;
        Plane part;
        // A ring that crosses itself can break the pairing; the walk then closes the part it
        // has rather than loop or lose a chain.
        for (std::size_t j = start; !used[j] && chainEast[j] == chainEast[start];
             j = partner[(j + 1) % m]) {
            used[j] = true;
            part.insert(part.end(), chains[j].begin(), chains[j].end());
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

/// The strip [-180, 180] + 360k a part lies in, found from its middle: a part's ends can
/// touch the meridians either side of it.
double stripShift(const Plane& part) {
    const auto [west, east] = std::minmax_element(
        part.begin(), part.end(), [](const LonLat& a, const LonLat& b) { return a.lon < b.lon; });
    const double middle = (west->lon + east->lon) / 2;
    return 360.0 * std::floor((middle + 180.0) / 360.0);
}

bool hasArea(const Plane& part) {
    if (part.size() < 3)
        return false;
    const auto lon = [](const LonLat& a, const LonLat& b) { return a.lon < b.lon; };
    const auto lat = [](const LonLat& a, const LonLat& b) { return a.lat < b.lat; };
    const auto [west, east] = std::minmax_element(part.begin(), part.end(), lon);
    const auto [south, north] = std::minmax_element(part.begin(), part.end(), lat);
    // A part as wide as a line is what a vertex or an edge on a cut line leaves behind.
    return west->lon < east->lon && south->lat < north->lat && shoelace(part) != 0;
}

} // namespace

double signedArea2(const LonLatRing& ring) {
    Plane open = ring;
    if (open.size() > 1 && open.front() == open.back())
        open.pop_back();
    return shoelace(open);
}

std::vector<LonLatRing> splitAtAntimeridian(const std::vector<LatLon>& vertices, LatLon station) {
    // Each vertex keeps its own longitude plus whole turns, so a vertex away from the cut comes
    // back as it went in: to the bit while the turn leaves it in the same power of two, as it
    // does for any outline reaching less than 50 degrees past the antimeridian.
    Plane plane;
    plane.reserve(vertices.size() + 4);
    double previous = std::remainder(station.lon, 360.0);
    for (const LatLon& v : vertices) {
        const double lon = std::remainder(v.lon, 360.0);
        const double turns = std::round((previous - lon) / 360.0);
        plane.push_back({lon + 360.0 * turns, v.lat});
        previous = plane.back().lon;
    }
    plane = withoutRepeats(plane);
    if (plane.size() < 3)
        return {};

    // Closing the ring the short way may land a whole turn from its start: the ring goes round
    // a pole. Opened at a cut meridian and closed through the pole, it becomes a polygon one
    // turn wide whose seams lie on cut lines.
    const LonLat first = plane.front();
    const double closing = std::remainder(first.lon - plane.back().lon, 360.0);
    const double turn = std::round((plane.back().lon + closing - first.lon) / 360.0) * 360.0;
    if (turn != 0) {
        Plane loop = plane;
        loop.push_back({first.lon + turn, first.lat});
        const auto strip = [](double lon) { return std::floor((lon - 180.0) / 360.0); };
        std::size_t edge = 0;
        while (edge + 2 < loop.size() && strip(loop[edge].lon) == strip(loop[edge + 1].lon))
            ++edge;
        const LonLat& a = loop[edge];
        const LonLat& b = loop[edge + 1];
        const double line = 180.0 + 360.0 * std::max(strip(a.lon), strip(b.lon));
        const LonLat seam = crossing(a, b, line);
        const double pole = station.lat < 0 ? -90.0 : 90.0;
        Plane opened{seam};
        for (std::size_t i = edge + 1; i + 1 < loop.size(); ++i)
            opened.push_back(loop[i]);
        for (std::size_t i = 0; i <= edge; ++i)
            opened.push_back({loop[i].lon + turn, loop[i].lat});
        opened.push_back({seam.lon + turn, seam.lat});
        opened.push_back({seam.lon + turn, pole});
        opened.push_back({seam.lon, pole});
        plane = withoutRepeats(opened);
    }

    if (shoelace(plane) < 0)
        std::reverse(plane.begin(), plane.end());

    const auto [west, east] = std::minmax_element(
        plane.begin(), plane.end(), [](const LonLat& a, const LonLat& b) { return a.lon < b.lon; });
    std::vector<Plane> parts{plane};
    for (double line = 180.0 + 360.0 * std::ceil((west->lon - 180.0) / 360.0); line <= east->lon;
         line += 360.0) {
        if (line == west->lon)
            continue; // nothing lies west of it
        std::vector<Plane> cut;
        for (const Plane& part : parts)
            for (Plane& piece : cutAlong(part, line))
                cut.push_back(std::move(piece));
        parts = std::move(cut);
    }

    std::vector<LonLatRing> rings;
    for (const Plane& part : parts) {
        Plane ring = withoutRepeats(part);
        if (!hasArea(ring))
            continue;
        const double shift = stripShift(ring);
        for (LonLat& p : ring)
            p.lon -= shift;
        ring.push_back(ring.front());
        rings.push_back(std::move(ring));
    }
    return rings;
}

} // namespace rangeconv::coverage
