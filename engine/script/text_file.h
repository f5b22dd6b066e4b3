// Text files as the script commands read and write them, by the line rules of
// engine/base/text_lines.h, and the one text file that the interpreter keeps open between
// statements ("Read from Text File" reads it line by line, "Write to Text File" closes it when it
// writes the same file). Portable core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/text_lines.h"

namespace kel {

class OpenTextFile {
  public:
    bool IsOpen() const { return open_; }
    const std::string& Path() const { return path_; }
    // Whether `path` names the open file; names compare lower-cased.
    bool IsFile(std::string_view path) const;

    void Open(std::string path, std::vector<std::string> lines);
    // Closes the file and forgets its name.
    void Close();

    // The next line, false at the end.
    bool ReadLine(std::string& line);
    // Every line has been read.
    bool AtEnd() const { return next_ >= lines_.size(); }

  private:
    bool open_ = false;
    std::string path_;
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

}  // namespace kel
