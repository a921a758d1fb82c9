// A file's bytes, and a file kept as it was before a test and put back after it.
#pragma once
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

namespace qv::test {

// The whole file; empty when it is missing or cannot be read.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Remembers whether the file existed and what it held; on destruction the file is that again
// (removed when there was none).
class FileSnapshot {
public:
    explicit FileSnapshot(std::string path) : path_(std::move(path)) {
        std::ifstream in(path_, std::ios::binary);
        existed_ = in.good();
        if (existed_) bytes_.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~FileSnapshot() {
        DeleteFileA(path_.c_str());
        if (existed_) std::ofstream(path_, std::ios::binary) << bytes_;
    }
    FileSnapshot(const FileSnapshot&) = delete;
    FileSnapshot& operator=(const FileSnapshot&) = delete;

private:
    std::string path_;
    bool existed_ = false;
    std::string bytes_;
};

}  // namespace qv::test
