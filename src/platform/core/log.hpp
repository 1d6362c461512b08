#pragma once
// The engine log: plain lines, no levels. Each line goes to standard output (unless quiet), to
// the log file in the data directory, and to an in-memory record that tests and scenarios read.
// Lines may come from any thread (the store's writer thread reports through it); the record is
// read on the main thread.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/core/rotating_file.hpp"

namespace hm {

/// The log's in-memory record: the most recent lines, oldest first, in a ring of characters the
/// record owns. Its storage is taken once, with the first line, so keeping a line (an area
/// entered, say) takes nothing from the heap. A new line that does not fit pushes out the oldest
/// ones; a line longer than the whole ring keeps its start.
class LogLines {
  public:
    static constexpr size_t kMaxLines = 20000;
    static constexpr size_t kChars = size_t{1} << 20;

    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        iterator() = default;
        iterator(const LogLines* lines, size_t i) : lines_(lines), i_(i) {}
        std::string_view operator*() const { return (*lines_)[i_]; }
        iterator& operator++()
        {
            ++i_;
            return *this;
        }
        iterator operator++(int)
        {
            iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const iterator&) const = default;

      private:
        const LogLines* lines_ = nullptr;
        size_t i_ = 0;
    };

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// Line i, 0 the oldest kept.
    std::string_view operator[](size_t i) const;
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[count_ - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, count_}; }

    void push(std::string_view text);
    void clear();

  private:
    struct Entry {
        size_t offset;
        size_t size;
    };
    void pop_front();

    std::unique_ptr<char[]> chars_;
    std::unique_ptr<Entry[]> entries_; ///< a ring of kMaxLines, the oldest at head_
    size_t head_ = 0;
    size_t count_ = 0;
    size_t end_ = 0; ///< where the newest line's characters end
};

class Log {
  public:
    ~Log();
    /// Appends one line.
    void line(std::string_view text);
    /// Starts writing to this file as well (appends; at 1 MB it becomes "<file>.1").
    void open_file(const std::filesystem::path& file);
    void set_echo(bool to_stdout) { echo_ = to_stdout; }
    /// The most recent lines, oldest first (bounded, so long runs stay small).
    const LogLines& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear();

  private:
    LogLines lines_;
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
