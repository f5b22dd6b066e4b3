// The trace log selected with "/l=": one line per call, UTF-16LE without byte-order mark, each
// line followed by CR LF. The first write of the process truncates the file; nothing is written
// while the path is empty.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "engine/platform/code_page.h"
#include "engine/platform/file_system.h"

namespace kel {

class TraceLog {
  public:
    // `encoder` turns an 8-bit line (system code page) into UTF-16LE bytes.
    TraceLog(FileSystem& files, const Utf16Encoder& encoder) : files_(files), encoder_(encoder) {}

    void SetPath(const std::string& path);
    const std::string& Path() const { return path_; }
    void Write(std::string_view line);

  private:
    FileSystem& files_;
    const Utf16Encoder& encoder_;
    std::mutex lock_;
    std::string path_;
    bool truncated_ = false;
};

}  // namespace kel
