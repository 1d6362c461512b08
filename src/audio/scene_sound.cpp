/*
 * Looks the object up by name on every call, so no source pointer is kept here from one scene to
 * the next.
 */
#include "audio/scene_sound.hpp"

#include "platform/core/game_object.hpp"

namespace sounds {

hm::AudioSource* source_named(std::string_view name)
{
    hm::GameObject* obj = hm::GameObject::find(name);
    return obj ? obj->get<hm::AudioSource>() : nullptr;
}

void play_named(std::string_view name)
{
    if (hm::AudioSource* source = source_named(name)) {
        source->play();
    }
}

} // namespace sounds
