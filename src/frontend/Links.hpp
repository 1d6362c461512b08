#pragma once
// The game's outside addresses, read once from data/links.json: the privacy-policy document
// (the main menu's privacy link and the consent screen's No button open the same one), the
// store page for rating, and the store page the share message carries. The kit's menu opens
// the same privacy, rating and more-games pages.
//
// A missing or unreadable file, or a value that is not an http(s) address, gives one log line
// and the built-in addresses below, which equal the file's.

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace frontend {

struct LinkSettings {
    std::string privacy;
    std::string rating;
    std::string share;
    std::string more; ///< MORE GAMES: the page of the studio's other games
};

/// The addresses the game ships with (the same values as data/links.json).
LinkSettings DefaultLinks();

/// The addresses in `doc`, each bad or missing one replaced by its default; `problem` names the
/// first fault ("" when none).
LinkSettings LinksFrom(const nlohmann::json& doc, std::string& problem);

/// The settings, loaded from data/links.json at the first call.
const LinkSettings& Links();
/// Forgets the loaded settings, so the next Links() reads the file again (tests).
void ReloadLinks();

/// Whether `url` is an http or https address (the only kinds the game opens): parsed by
/// hm::is_web_address, so no blank, control character or user name gets through.
bool IsWebAddress(std::string_view url);

/// Hands the address to the platform's browser opener; nothing else ever runs it.
void OpenLink(const std::string& url);

} // namespace frontend
