// The grid that turns most reports away on one lookup must never turn away one that could
// take a bucket: every position of a cell is at most the cell's distance away, and its
// geodesic azimuth falls into one of the cell's buckets. Nothing else shows that, so these
// tests go over millions of positions, the cells' corners and edges among them.
#include "survey/bucket_grid.h"
#include "survey/farthest_positions.h"

#include "coverage/geodesy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace rangeconv::survey {
namespace {

constexpr double kMetresPerNm = coverage::kMetresPerNauticalMile;

bool holdsBucket(const BucketGrid::Cell& cell, int bucket) {
    const int span = cell.last - cell.first;
    const int offset = ((bucket - cell.first) % kBuckets + kBuckets) % kBuckets;
    return span >= kBuckets - 1 || offset <= span;
}

struct Checked {
    long cells = 0; // positions that found a cell
};

// The cell of (lat, lon), where there is one, holds it.
void expectHeld(const StationView& view, double lat, double lon, Checked& checked) {
    const BucketGrid::Cell* cell = view.bucketGrid()->find(lat, lon);
    if (!cell)
        return;
    ++checked.cells;
    const coverage::Separation exact = view.exact(lat, lon);
    const double nm = exact.distanceM / kMetresPerNm;
    ASSERT_LE(nm, cell->maxNm) << view.station().lat << " " << view.station().lon << " " << lat
                               << " " << lon;
    ASSERT_TRUE(holdsBucket(*cell, bucketOf(exact.azimuth)))
        << view.station().lat << " " << view.station().lon << " " << lat << " " << lon << ": "
        << exact.azimuth << " not in " << cell->first << ".." << cell->last;
}

const coverage::Station kStations[] = {
    {48.49279513007906, 135.06449582576704},
    {51.4700, -0.4543},
    {0.01, 10},
    {-33.9461, 151.1772},
    {64.13, -21.94},
    {78.2, 15.5},
    {86.5, 40},
    {-0.3, 179.95},  // beside the antimeridian
    {12, -179.99},
};

TEST(BucketGrid, EveryPositionIsWithinItsCellsBounds) {
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> u(0, 1);
    for (const coverage::Station& station : kStations) {
        SCOPED_TRACE(std::to_string(station.lat) + " " + std::to_string(station.lon));
        const StationView view = StationView::withBucketGrid(station);
        ASSERT_NE(view.bucketGrid(), nullptr);
        Checked checked;
        for (int i = 0; i < 50000; ++i) {
            // Out to beyond the grid, most within what a station hears.
            const double nm = i % 4 == 0 ? 560 * u(random) : 300 * std::sqrt(u(random));
            const coverage::LatLon p =
                coverage::direct({station.lat, station.lon}, 360 * u(random), nm * kMetresPerNm);
            expectHeld(view, p.lat, p.lon, checked);
            if (HasFatalFailure())
                return;
        }
        EXPECT_GT(checked.cells, 30000);
    }
}

TEST(BucketGrid, CornersAndEdgesOfTheCellsAreHeldByEveryCellTheyTouch) {
    for (const coverage::Station& station : kStations) {
        SCOPED_TRACE(std::to_string(station.lat) + " " + std::to_string(station.lon));
        const StationView view = StationView::withBucketGrid(station);
        const BucketGrid& grid = *view.bucketGrid();
        Checked checked;
        // Every tenth row and column line, and points a hair either side of it.
        for (int row = 0; row < 400; row += 10) {
            for (int column = 0; column < 800; column += 10) {
                const double lat = grid.south() + row * grid.latitudeStep();
                const double lon = grid.west() + column * grid.longitudeStep();
                for (const double dLat : {-1e-9, 0.0, 1e-9, 0.5 * grid.latitudeStep()})
                    for (const double dLon : {-1e-9, 0.0, 1e-9, 0.5 * grid.longitudeStep()}) {
                        const double pLat = lat + dLat;
                        if (std::fabs(pLat) > 90)
                            continue;
                        expectHeld(view, pLat, std::remainder(lon + dLon, 360.0), checked);
                        if (HasFatalFailure())
                            return;
                    }
            }
        }
        EXPECT_GT(checked.cells, 1000);
    }
}

// The grid is of use only if its cells are tight: at the ranges where holders sit, a cell
// covers a few buckets and reaches little farther than its positions.
TEST(BucketGrid, CellsAreTightWhereTheFarthestPositionsLie) {
    std::mt19937_64 random(23);
    std::uniform_real_distribution<double> u(0, 1);
    for (const coverage::Station& station : {kStations[0], kStations[1], kStations[3]}) {
        const StationView view = StationView::withBucketGrid(station);
        std::vector<int> spans;
        double widest = 0;
        for (int i = 0; i < 20000; ++i) {
            const double nm = 100 + 300 * u(random);
            const coverage::LatLon p =
                coverage::direct({station.lat, station.lon}, 360 * u(random), nm * kMetresPerNm);
            const BucketGrid::Cell* cell = view.bucketGrid()->find(p.lat, p.lon);
            ASSERT_NE(cell, nullptr) << p.lat << " " << p.lon;
            spans.push_back(cell->last - cell->first + 1);
            widest = std::max(widest, cell->maxNm - nm);
        }
        std::sort(spans.begin(), spans.end());
        EXPECT_LE(spans[spans.size() / 2], 4);
        EXPECT_LE(spans.back(), 8);
        EXPECT_LT(widest, 12);
    }
}

TEST(BucketGrid, NoBoundsAtTheStationNorBeyondTheGrid) {
    for (const coverage::Station& station : kStations) {
        const StationView view = StationView::withBucketGrid(station);
        const BucketGrid& grid = *view.bucketGrid();
        // The four cells around the station see it at every bearing.
        EXPECT_EQ(grid.find(station.lat, station.lon), nullptr);
        EXPECT_EQ(grid.find(station.lat + 0.01, station.lon + 0.01), nullptr);
        EXPECT_EQ(grid.find(station.lat - 0.01, station.lon - 0.01), nullptr);
        const coverage::LatLon far =
            coverage::direct({station.lat, station.lon}, 180, 1200 * kMetresPerNm);
        EXPECT_EQ(grid.find(far.lat, far.lon), nullptr);
        EXPECT_EQ(grid.find(std::nan(""), station.lon), nullptr);
    }
}

} // namespace
} // namespace rangeconv::survey
