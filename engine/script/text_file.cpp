// The text file kept open between statements (see text_file.h).
#include "engine/script/text_file.h"

#include "engine/base/ansi_text.h"

namespace kel {

bool OpenTextFile::IsFile(std::string_view path) const {
    // A closed file matches no path, not even the empty one, because the open flag is checked
    // first.
    return open_ && LowerCase(path) == LowerCase(path_);
}

// Opening replaces any file already open, and reading restarts at the first line.
void OpenTextFile::Open(std::string path, std::vector<std::string> lines) {
    open_ = true;
    path_ = std::move(path);
    lines_ = std::move(lines);
    next_ = 0;
}

void OpenTextFile::Close() {
    open_ = false;
    path_.clear();
    lines_.clear();
    next_ = 0;
}

bool OpenTextFile::ReadLine(std::string& line) {
    if (!open_ || next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
}

}  // namespace kel
