#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rangeconv::testing_support {

using Lines = std::vector<std::string>;

/// The whole file as bytes; a missing file fails the current test.
std::string readBytes(const std::string& path);

/// Output text cut into its lines; a last line without CR LF fails the current test.
Lines splitLines(const std::string& text);

/// A folder of the current test's own under the system's temporary folder, emptied when made
/// and removed when destroyed.
class ScratchDir {
  public:
    explicit ScratchDir(const std::string& prefix);
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    /// Writes bytes to a file of that name in the folder and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

} // namespace rangeconv::testing_support
