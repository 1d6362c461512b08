#include "platform/core/data_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "platform/core/log.hpp"

namespace hm {

namespace {

using nlohmann::json;

/// "line L, column C" of the byte at `offset` (both from 1).
std::string place_of(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

/// The offset of the first '[' or '{' that opens level max_depth + 1, if any. Strings are
/// skipped, so brackets inside them do not count.
std::optional<size_t> too_deep_at(std::string_view text, int max_depth)
{
    int depth = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > max_depth) {
                return i;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

/// Builds the document from the parser's events and keeps the place of the first error, which
/// the parser knows for every kind (syntax, and numbers out of a double's range alike).
class DocumentBuilder {
  public:
    json document;
    std::optional<size_t> error_at;
    std::string error;

    bool null() { return add(nullptr); }
    bool boolean(bool v) { return add(v); }
    bool number_integer(json::number_integer_t v) { return add(v); }
    bool number_unsigned(json::number_unsigned_t v) { return add(v); }
    bool number_float(json::number_float_t v, const json::string_t&) { return add(v); }
    bool string(json::string_t& v) { return add(std::move(v)); }
    bool binary(json::binary_t& v) { return add(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool key(json::string_t& k)
    {
        key_ = std::move(k);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e)
    {
        // `position` is just past the character that failed; a number out of range is told
        // at its first digit.
        const size_t back = e.id == 406 ? std::max<size_t>(token.size(), 1) : 1;
        error_at = position >= back ? position - back : 0;
        std::string what = e.what();
        // "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error..."
        // becomes "syntax error...": the place is told once, in the game's own form.
        if (auto end = what.find("] ");
            what.rfind("[json.exception.", 0) == 0 && end != what.npos) {
            what.erase(0, end + 2);
        }
        if (auto colon = what.find(": ");
            what.rfind("parse error at line", 0) == 0 && colon != what.npos) {
            what.erase(0, colon + 2);
        }
        error = what;
        return false;
    }

  private:
    json* place_value(json&& v)
    {
        if (stack_.empty()) {
            document = std::move(v);
            return &document;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        json& slot = parent[key_]; // a repeated key: the last one wins
        slot = std::move(v);
        return &slot;
    }
    bool add(json&& v)
    {
        place_value(std::move(v));
        return true;
    }
    bool open(json&& container)
    {
        // Only the innermost container grows, so the pointers below it stay valid.
        stack_.push_back(place_value(std::move(container)));
        return true;
    }
    bool close()
    {
        stack_.pop_back();
        return true;
    }

    std::vector<json*> stack_;
    json::string_t key_;
};

std::filesystem::path installed_data_folder(const std::filesystem::path& program)
{
    return program.parent_path().parent_path() / "share" / "harrowmere" / "data";
}

} // namespace

std::filesystem::path data_folder()
{
    if (const char* env = std::getenv("HM_DATA_DIR"); env && *env) {
        return env;
    }
    // An installed program sits in <prefix>/bin with its data in <prefix>/share, wherever the
    // prefix is (a package, /usr/local, a DESTDIR); a program in a build tree has none there.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = installed_data_folder(program);
        if (std::filesystem::is_directory(installed, ec)) {
            return installed;
        }
    }
    return HM_SOURCE_DATA_DIR;
}

std::filesystem::path data_file(std::string_view name)
{
    return data_folder() / name;
}

std::optional<json> parse_data_text(std::string_view text, std::string_view label,
                                    std::string& error)
{
    const std::string file(label);
    if (text.size() > kMaxDataFileBytes) {
        error = file + ": larger than " + std::to_string(kMaxDataFileBytes / (1024 * 1024)) + " MB";
        return std::nullopt;
    }
    if (auto at = too_deep_at(text, kMaxDataFileDepth)) {
        error = file + ":" + place_of(text, *at) + ": nested deeper than " +
                std::to_string(kMaxDataFileDepth) + " levels";
        return std::nullopt;
    }
    DocumentBuilder builder;
    bool ok = false;
    try {
        ok = json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {
        // The builder reports every parse error itself; this is memory running out.
        error = file + ": " + e.what();
        return std::nullopt;
    }
    if (!ok) {
        error = file + ":" + place_of(text, builder.error_at.value_or(text.size())) + ": " +
                (builder.error.empty() ? std::string("does not parse") : builder.error);
        return std::nullopt;
    }
    return std::move(builder.document);
}

std::optional<json> read_data_file(const std::filesystem::path& file, std::string& error,
                                   bool* missing)
{
    if (missing) {
        *missing = false;
    }
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        if (missing) {
            *missing = errno == ENOENT;
        }
        error = file.string() + ": cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = file.string() + ": not a file";
        return std::nullopt;
    }
    if (static_cast<uintmax_t>(st.st_size) > kMaxDataFileBytes) {
        error = file.string() + ": larger than " +
                std::to_string(kMaxDataFileBytes / (1024 * 1024)) + " MB";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be read";
        return std::nullopt;
    }
    // One byte more than its size: a file that grew since is caught by the size check.
    std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    return parse_data_text(text, file.string(), error);
}

std::optional<json> read_json_data(std::string_view name)
{
    std::string error;
    auto doc = read_data_file(data_file(name), error);
    if (!doc) {
        log_line("data: " + error);
    }
    return doc;
}

} // namespace hm
