#pragma once

namespace rangeconv {

/// Whether Qt can open windows here: a display to connect to, or a platform that needs
/// none (offscreen). Checked first because Qt aborts when it finds no display.
bool displayAvailable();

} // namespace rangeconv
