/*
 * Takes the object's renderer at start and sets its texture offset from the elapsed time every
 * frame.
 */
#include "missions/Water.hpp"

#include <glm/vec2.hpp>

#include "platform/core/engine.hpp"
#include "platform/render/mesh_renderer.hpp"

void Water::on_start()
{
    rend = get<hm::MeshRenderer>();
}

void Water::on_update()
{
    if (!rend) {
        return;
    }
    // With scrollSpeed 0.2, 10 s give an offset of 2.
    const float offset = static_cast<float>(hm::time().time()) * scrollSpeed;
    rend->get_material().set_texture_offset("_MainTex", glm::vec2(offset, offset));
}
