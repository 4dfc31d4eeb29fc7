#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rangeconv {

/// 8-bit text exactly as stored: names and lines are bytes in the ANSI code page
/// (Windows-1252), never re-encoded.
using SectionLines = std::vector<std::string>;

/// A zlib stream that cannot be decompressed: not a zlib stream at all, or data or checksum
/// that fail zlib's test.
class SectionStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// Named sections of text lines, kept in memory and stored as one zlib-compressed file
/// beside the executable. Names match without regard to letter case; the first match wins.
class TSectionFile {
  public:
    TSectionFile();
    ~TSectionFile();
    TSectionFile(const TSectionFile&) = delete;
    TSectionFile& operator=(const TSectionFile&) = delete;

    /// Appends an empty section, even when the name is already present. The reference stays
    /// valid until the section list next changes.
    SectionLines& AddSection(const std::string& name);
    /// Removes the first section of that name; no match: nothing happens.
    void DeleteSection(const std::string& name);
    void ClearSections();
    /// Null or empty lines: DeleteSection. Otherwise the first match (or a new section)
    /// gets a copy of the lines; a stored name keeps its letter case.
    void SetSection(const std::string& name, const SectionLines* lines);
    /// Appends "[name]" and then the section's lines, for each section in order.
    void ToLines(SectionLines& lines) const;
    /// Replaces the store by the sections of the lines: "[name]" opens a section, empty lines
    /// and lines starting with ";" are skipped, lines before the first header are dropped.
    void FromLines(const SectionLines& lines);

    /// At settingsPath(); never throw.
    bool LoadFromDisk();
    bool SaveToDisk();
    /// Missing, unreadable or undecompressable file: false and the store stays as it was.
    bool LoadFromFile(const std::filesystem::path& file);
    /// Loads the bytes of a whole settings file; undecompressable bytes: false and the store
    /// stays as it was. Never throws.
    bool LoadFromBytes(std::string_view packed);
    /// Replaces the file only once the new one is completely written; on failure the old file
    /// stays as it was and false is returned.
    bool SaveToFile(const std::filesystem::path& file);

    /// Appends one complete zlib stream of the source, at zlib's default level.
    static void CompressStream(std::string_view source, std::string& destination);
    /// Appends the text of the zlib stream at the start of the source; bytes after the stream
    /// are ignored, and a stream cut short gives the text decoded so far. Throws
    /// SectionStreamError on data that is not a valid stream, leaving destination as it was.
    static void DecompressStream(std::string_view source, std::string& destination);

    struct Section {
        std::string name;
        SectionLines lines;
        bool operator==(const Section&) const = default;
    };
    /// What is held, in order.
    const std::vector<Section>& Sections() const { return sections_; }

  private:
    std::vector<Section>::iterator find(const std::string& name);

    std::vector<Section> sections_;
};

/// The settings file of the executable at exe: its path with the extension (from the last
/// "." of the file name) replaced by ".ini", or ".ini" appended when the name has no ".".
std::filesystem::path settingsPathFor(const std::filesystem::path& exe);
/// settingsPathFor(the running executable), worked out anew at each call; an empty path when
/// the executable's own path cannot be found.
std::filesystem::path settingsPath();

} // namespace rangeconv
