#pragma once
// Pictures of the icon font's pictograms, for the places that show a picture rather than a text
// (the kit's sound switch swaps two pictures on its face).

#include <memory>

#include "platform/core/color.hpp"
#include "platform/ui/icons.hpp"

namespace hm {
class Texture;
}

namespace art {

/// A round badge of `size` x `size` pixels in `badge` with the pictogram drawn on it in
/// `ink`. Without the icon font the badge is drawn alone, so the picture still tells the two
/// states apart by its colour.
std::shared_ptr<hm::Texture> icon_badge(hm::Icon icon, int size, hm::Color badge, hm::Color ink);

/// A gold coin of `size` x `size` pixels: a rim, a lit face with an engraved ring and a shine.
std::shared_ptr<hm::Texture> reward_coin(int size);
/// A cut gem of `size` x `size` pixels: a crown and a pavilion of facets in light and dark blue.
std::shared_ptr<hm::Texture> reward_gem(int size);

/// The crop of mode `mode` (0 wheat, 1 sunflower, 2 corn, 3 rice, 4 cotton) on a round cream
/// badge, `size` x `size` pixels: the badge keeps the crop readable on a card of its own colour.
std::shared_ptr<hm::Texture> crop_picture(int mode, int size);

/// The time-up clock, in three layers drawn in this order: its face (a cream dial with a rim
/// and twelve hour marks), the disc its running-out time fills (white, tinted where shown), and
/// its hands with a bell on top. Each `size` x `size` pixels, clear outside the clock.
std::shared_ptr<hm::Texture> clock_face(int size);
std::shared_ptr<hm::Texture> clock_fill(int size);
std::shared_ptr<hm::Texture> clock_hands(int size);

} // namespace art
