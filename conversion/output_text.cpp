/*
 * Builds the in-memory text by appending each line and its CR LF to one string.
 */
#include "conversion/output_text.h"

namespace rangeconv {

void StringOutput::add(std::string_view line) {
    text_ += line;
    text_ += "\r\n";
}

} // namespace rangeconv
