/*
 * Each frame, speed and the lowered state become one volume, which alone decides whether the loop
 * starts, stops or changes loudness.
 */
#include "audio/work_note.hpp"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_source.hpp"
#include "platform/physics/vehicle.hpp"

float WorkNote::volume_at(float kmh, bool is_lowered) const
{
    const float speed = std::abs(kmh);
    if (!is_lowered || speed < moving_kmh || !vehicle) {
        return 0.0f;
    }
    // The floor of 1 keeps the division from hitting zero. With the default volumes, half the top
    // speed gives 0.15 + 0.30 * 0.5 = 0.30.
    const float top = std::max(1.0f, vehicle->spec.top_speed_kmh);
    return quiet + (loud - quiet) * std::clamp(speed / top, 0.0f, 1.0f);
}

void WorkNote::on_update()
{
    if (!source || !vehicle) {
        return;
    }
    const float v = volume_at(vehicle->speed_kmh(), lowered && lowered());
    if (v <= 0.0f) {
        if (source->is_playing()) {
            source->stop();
        }
        return;
    }
    source->volume = v;
    if (!source->is_playing()) {
        source->play();
    }
}
