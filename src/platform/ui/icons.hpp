#pragma once
// The game's pictograms, drawn as text in the icon font (Material Icons, packaged by Debian as
// fonts-material-design-icons-iconfont) through the same glyph path as every other text.

#include <cstdint>
#include <string>

namespace hm {

enum class Icon : uint8_t {
    Coin,
    Star,
    StarOutline,
    Lock,
    Pause,
    Camera,
    Settings,
    Share,
    Back,
    Play,
    SoundOn,
    SoundOff,
    Check,
    Restart,
    Home,
};

/// The icon's code point in the icon font.
constexpr uint32_t icon_codepoint(Icon icon)
{
    switch (icon) {
    case Icon::Coin:
        return 0xE263; // monetization_on
    case Icon::Star:
        return 0xE838;
    case Icon::StarOutline:
        return 0xE83A;
    case Icon::Lock:
        return 0xE897;
    case Icon::Pause:
        return 0xE034;
    case Icon::Camera:
        return 0xE412; // photo_camera
    case Icon::Settings:
        return 0xE8B8;
    case Icon::Share:
        return 0xE80D;
    case Icon::Back:
        return 0xE5C4; // arrow_back
    case Icon::Play:
        return 0xE037; // play_arrow
    case Icon::SoundOn:
        return 0xE050; // volume_up
    case Icon::SoundOff:
        return 0xE04F; // volume_off
    case Icon::Check:
        return 0xE5CA;
    case Icon::Restart:
        return 0xE042; // replay
    case Icon::Home:
        return 0xE88A;
    }
    return 0xE263;
}

/// The icon as UTF-8 text, for a Text with FontStyle::Icon.
inline std::string icon_text(Icon icon)
{
    const uint32_t c = icon_codepoint(icon);
    // Every icon lies in U+0800..U+FFFF: three bytes.
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

} // namespace hm
