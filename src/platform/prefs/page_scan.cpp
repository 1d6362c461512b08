#include "platform/prefs/page_scan.hpp"

#include <cstring>

namespace hm::prefs {

namespace {

constexpr uint8_t kTableLeaf = 0x0d;
constexpr size_t kHeaderSize = 100;

/// The file's bytes as pages; every read is checked against the end of the file, so a page cut
/// short gives only what it still holds.
class Pages {
  public:
    Pages(std::string_view file, uint32_t page_size, uint32_t usable)
        : file_(file), page_size_(page_size), usable_(usable),
          count_((file.size() + page_size - 1) / page_size)
    {
    }
    size_t count() const { return count_; }
    uint32_t usable() const { return usable_; }
    /// The bytes of page `number` (1-based) that the file holds, at most the usable size.
    std::string_view page(size_t number) const
    {
        if (number == 0 || number > count_) {
            return {};
        }
        const size_t start = (number - 1) * page_size_;
        const size_t size = std::min<size_t>(usable_, file_.size() - start);
        return file_.substr(start, size);
    }

  private:
    std::string_view file_;
    uint32_t page_size_;
    uint32_t usable_;
    size_t count_;
};

uint32_t be16(std::string_view b, size_t at)
{
    return (uint32_t{static_cast<uint8_t>(b[at])} << 8) | static_cast<uint8_t>(b[at + 1]);
}

uint32_t be32(std::string_view b, size_t at)
{
    return (be16(b, at) << 16) | be16(b, at + 2);
}

/// A SQLite varint at `at` (1 to 9 bytes); false when it runs past `b`.
bool varint(std::string_view b, size_t& at, uint64_t& out)
{
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= b.size()) {
            return false;
        }
        const uint8_t byte = static_cast<uint8_t>(b[at++]);
        if (i == 8) {
            out = (out << 8) | byte;
            return true;
        }
        out = (out << 7) | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return true;
}

/// The size in the record body of a column of serial type `t`.
size_t serial_size(uint64_t t)
{
    static constexpr size_t kFixed[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (t <= 9) {
        return kFixed[t];
    }
    return (t - 12) / 2; // 10 and 11 are reserved and refused before this
}

bool is_int(uint64_t t)
{
    return (t >= 1 && t <= 6) || t == 8 || t == 9;
}

bool is_text(uint64_t t)
{
    return t >= 13 && (t & 1) == 1;
}

int64_t read_int(std::string_view b, uint64_t t)
{
    if (t == 8 || t == 9) {
        return static_cast<int64_t>(t - 8);
    }
    const size_t n = serial_size(t);
    uint64_t v = static_cast<uint8_t>(b[0]) & 0x80 ? ~uint64_t{0} : 0; // sign-extended
    for (size_t i = 0; i < n; ++i) {
        v = (v << 8) | static_cast<uint8_t>(b[i]);
    }
    return static_cast<int64_t>(v);
}

/// The payload of a cell: its bytes on the page, then the chain of overflow pages. Empty when
/// any part of it is missing or the chain goes wrong (off the file, or in a loop).
bool payload(const Pages& pages, std::string_view page, size_t at, uint64_t size, std::string& out)
{
    const uint64_t u = pages.usable();
    // How much of a payload a table leaf keeps on its own page, as the file format defines it.
    const uint64_t max_local = u - 35;
    uint64_t local = size;
    if (size > max_local) {
        const uint64_t min_local = (u - 12) * 32 / 255 - 23;
        const uint64_t k = min_local + (size - min_local) % (u - 4);
        local = k <= max_local ? k : min_local;
    }
    if (at + local > page.size() || (local < size && at + local + 4 > page.size())) {
        return false;
    }
    out.assign(page.substr(at, local));
    if (local == size) {
        return true;
    }
    uint32_t next = be32(page, at + local);
    for (size_t hops = 0; out.size() < size; ++hops) {
        const std::string_view over = pages.page(next);
        if (hops >= pages.count() || over.size() < 4) {
            return false;
        }
        const size_t take = std::min<uint64_t>(u - 4, size - out.size());
        if (4 + take > over.size()) {
            return false;
        }
        out.append(over.substr(4, take));
        next = be32(over, 0);
    }
    return true;
}

/// A record of the store's five columns, else nothing.
std::optional<ScannedRow> decode(std::string_view record, int64_t rowid)
{
    size_t at = 0;
    uint64_t header_size = 0;
    if (!varint(record, at, header_size) || header_size > record.size() || header_size < at) {
        return std::nullopt;
    }
    uint64_t types[5];
    int columns = 0;
    while (at < header_size) {
        uint64_t t = 0;
        if (columns == 5 || !varint(record, at, t) || t == 10 || t == 11) {
            return std::nullopt;
        }
        types[columns++] = t;
    }
    if (columns != 5 || at != header_size || !is_text(types[0]) || !is_int(types[1]) ||
        !(types[2] == 0 || is_int(types[2])) || !(types[3] <= 9) ||
        !(types[4] == 0 || is_text(types[4]))) {
        return std::nullopt;
    }
    size_t body = header_size;
    for (uint64_t t : types) {
        body += serial_size(t);
    }
    if (body != record.size()) {
        return std::nullopt; // the sizes must account for every byte, or this is not our row
    }
    ScannedRow row;
    row.rowid = rowid;
    size_t p = header_size;
    auto column = [&](uint64_t t) {
        std::string_view c = record.substr(p, serial_size(t));
        p += c.size();
        return c;
    };
    row.key.assign(column(types[0]));
    row.type = read_int(column(types[1]), types[1]);
    if (std::string_view c = column(types[2]); types[2] != 0) {
        row.ivalue = read_int(c, types[2]);
    }
    column(types[3]); // the readable copy of a float: the integer column holds its bits
    if (std::string_view c = column(types[4]); types[4] != 0) {
        row.svalue.emplace(c);
    }
    return row;
}

void scan_leaf(const Pages& pages, size_t number, std::vector<ScannedRow>& rows)
{
    const std::string_view page = pages.page(number);
    const size_t h = number == 1 ? kHeaderSize : 0;
    if (page.size() < h + 8 || static_cast<uint8_t>(page[h]) != kTableLeaf) {
        return;
    }
    const size_t cells = be16(page, h + 3);
    const size_t pointers = h + 8;
    if (pointers + 2 * cells > page.size()) {
        return;
    }
    std::string record;
    for (size_t i = 0; i < cells; ++i) {
        size_t at = be16(page, pointers + 2 * i);
        if (at < pointers + 2 * cells || at >= page.size()) {
            continue;
        }
        uint64_t size = 0;
        uint64_t rowid = 0;
        // A payload longer than the whole file is damage, not a row.
        if (!varint(page, at, size) || !varint(page, at, rowid) ||
            size > uint64_t{pages.count()} * pages.usable()) {
            continue;
        }
        if (payload(pages, page, at, size, record)) {
            if (auto row = decode(record, static_cast<int64_t>(rowid))) {
                rows.push_back(std::move(*row));
            }
        }
    }
}

std::vector<ScannedRow> scan_with(std::string_view file, uint32_t page_size, uint32_t reserved)
{
    std::vector<ScannedRow> rows;
    if (page_size <= reserved || page_size - reserved < 480) {
        return rows; // the format's smallest usable page
    }
    const Pages pages(file, page_size, page_size - reserved);
    for (size_t n = 1; n <= pages.count(); ++n) {
        scan_leaf(pages, n, rows);
    }
    return rows;
}

} // namespace

std::vector<ScannedRow> scan_pages(std::string_view file)
{
    if (file.size() >= kHeaderSize && std::memcmp(file.data(), "SQLite format 3", 16) == 0) {
        uint32_t size = be16(file, 16);
        size = size == 1 ? 65536 : size;
        if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) {
            return scan_with(file, size, static_cast<uint8_t>(file[20]));
        }
    }
    // A header too damaged to name the page size: each possible size is tried.
    std::vector<ScannedRow> best;
    for (uint32_t size = 512; size <= 65536; size *= 2) {
        std::vector<ScannedRow> rows = scan_with(file, size, 0);
        if (rows.size() > best.size()) {
            best = std::move(rows);
        }
    }
    return best;
}

} // namespace hm::prefs
