// Trace log writer (see trace_log.h).
#include "engine/run/trace_log.h"

namespace kel {

void TraceLog::SetPath(const std::string& path) {
    std::lock_guard guard(lock_);
    path_ = path;
}

void TraceLog::Write(std::string_view line) {
    // Held across the whole write, so lines from several threads never interleave.
    std::lock_guard guard(lock_);
    if (path_.empty()) return;
    std::string bytes = encoder_.ToUtf16Le(line);
    // CR LF in UTF-16LE; the length is given because the literal holds NUL bytes.
    bytes.append("\r\0\n\0", 4);
    if (!truncated_) {
        truncated_ = true;
        files_.WriteFile(path_, bytes);
    } else {
        files_.AppendFile(path_, bytes);
    }
}

}  // namespace kel
