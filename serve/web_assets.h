#pragma once

#include <string_view>

// The live page's files (everything under web/ but npm's own files), built into the program:
// the server never reads a file to serve a request.
namespace rangeconv::serve {

struct WebAsset {
    std::string_view path;        ///< "/vendor/leaflet/leaflet.js"
    std::string_view contentType; ///< by the name's extension: "text/javascript; charset=utf-8"
    std::string_view bytes;
};

/// The built-in file at exactly this path ("/app.js"); null when there is none. No
/// normalisation: "/./app.js" or "/vendor/../app.js" are not files.
const WebAsset* findWebAsset(std::string_view path);

/// The content type the server gives a file of this name.
std::string_view webContentType(std::string_view path);

} // namespace rangeconv::serve
