// Output files of the host and its plugins, written so that nothing is replaced that is not the output's own.
//
// The path is followed through symbolic links to the file it names (the links stay). A regular file, or a
// name where nothing stands yet, is written beside under a temporary name of its own (unique per process
// and write, created afresh, never through a link) and moved into place once every byte is written, so a
// reader never sees half a file and a failed write leaves the old file whole. A character device or a FIFO
// is written straight, as copying tools do. A folder, a socket, a block device or anything else is refused
// before anything is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "host/result.h"

namespace maxon {

enum class OutputKind {
    kFile,    // a regular file, or a new one: written beside and moved into place
    kStream,  // a character device or a FIFO: written straight
};

struct OutputTarget {
    std::filesystem::path path;  // the file the output names, symbolic links followed
    OutputKind kind = OutputKind::kFile;
};

// Where an output of `path` goes, or why it may not be written there ("PATH is a folder", ...).
Result<OutputTarget> ResolveOutputTarget(const std::filesystem::path& path);

// Whether two outputs would land in the same file: the same target after following links and spelling the
// paths out, or one file by identity.
bool SameOutputTarget(const std::filesystem::path& a, const std::filesystem::path& b);

// An output written in pieces. Nothing is left behind unless Commit answers success.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Resolves the target and opens its temporary file (or the device or FIFO itself).
    Result<void> Open(const std::filesystem::path& path);
    bool IsOpen() const { return fd_ >= 0; }
    // Appends bytes; false, and every later write and the commit fail, once one write failed.
    bool Write(const void* data, std::size_t size);
    bool Write(std::string_view text) { return Write(text.data(), text.size()); }
    // Puts the output in place (moves the temporary file onto the target, or closes the stream).
    Result<void> Commit();
    // Gives up: the temporary file is removed, the target stays as it was.
    void Abandon();
    const OutputTarget& Target() const { return target_; }
    // The file being written: the temporary file, or the target of a stream.
    const std::filesystem::path& WritingPath() const { return writing_; }

private:
    std::string given_;  // the path as given, for messages
    OutputTarget target_;
    std::filesystem::path writing_;
    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
};

// The whole output at once.
Result<void> WriteOutputFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Makes the folder that `file` is written into, with its parents, as named (links in it are followed, never
// made); a file named without a folder needs none. Why it cannot be made ("cannot make the folder ...").
Result<void> MakeOutputFolder(const std::filesystem::path& file);

}  // namespace maxon
