#pragma once

#include <cstddef>

// The generated table of the page's files (web_assets_table.cmake writes its definition).
namespace rangeconv::serve {

struct WebFile {
    const char* path; ///< "/app.js": the path under web/, with a leading slash
    const unsigned char* bytes;
    std::size_t size;
};

/// Sorted by path; kWebFileCount entries (the array has one more when there are none).
extern const WebFile kWebFiles[];
extern const std::size_t kWebFileCount;

} // namespace rangeconv::serve
