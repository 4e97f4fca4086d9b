// The profile behind the engine API's fennow_profile handle.
#pragma once

#include "core/species_profile.h"
#include "fennow/engine.h"

struct fennow_profile {
  fennow::SpeciesProfile profile;
};
