#pragma once

#include <cstddef>
#include <string_view>

// The JSON outlines of other programs: how large and deep one may be, and which program wrote
// one, told by its keys.
namespace rangeconv::coverage {

/// A real outline file has a few kilobytes; anything beyond this is some other file, and is
/// refused before it is parsed, so memory stays bounded. Readers of files read at most one
/// byte more, to tell.
inline constexpr std::size_t kMaxOutlineJsonBytes = std::size_t{64} << 20;

/// No outline nests deeper than four levels; the bound keeps a hostile file from nesting a
/// million arrays.
inline constexpr int kMaxJsonDepth = 64;

/// The altitudes an outline may name, in feet: below the Dead Sea's shore, above any balloon.
inline constexpr double kLowestAltitudeFt = -2000;
inline constexpr double kHighestAltitudeFt = 200000;

/// True when the text starts as a JSON object does: after blanks (and a UTF-8 byte order
/// mark), "{", then after blanks '"' or "}". A range or layered file never does.
bool looksLikeJsonObject(std::string_view head);

enum class JsonOutlineKind {
    Unknown,      ///< none of the keys below at the top level
    Readsb,       ///< "actualRange", or "points" in the older form
    Vrs,          ///< "slices"
    Heywhatsthat, ///< "rings"
    GeoJson,      ///< "type" of "FeatureCollection"
};

/// Which program wrote the JSON text, by the first telling key of its top-level object (for
/// GeoJSON, the key with its value). Reads
/// only as far as that key, so a file cut short or broken later is still told, and its
/// reader then says what is wrong with it.
JsonOutlineKind jsonOutlineKind(std::string_view bytes);

/// For a JSON text of none of the kinds above: throws the FormatError that says what is wrong
/// with it, its JSON first ("the JSON text is cut short"), else that it holds no outline.
[[noreturn]] void refuseUnknownJsonOutline(std::string_view bytes);

} // namespace rangeconv::coverage
