#pragma once
// The field textures, made in code (tileable, 128 x 128): recipes the game registers with the
// engine's texture registry, made on first use and shared afterwards.

#include <memory>

#include "platform/render/texture.hpp"

namespace art::textures {

/// Registers every field texture's recipe (once; later calls do nothing). The getters below
/// call it, so a game that only uses them need not.
void register_textures();

std::shared_ptr<hm::Texture> soil();
/// Four furrows across the tile with green rows between them.
std::shared_ptr<hm::Texture> crop_rows();
std::shared_ptr<hm::Texture> grass();
std::shared_ptr<hm::Texture> water();
std::shared_ptr<hm::Texture> stubble();
std::shared_ptr<hm::Texture> cotton();

} // namespace art::textures
