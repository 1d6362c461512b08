#pragma once
// The kit screens' loading display: a background load with activation on, its progress shown
// every frame as a whole percentage (truncated, so 0.999 shows 99%) and as an image's fill.

#include <string>
#include <variant>

#include "platform/core/sequence.hpp"

namespace hm {
class GameObject;
class Image;
class Text;
} // namespace hm

namespace kit {

/// A scene by build index or by name.
using SceneTarget = std::variant<int, std::string>;

/// Shows `loading`, starts the load and updates `text` (and `bar` when set) in the same frame
/// and then once per frame until the load is done. Run it inside the owner's LoadScene.
hm::Sequence percent_load(hm::GameObject* loading, hm::Text* text, hm::Image* bar,
                          SceneTarget target);

/// The text a progress value shows: 0.456 gives "45%".
std::string percent_text(float progress);

} // namespace kit
