#pragma once

#include "coverage/outline.h"
#include "coverage/text_sink.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace rangeconv::coverage {

/// What a layer's outline amounts to. A layer without points has no ranges (no value) and an
/// area of 0; one of fewer than 3 points encloses nothing either.
struct LayerStats {
    std::optional<int> classic;
    std::string name;
    std::size_t bearingsWithData = 0; ///< the distinct bearing buckets of its points
    std::optional<double> maxRangeNm;
    std::optional<double> maxRangeBearing; ///< of the first point at the maximum
    std::optional<double> medianRangeNm;   ///< of an even count, the mean of the middle two
    double areaKm2 = 0;                    ///< of the polygon of geodesic edges through the points
};

/// Throws std::invalid_argument for a range that is not a finite number.
LayerStats layerStats(const Layer& layer);

/// The first of the layer's points at its longest range (the lowest bearing, points being in
/// bearing order); null for a layer without points. Every writer names this one.
const OutlinePoint* farthestPoint(const Layer& layer);

/// The distinct one-degree buckets (bearingBucket) the layer's points fall in: an outline of
/// 360 points need not cover 360 bearings as the station sees them.
std::size_t bearingsWithData(const Layer& layer);

/// One row a layer under a heading, columns aligned; ranges with one decimal, areas in whole
/// km², "-" where a layer has no value. Throws like layerStats, before the first line.
void writeStatsTable(const Outline& outline, const LineSink& out);

/// A layer's figures as the JSON statistics give them, without braces:
/// "bearings_with_data":360,"max_range_nm":..,"max_range_km":..,"max_range_bearing":..,
/// "median_range_nm":..,"area_km2":..; numbers as the shortest text that reads back the same,
/// null where the layer has no value.
void appendStatsJsonFields(std::string& out, const LayerStats& stats);

/// {"station":{"lat":..,"lon":..},"layers":[{"layer":29,"name":"..","bearings_with_data":360,
/// "max_range_nm":..,"max_range_km":..,"max_range_bearing":..,"median_range_nm":..,
/// "area_km2":..},...]}, one layer a line; numbers as the shortest text that reads back the
/// same, null where a layer has no value. Throws like layerStats, before the first line.
void writeStatsJson(const Outline& outline, const LineSink& out);

} // namespace rangeconv::coverage
