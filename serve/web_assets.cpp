/*
 * Answers lookups of the page's built-in files by exact path and picks a content type from a
 * file's name. The first lookup turns the generated table into a list sorted by path, and later
 * lookups search that same list. Its entries are views of the table's memory, so file contents are
 * not copied.
 */
#include "serve/web_assets.h"

#include "serve/web_assets_table.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace rangeconv::serve {

namespace {

constexpr std::string_view kUtf8Text = "text/plain; charset=utf-8";

// Text in UTF-8 says so: without a charset a browser guesses from the bytes.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".map", "application/json; charset=utf-8"},
    {".txt", kUtf8Text},
    {".md", kUtf8Text},
    {".svg", "image/svg+xml; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".wasm", "application/wasm"},
}};

std::vector<WebAsset> buildAssets() {
    std::vector<WebAsset> assets;
    assets.reserve(kWebFileCount);
    for (std::size_t i = 0; i < kWebFileCount; ++i) {
        const WebFile& file = kWebFiles[i];
        const std::string_view path = file.path;
        assets.push_back(
            {path, webContentType(path), {reinterpret_cast<const char*>(file.bytes), file.size}});
    }
    // The binary search in findWebAsset needs exactly this order, string_view's own comparison.
    std::sort(assets.begin(), assets.end(),
              [](const WebAsset& a, const WebAsset& b) { return a.path < b.path; });
    return assets;
}

} // namespace

std::string_view webContentType(std::string_view path) {
    // Only the last path segment counts: "/v1.2/NOTICE" has no extension.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The last dot decides, so "app.min.js" gives ".js"; a name like ".profile" counts as having
    // none.
    const std::size_t dot = name.rfind('.');
    // LICENSE, README: the vendored libraries' notices are plain text.
    if (dot == std::string_view::npos || dot == 0)
        return kUtf8Text;
    // A copy, because lowering changes it; only A to Z change, whatever the locale: ".PNG" becomes
    // ".png".
    std::string extension(name.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    for (const auto& [known, type] : kTypes)
        if (extension == known)
            return type;
    return "application/octet-stream";
}

const WebAsset* findWebAsset(std::string_view path) {
    // Built once, even with concurrent first calls, and never changed after, so returned pointers
    // stay valid.
    static const std::vector<WebAsset> assets = buildAssets();
    const auto found = std::lower_bound(
        assets.begin(), assets.end(), path,
        [](const WebAsset& asset, std::string_view wanted) { return asset.path < wanted; });
    // lower_bound may stop at a later path: "/b.js" between "/a.js" and "/c.js" finds "/c.js".
    if (found == assets.end() || found->path != path)
        return nullptr;
    return &*found;
}

} // namespace rangeconv::serve
