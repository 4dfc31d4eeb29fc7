#pragma once

#include <string_view>

namespace rangeconv {

/// Who made the converter, as the outline's first line and the window's credit name it.
inline constexpr std::string_view kMakerName = "rangeconv";
/// The project page the credit points to.
inline constexpr std::string_view kMakerAddress = "https://rangeconv.example.org";

} // namespace rangeconv
