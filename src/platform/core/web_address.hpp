#pragma once
// The only addresses the game hands to a browser: http or https, parsed, not prefix-tested.

#include <string_view>

namespace hm {

/// True for "http://" or "https://" (either case), a host of letters, digits, dots and hyphens
/// (labels that neither start nor end with a hyphen) or a bracketed IPv6 address, an optional
/// port 1..65535, then nothing or a path, query or fragment of visible ASCII: no spaces, no
/// control characters, no user name ("@" before the host) and at most 2,048 characters.
bool is_web_address(std::string_view url);

} // namespace hm
