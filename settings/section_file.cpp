/*
 * Keeps named sections of text lines in memory and moves them to and from one zlib-compressed
 * file. Loading reads the whole file, inflates it, cuts the text into lines for SectionParser and
 * swaps the finished sections into the store. Saving joins the sections into CR LF text, deflates
 * it and hands it to replaceFile, which writes a temporary file in the same folder and renames it
 * over the target. Helpers report trouble by false or by an exception; the Load and Save methods
 * turn both into false.
 */
#include "settings/section_file.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>

#include <cstdio>
#include <memory>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rangeconv {

namespace fs = std::filesystem;

namespace {

/// One byte of Windows-1252 text with its letters made lower case.
unsigned char foldCase(unsigned char c) {
    // In these ranges the small letter lies 0x20 above the capital, as 0xC4 becomes 0xE4. 0xD7 is
    // left out because it is the multiplication sign, and adding 0x20 would make it equal to the
    // division sign, 0xF7.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    // These capitals lie outside the regular ranges: the first three have their small letter 0x10
    // higher (0x8A becomes 0x9A), the last has it at 0xFF.
    switch (c) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return static_cast<unsigned char>(c + 0x10);
    case 0x9F: // Y diaeresis
        return 0xFF;
    default:
        return c;
    }
}

bool sameName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return foldCase(static_cast<unsigned char>(x)) == foldCase(static_cast<unsigned char>(y));
    });
}

std::string trimControls(std::string_view text) {
    // Space counts as a control here. Without the cast, bytes from 0x80 up would be negative where
    // char is signed, and accented letters at the ends would be trimmed.
    const auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && isControl(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isControl(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

/// Calls line(text) for each line: lines end at CR, LF or CR LF; a NUL byte ends the text.
template <typename LineFunction> void forEachLine(std::string_view text, LineFunction line) {
    // Without a NUL, find gives npos and substr keeps the whole text.
    text = text.substr(0, text.find('\0'));
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        line(text.substr(start, i - start));
        // Steps over the LF of a CR LF pair, which would otherwise count as one more, empty line:
        // "a\r\n\r\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a line end. Text that does end in one leaves start at text.size(), so
    // no extra empty line is reported.
    if (start < text.size())
        line(text.substr(start));
}

/// The sections of lines: "[name]" opens one, empty lines and ";" lines are skipped, lines
/// before the first header are dropped. Fed one line at a time, so a loaded file's text is
/// never held as a list of lines beside the sections.
class SectionParser {
  public:
    void line(std::string_view line) {
        if (line.empty() || line.front() == ';')
            return;
        // A header has to fill the line: "[a] " with a space after it is kept as an ordinary line.
        // The name is trimmed, so "[ Main ]" opens "Main", and a repeated name opens a second
        // section instead of adding to the first.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            sections_.push_back({trimControls(line.substr(1, line.size() - 2)), {}});
        else if (!sections_.empty())
            sections_.back().lines.emplace_back(line);
    }
    // Not const, so that the caller can swap the result out without copying it.
    std::vector<TSectionFile::Section>& sections() { return sections_; }

  private:
    std::vector<TSectionFile::Section> sections_;
};

[[noreturn]] void streamFailed(const z_stream& stream, const char* fallback) {
    throw SectionStreamError(std::string("zlib: ") + (stream.msg ? stream.msg : fallback));
}

// zlib counts in uInt, so larger buffers are handed over in pieces.
void feed(z_stream& stream, std::string_view& rest) {
    // Call this only once avail_in is 0, since it overwrites what the stream still had to read.
    // The stream keeps a pointer into the bytes, so they have to outlive its use. A source of
    // 5368709120 bytes goes over as 4294967295 and then 1073741825.
    const std::size_t piece = std::min<std::size_t>(rest.size(), UINT_MAX);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
    stream.avail_in = static_cast<uInt>(piece);
    rest.remove_prefix(piece);
}

// Owns zlib's compression state. The zeroed stream makes zlib use its own allocator. If the
// constructor throws, the destructor does not run, so only a started stream is ended. Copying is
// barred because two owners would end the same state.
struct Deflater {
    z_stream stream{};
    Deflater() {
        if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK)
            streamFailed(stream, "cannot start compressing");
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

// The counterpart of Deflater for decompression, with the same ownership rules; the zeroed next_in
// and avail_in tell inflateInit that there is no input yet.
struct Inflater {
    z_stream stream{};
    Inflater() {
        if (inflateInit(&stream) != Z_OK)
            streamFailed(stream, "cannot start decompressing");
    }
    ~Inflater() { inflateEnd(&stream); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

#ifdef _WIN32

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Appends to bytes, which may hold part of the file when this returns false. fread gives 0 both at
// the end and on an error, so ferror decides which it was.
bool readWholeFile(const fs::path& file, std::string& bytes) {
    const FileHandle in(_wfopen(file.c_str(), L"rb"));
    if (!in)
        return false;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in.get())) > 0)
        bytes.append(buffer, got);
    return !std::ferror(in.get());
}

bool replaceFile(const fs::path& file, std::string_view bytes) {
    fs::path temp = file;
    // The process id keeps two running copies of the program from writing the same temporary file.
    temp += L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    bool written = false;
    if (FileHandle out(_wfopen(temp.c_str(), L"wb")); out) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size() &&
                  std::fflush(out.get()) == 0;
        // fclose stands first so that it runs even after a failed write: the file has to be closed
        // before it can be moved or removed. release() keeps FileCloser from closing it again.
        written = std::fclose(out.release()) == 0 && written;
    }
    if (written &&
        MoveFileExW(temp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    _wremove(temp.c_str());
    return false;
}

#else

// Owns one descriptor; a negative number, as a failed open returns, means it holds none and there
// is nothing to close.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    /// Closes now, because a late write error (NFS, quota) shows only here.
    bool close() {
        const int fd = fd_;
        // Given up before the call, so that the destructor cannot close the number a second time,
        // even when this close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

/// The temporary file of a save, removed unless it was renamed into place.
class TempFile {
  public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() {
        if (!kept_)
            ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const std::string& path() const { return path_; }
    // To be called after the rename: from then on the old path is no longer this object's to
    // remove.
    void keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

bool readWholeFile(const fs::path& file, std::string& bytes) {
    const FileDescriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in)
        return false;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            // A signal may interrupt the call before any data arrives. The handlers of
            // StopRequests are installed without SA_RESTART, so a stop request can show up here
            // and must not count as a read error.
            if (errno == EINTR)
                continue;
            return false; // a folder at that path also ends here, with EISDIR
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered: if it takes 4 of 10, the loop goes round again
        // with the other 6.
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

mode_t modeForNewFile() {
    // umask can only be read by setting it; the store is used on the one UI thread only.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode an ordinary newly created file would get: a mask of 022 gives 0644.
    return 0666 & ~mask;
}

bool replaceFile(const fs::path& file, std::string_view bytes) {
    // mkstemp writes the name it chose over the X's, so pattern is the real path afterwards. Being
    // in the target's folder keeps the rename within one file system, where it replaces the old
    // file in one step.
    std::string pattern = file.string() + ".XXXXXX";
    FileDescriptor out(::mkstemp(pattern.data()));
    if (!out)
        return false;
    TempFile temp(pattern);

    struct stat old {};
    // mkstemp creates the file with mode 0600, so the wanted mode is set explicitly. An existing
    // regular file passes on its own; the mask drops the file type bits, turning 0100644 into
    // 0644.
    const mode_t mode = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode)
                            ? old.st_mode & 07777
                            : modeForNewFile();
    // All of this has to succeed before the rename. Without the fsync, a crash could leave the new
    // name on a file whose data never reached the disk. On an early return the destructors close
    // and remove the temporary file.
    if (::fchmod(out.get(), mode) != 0 || !writeAll(out.get(), bytes) || ::fsync(out.get()) != 0 ||
        !out.close())
        return false;
    if (::rename(temp.path().c_str(), file.c_str()) != 0)
        return false;
    temp.keep();

    // Makes the rename itself survive a crash; a folder that refuses this changes nothing.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (const FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir)
        ::fsync(dir.get());
    return true;
}

#endif

} // namespace

TSectionFile::TSectionFile() = default;

TSectionFile::~TSectionFile() = default;

// Searches in stored order and gives sections_.end() when nothing matches. The iterator is good
// only until the list changes.
std::vector<TSectionFile::Section>::iterator TSectionFile::find(const std::string& name) {
    return std::ranges::find_if(
        sections_, [&](const Section& section) { return sameName(section.name, name); });
}

SectionLines& TSectionFile::AddSection(const std::string& name) {
    return sections_.emplace_back(Section{name, {}}).lines;
}

void TSectionFile::DeleteSection(const std::string& name) {
    if (const auto found = find(name); found != sections_.end())
        sections_.erase(found);
}

void TSectionFile::ClearSections() {
    sections_.clear();
}

void TSectionFile::SetSection(const std::string& name, const SectionLines* lines) {
    if (!lines || lines->empty()) {
        // Only the first match goes: where a name is stored twice, the second section becomes the
        // one that is found from then on.
        DeleteSection(name);
        return;
    }
    // Copied first: the lines may belong to a section that adding one would move.
    SectionLines copy = *lines;
    if (const auto found = find(name); found != sections_.end())
        found->lines = std::move(copy);
    else
        AddSection(name) = std::move(copy);
}

void TSectionFile::ToLines(SectionLines& lines) const {
    for (const Section& section : sections_) {
        lines.push_back("[" + section.name + "]");
        lines.insert(lines.end(), section.lines.begin(), section.lines.end());
    }
}

void TSectionFile::FromLines(const SectionLines& lines) {
    // Parsed aside and swapped in, so a failure part-way leaves the store as it was.
    SectionParser parser;
    for (const std::string& line : lines)
        parser.line(line);
    // Swapping vectors cannot throw; the old sections are destroyed together with parser.
    sections_.swap(parser.sections());
}

bool TSectionFile::LoadFromDisk() {
    try {
        const fs::path file = settingsPath();
        // An empty path means the executable could not be located, and no file is tried.
        // LoadFromFile catches its own exceptions; the try here is for settingsPath.
        return !file.empty() && LoadFromFile(file);
    } catch (...) {
        return false;
    }
}

bool TSectionFile::SaveToDisk() {
    try {
        const fs::path file = settingsPath();
        return !file.empty() && SaveToFile(file);
    } catch (...) {
        return false;
    }
}

bool TSectionFile::LoadFromFile(const fs::path& file) {
    try {
        std::string packed;
        return readWholeFile(file, packed) && LoadFromBytes(packed);
    } catch (...) {
        return false;
    }
}

bool TSectionFile::LoadFromBytes(std::string_view packed) {
    try {
        std::string text;
        DecompressStream(packed, text);
        SectionParser parser;
        forEachLine(text, [&parser](std::string_view line) { parser.line(line); });
        // Reached only after decompressing and parsing have both succeeded, so an exception before
        // this leaves the store untouched. Empty input decodes to empty text and so leaves the
        // store with no sections.
        sections_.swap(parser.sections());
        return true;
    } catch (...) {
        return false;
    }
}

bool TSectionFile::SaveToFile(const fs::path& file) {
    try {
        // The text of ToLines, written straight from the sections.
        std::size_t size = 0;
        for (const Section& section : sections_) {
            // The 4 are the two brackets and CR LF, the 2 below a line's CR LF. Section "ab" with
            // the line "x=1" takes 6 + 5 = 11 bytes. The exact sum lets the text be built in a
            // single allocation.
            size += section.name.size() + 4;
            for (const std::string& line : section.lines)
                size += line.size() + 2;
        }
        std::string text;
        text.reserve(size);
        for (const Section& section : sections_) {
            text.append("[").append(section.name).append("]\r\n");
            for (const std::string& line : section.lines)
                text.append(line).append("\r\n");
        }
        std::string packed;
        CompressStream(text, packed);
        return replaceFile(file, packed);
    } catch (...) {
        return false;
    }
}

void TSectionFile::CompressStream(std::string_view source, std::string& destination) {
    // Remembered so that a failure can cut off whatever was appended and leave the caller's
    // earlier content.
    const std::size_t start = destination.size();
    try {
        Deflater deflater;
        z_stream& stream = deflater.stream;
        char buffer[16384];
        int flush = Z_NO_FLUSH;
        while (flush != Z_FINISH) {
            feed(stream, source);
            // Z_FINISH goes with the last piece, once feed has emptied source. An empty source
            // gets it in the first round, so it still yields a complete stream.
            flush = source.empty() ? Z_FINISH : Z_NO_FLUSH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer);
                stream.avail_out = sizeof buffer;
                // Only Z_STREAM_ERROR is a failure. When the output exactly fills the buffer, the
                // loop calls again and may get Z_BUF_ERROR with nothing written, which is
                // harmless. Room left in the buffer shows that deflate has used all its input.
                if (deflate(&stream, flush) == Z_STREAM_ERROR)
                    streamFailed(stream, "compression failed");
                destination.append(buffer, sizeof buffer - stream.avail_out);
            } while (stream.avail_out == 0);
        }
    } catch (...) {
        destination.resize(start);
        throw;
    }
}

void TSectionFile::DecompressStream(std::string_view source, std::string& destination) {
    const std::size_t start = destination.size();
    try {
        Inflater inflater;
        z_stream& stream = inflater.stream;
        char buffer[1024];
        for (;;) {
            // Refilled only when used up: a full output buffer can end a round with input still
            // waiting.
            if (stream.avail_in == 0)
                feed(stream, source);
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            const int result = inflate(&stream, Z_NO_FLUSH);
            const std::size_t got = sizeof buffer - stream.avail_out;
            // Z_BUF_ERROR means only that no progress was possible, here because the input ran
            // out. Other codes, such as a failed checksum, throw, and the handler below then also
            // drops the text of earlier rounds.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
                streamFailed(stream, "data error");
            // A text of 3000 bytes from a complete stream held in one piece arrives as 1024, 1024
            // and 952 bytes.
            destination.append(buffer, got);
            // No bytes from a read: the stream ended, or its data did (a file cut short).
            if (result == Z_STREAM_END || result == Z_BUF_ERROR ||
                (got == 0 && stream.avail_in == 0 && source.empty()))
                return;
        }
    } catch (...) {
        destination.resize(start);
        throw;
    }
}

fs::path settingsPathFor(const fs::path& exe) {
    // Only the file name is searched, so a dot in a folder name does not count: "/opt/v1.2/tool"
    // becomes "/opt/v1.2/tool.ini".
    const fs::path::string_type name = exe.filename().native();
    const auto dot = name.rfind(fs::path::value_type('.'));
    fs::path result = exe;
    if (dot == fs::path::string_type::npos) {
        // += adds to the name itself, where /= would start a new path component.
        result += ".ini";
    } else {
        // For "a.b.exe" the last dot is at 3, which leaves "a.b" and gives "a.b.ini". A name whose
        // only dot comes first, such as ".tool", becomes just ".ini".
        fs::path renamed(name.substr(0, dot));
        renamed += ".ini";
        result.replace_filename(renamed);
    }
    return result;
}

fs::path settingsPath() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut off and the buffer's full size is returned, so only a
        // smaller length proves it complete. Otherwise the buffer doubles, from 260 to 520 to
        // 1040, and the call is repeated.
        if (length < buffer.size()) {
            buffer.resize(length);
            return settingsPathFor(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    // The error_code overload reports a link that cannot be read, for instance where /proc is not
    // mounted, without throwing; the result is then an empty path.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : settingsPathFor(exe);
#endif
}

} // namespace rangeconv
