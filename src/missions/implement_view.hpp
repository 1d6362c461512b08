#pragma once
// How far back and how high the chase camera stands for a hitched field implement: the
// smallest of the level's implements keeps the level's own view (6.5 back, 2.75 up), and a
// bigger one pushes the camera back and up by its reach and, more, by its width, so a wide
// sprayer or header stays in view through a turn and clear of the on-screen controls.

#include <array>

namespace hm {
class GameObject;
}

namespace missions {

struct ImplementView {
    float distance = 6.5f;
    float height = 2.75f;
};

/// How far the implement reaches from the hitch, in metres: the larger of its half width and
/// its length, from the meshes it is drawn with (its own and its children's).
float reach_of(const hm::GameObject& implement);
/// The view for field implement `slot` (0..3) among the tractor's `machines`.
ImplementView view_for(const std::array<hm::GameObject*, 4>& machines, int slot);

} // namespace missions
