#pragma once
// The engine log: plain lines, no levels. Each line goes to standard output (unless quiet), to
// the log file in the data directory, and to an in-memory record that tests and scenarios read.
// Lines may come from any thread (the store's writer thread reports through it); the record is
// read on the main thread.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/rotating_file.hpp"

namespace hm {

class Log {
  public:
    ~Log();
    /// Appends one line.
    void line(std::string_view text);
    /// Starts writing to this file as well (appends; at 1 MB it becomes "<file>.1").
    void open_file(const std::filesystem::path& file);
    void set_echo(bool to_stdout) { echo_ = to_stdout; }
    /// The most recent lines, oldest first (bounded, so long runs stay small).
    const std::deque<std::string>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear();

  private:
    static constexpr size_t kKeptLines = 20000;
    std::deque<std::string> lines_;
    mutable std::mutex mutex_;
    RotatingFile file_;
    std::string file_line_; ///< the line with its end, as written to the file
    bool echo_ = true;
};

/// The running engine's log (a process-wide fallback when no engine runs).
Log& log();
/// Writes one line to the engine log.
void log_line(std::string_view text);

} // namespace hm
