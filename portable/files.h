#pragma once

// Files by their UTF-8 names, and the steps of replacing one safely, on POSIX and Windows.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace rangeconv::portable {

/// A file operation the system refused; what() is the system's reason, ready for a message.
class SystemError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The system's text for an errno value.
std::string errorText(int errnoValue);

/// std::fopen by a UTF-8 name (Windows opens it by its UTF-16 name); errno tells a failure.
std::FILE* openFile(const std::string& path, const char* mode);

/// Reads up to size bytes at offset without moving the stream, so that several threads may
/// read one file at once; fewer only at the file's end. Throws SystemError.
std::size_t readAt(std::FILE* file, std::uint64_t offset, char* into, std::size_t size);

/// Standard input, output and error carry bytes unchanged (no CR LF translation).
void useBinaryStandardStreams();

/// Where the last name of a path begins: after its last separator ('/', and on Windows '\'
/// or a drive's ':').
std::size_t nameStart(const std::string& path);

/// How an output reaches what its name stands for.
enum class OutputKind {
    Replace,      ///< a file, a folder or nothing yet: a new file takes the place of path
    WriteThrough, ///< a character device, FIFO or socket (NUL, CON): opened and written as it is
};

/// Where an output goes. For Replace, path is the file to replace, links followed to their
/// end; for WriteThrough, the name as given.
struct OutputTarget {
    OutputKind kind = OutputKind::Replace;
    std::string path;
};

/// What writing to path takes, by what is there: a link (a chain of them, one to nothing yet)
/// leads to the file it names, a device, FIFO or socket is written through, a file or nothing
/// is replaced. A folder is left to replacing, which refuses it as it always has. Throws
/// SystemError for what can be neither (a block device, a loop of links).
OutputTarget outputTarget(const std::string& path);

/// Opens a WriteThrough target for writing without creating or truncating it; a FIFO waits for
/// its reader, as a shell's redirection does. Throws SystemError.
std::FILE* openForWritingThrough(const std::string& path);

/// A file just created for writing.
struct NewFile {
    std::FILE* stream = nullptr;
    std::string path;
};

/// Creates an empty, hidden ("." first) file in the folder of target, under a name no other
/// file has; it has the permissions of target if that exists, else those a new file gets.
/// Throws SystemError.
NewFile createFileBeside(const std::string& target);

/// Removes the temporary files createFileBeside(target) leaves when the program is killed
/// while writing: "." + target's name + "." + six letters or digits, regular files in
/// target's folder; nothing else. Returns the paths removed; a failure is passed over.
std::vector<std::string> removeStaleTemporaries(const std::string& target);

/// Pushes a written file's data to the disk; throws SystemError.
void syncToDisk(std::FILE* stream);

/// Puts the closed file from in the place of to, replacing what is there in one step, and
/// makes that durable as far as the system allows; throws SystemError.
void replaceFile(const std::string& from, const std::string& to);

/// Removes a file; a failure is ignored (it is only ever a leftover).
void removeFile(const std::string& path) noexcept;

/// What tells that a file changed without reading it: its size and its time of last change,
/// as finely as the system keeps it.
struct FileStamp {
    bool exists = false; ///< false: no file there, or none that can be looked at
    std::uint64_t size = 0;
    std::int64_t changed = 0; ///< in the system's own units
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp fileStamp(const std::string& path) noexcept;

} // namespace rangeconv::portable
