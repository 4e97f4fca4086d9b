// Setting up the angler groups of a simulation: their coefficients from the angler tables.
#pragma once

#include <cstdint>

#include "core/angler_group.h"
#include "core/management.h"
#include "core/species_profile.h"

namespace fennow {

// Clears the catch records and the yearly values; the parameters stay as they are.
void resetGroup(AnglerGroup& group);

// Fills classIndex and params of the group at position index (0, 1, 2) for the run's species (its
// angling constants and preference rows): class
// index + 1 when the classes are mixed, singleClass otherwise (the sweep start gives the single-class
// arrangement the shares 1, 0, 0). A singleClass outside 0..3 gets an empty class name and zero class
// coefficients instead of a read past the class table.
void setUpGroup(AnglerGroup& group, int32_t index, const SpeciesAngling& species, const Management& management);

}  // namespace fennow
