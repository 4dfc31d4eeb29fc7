#pragma once

#include <stdexcept>

namespace rangeconv::coverage {

/// An outline file that its format does not allow. The message says where and what
/// ("actualRange.last24h.points[17] is not [lat, lon, alt]"); whoever reports it names the file.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace rangeconv::coverage
