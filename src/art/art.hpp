#pragma once
// The campaign's look, made in code: low-poly models built from boxes, cylinders and spheres
// with their colours baked into the vertices, and the field textures. Shared meshes and
// materials are made once per run.

#include <memory>

#include "platform/core/color.hpp"
#include "platform/render/material.hpp"
#include "platform/render/mesh.hpp"
#include "platform/render/texture.hpp"

namespace art {

/// Where a tractor's wheels stand, measured from the body's origin on the ground (the wheels
/// are separate children; the mud guards are shaped round them).
struct TractorWheels {
    float rear_radius = 0.58f;
    float front_radius = 0.4f;
    float rear_z = -0.65f;
    float front_z = 1.45f;
    float half_track = 0.9f; ///< from the middle to a wheel's centre
    float rear_width = 0.5f;
};

/// The four campaign tractors, 0 (compact, red) .. 3 (heavy, yellow), each its own outline.
std::shared_ptr<hm::Mesh> tractor_body(int model, const TractorWheels& wheels);
/// The compact's outline in a paint of its own (the kit's tractors), at size `s` (1: the
/// smallest), on the kit's wheels.
std::shared_ptr<hm::Mesh> tractor_body(hm::Color paint, float s, bool front_weights);
/// One wheel along the X axis: a treaded tyre on a rim.
std::shared_ptr<hm::Mesh> wheel(float radius, float width);

/// The implement of a slot: 0 plough, 1 seeder, 2 sprayer, 3 harvester head, 4 bale trailer.
std::shared_ptr<hm::Mesh> implement(int slot);
/// The trailer hitch shown with the bale trailer.
std::shared_ptr<hm::Mesh> hitch();
/// A round bale (lying), a loaded bale on a trailer is the same mesh.
std::shared_ptr<hm::Mesh> bale();
/// The bale seen from afar: one six-sided cylinder.
std::shared_ptr<hm::Mesh> bale_far();

std::shared_ptr<hm::Mesh> tree(int variant);
std::shared_ptr<hm::Mesh> barn();
std::shared_ptr<hm::Mesh> silo();
std::shared_ptr<hm::Mesh> fence(float length);
std::shared_ptr<hm::Mesh> storage_shed();
/// A tall striped pole with a flag: the field marker.
std::shared_ptr<hm::Mesh> marker();
/// A ring on the ground (radius about 3.2) with a tall pole and a lamp: marks the implement
/// waiting to be attached, seen from across the farm.
std::shared_ptr<hm::Mesh> beacon();
/// A small downward arrow with a ring: hovers over the nearest bale still to load.
std::shared_ptr<hm::Mesh> bale_pointer();
/// The guidance arrow, pointing along +Z.
std::shared_ptr<hm::Mesh> arrow();
/// A crop plant of a crop mode (0 wheat .. 4 cotton), about 1 unit high.
std::shared_ptr<hm::Mesh> crop(int mode);
/// The same crop seen from afar: a box or two in its colours (level of detail).
std::shared_ptr<hm::Mesh> crop_far(int mode);

/// A material that shows the vertex colours as they are.
std::shared_ptr<hm::Material> painted();
/// Ground materials.
std::shared_ptr<hm::Material> grass();
std::shared_ptr<hm::Material> road();
std::shared_ptr<hm::Material> soil();
/// The look of a patch still to be worked: soil under a hatch pattern, so it reads without
/// colour too.
std::shared_ptr<hm::Material> todo();
/// The look of a worked patch for a slot (ploughed furrows, seed rows, sprayed crop, stubble).
std::shared_ptr<hm::Material> worked(int slot, int mode);
/// The material the seeder gives a seeded patch.
std::shared_ptr<hm::Material> seeded(int mode);
/// A water material of its own (each surface scrolls its own offset).
std::shared_ptr<hm::Material> water();

/// UI pictures: the hatch of work still to do (the same as the field's overlay), a hollow
/// square (a map's to-do mark) and a filled one (done).
std::shared_ptr<hm::Texture> todo_texture();
std::shared_ptr<hm::Texture> hollow_square();
std::shared_ptr<hm::Texture> filled_square();

// The kit's farm tasks. Each stands on its own ground (y = 0 at the bottom).

/// A gate post: a squared timber post with a cap and a white reflector band, 3.2 high.
std::shared_ptr<hm::Mesh> gate_post();
/// The gate's top rail between two posts 7 apart, with a board and pennants in `paint`.
std::shared_ptr<hm::Mesh> gate_rail(hm::Color paint);
/// Dashes on the ground round a gate (radius 4.5), `paint` and white in turn.
std::shared_ptr<hm::Mesh> gate_ring(hm::Color paint);
/// A gravel pad with a kerb of timber, 4.4 x 6.6: the floor of a parking bay.
std::shared_ptr<hm::Mesh> bay_pad();
/// A short striped bollard at a corner of a bay.
std::shared_ptr<hm::Mesh> bollard();
/// One painted line of a bay, `length` long along Z (turned for the cross lines).
std::shared_ptr<hm::Mesh> bay_line(float length);

/// What a kit delivery carries.
enum class Cargo { Hay, Grain, Crates };
/// The load waiting at the pick-up: a stack of it, about 3 x 3.
std::shared_ptr<hm::Mesh> cargo_stack(Cargo cargo);
/// The load as it rides on the tractor, about 1.5 x 1.2.
std::shared_ptr<hm::Mesh> cargo_load(Cargo cargo);
/// Where it is delivered: a hay rack, a grain hopper, a market cart.
std::shared_ptr<hm::Mesh> cargo_drop(Cargo cargo);

/// The colour of crop mode m, for UI accents.
hm::Color mode_color(int mode);

} // namespace art
