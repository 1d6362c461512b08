/*
 * Decides whether a string is a web address by taking it apart from left to right: total length,
 * scheme, authority, then the rest. The authority is split into host and port, with one branch for
 * bracketed IPv6 and one for names. The first part that fails ends the check with false, and
 * nothing is repaired or normalised.
 */
#include "platform/core/web_address.hpp"

#include <cctype>

namespace hm {

namespace {

constexpr size_t kMaxLength = 2048;

// Only text is folded to lower case, so prefix must be given in lower case.
bool starts_with_nocase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool is_alnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool valid_host_name(std::string_view host)
{
    if (host.empty() || host.size() > 253) {
        return false;
    }
    size_t start = 0;
    // The test is <= so that a trailing dot is seen: for "a." the second round starts at 2, the
    // size, finds an empty label and refuses it. After a last label without a dot, start becomes
    // size + 1 and the loop ends.
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos) {
            end = host.size();
        }
        const std::string_view label = host.substr(start, end - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
            return false;
        }
        for (char c : label) {
            if (!is_alnum(c) && c != '-') {
                return false;
            }
        }
        start = end + 1;
    }
    return true;
}

// A character test: hex digits, colons and dots with at least one colon, so "::1" passes and "1.2"
// does not.
bool valid_ipv6(std::string_view inside)
{
    if (inside.size() < 2) {
        return false;
    }
    for (char c : inside) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
            return false;
        }
    }
    return inside.find(':') != std::string_view::npos;
}

} // namespace

bool is_web_address(std::string_view url)
{
    if (url.size() > kMaxLength) {
        return false;
    }
    size_t at = 0;
    if (starts_with_nocase(url, "https://")) {
        at = 8;
    } else if (starts_with_nocase(url, "http://")) {
        at = 7;
    } else {
        return false;
    }
    // The authority ends at the first '/', '?' or '#'.
    size_t end = url.find_first_of("/?#", at);
    if (end == std::string_view::npos) {
        end = url.size();
    }
    std::string_view authority = url.substr(at, end - at);
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        if (!valid_ipv6(authority.substr(1, close - 1))) {
            return false;
        }
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                return false;
            }
            port = after.substr(1);
            if (port.empty()) {
                return false;
            }
        }
    } else {
        // The first colon splits, so in "u:p@h" the host is "u" and the port "p@h", which then
        // fails the digit test.
        const size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            // A colon with nothing after it is refused here, so an empty port further down means
            // that none was given.
            if (port.empty()) {
                return false;
            }
        }
        if (!valid_host_name(host)) {
            return false; // "@" (a user name to mislead with), blanks and the like end here
        }
    }
    if (!port.empty()) {
        // Five digits keep value at 99999 or less, so the sum cannot overflow before the range
        // test.
        if (port.size() > 5) {
            return false;
        }
        unsigned value = 0;
        for (char c : port) {
            if (c < '0' || c > '9') {
                return false;
            }
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535) {
            return false;
        }
    }
    // With no path, end equals the size, substr gives an empty view and the loop does not run.
    for (char c : url.substr(end)) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) {
            return false; // blanks, control characters and raw bytes past ASCII
        }
    }
    return true;
}

} // namespace hm
