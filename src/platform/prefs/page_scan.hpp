#pragma once
// Reads the store's rows straight from the pages of a damaged SQLite file, for what SQLite's
// own reads cannot reach: a table scan stops at the first broken page, and a broken header or
// schema page hides every table. Each page is read on its own, so one broken page costs only
// the rows on it. Only rows shaped as the store writes them are taken (five columns: a text
// key, an integer type, an integer, a number or nothing, a text or nothing), and a row that
// runs past the end of the file or through a bad chain of overflow pages is dropped, never
// filled in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm::prefs {

/// One row of the prefs table as found on a page.
struct ScannedRow {
    int64_t rowid = 0; ///< a later save of a key has a higher rowid
    std::string key;
    int64_t type = 0;
    std::optional<int64_t> ivalue;     ///< the integer column, when it holds an integer
    std::optional<std::string> svalue; ///< the text column, when it holds text
};

/// The rows of every table leaf page in `file` (the bytes of a store file). The page size is
/// taken from the header when it is a valid one, else the size that reads the most rows.
std::vector<ScannedRow> scan_pages(std::string_view file);

} // namespace hm::prefs
