#pragma once

// The command line and the error stream, which Windows hands over in its own encodings.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv::portable {

/// The program's arguments after its name, in UTF-8 (Windows takes them from its UTF-16
/// command line, not from argv's code-page bytes).
std::vector<std::string> commandLineArguments(int argc, char** argv);

/// Writes the parts to standard error in one go and without allocating, so that lines of
/// programs running side by side do not interleave and "out of memory" can still be said.
/// A Windows console shows the UTF-8 text as such.
void writeToStandardError(std::initializer_list<std::string_view> parts) noexcept;

enum class StandardStream { Output, Error };

/// Whether the stream goes to a terminal (a console on Windows), where a line rewritten in
/// place makes sense; a file or a pipe would keep every rewrite.
bool isTerminal(StandardStream stream) noexcept;

} // namespace rangeconv::portable
