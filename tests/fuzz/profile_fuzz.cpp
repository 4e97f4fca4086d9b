// libFuzzer harness of the species-profile readers: the input is a profile text, JSON or CSV. Whatever
// reads as a profile must write out, in both forms, as a text that reads back to the same bits; any
// difference aborts, and the sanitizers catch the rest.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "engine/profile_fields.h"
#include "engine/profile_io.h"

namespace {

using namespace fennow;

bool sameBits(const SpeciesProfile& a, const SpeciesProfile& b) {
  if (a.name != b.name || a.basedOn != b.basedOn || a.preferenceName != b.preferenceName) return false;
  for (const ProfileField& field : profileFields()) {
    if (std::bit_cast<uint64_t>(field.get(a)) != std::bit_cast<uint64_t>(field.get(b))) {
      std::cerr << "field " << field.key << " differs after a round trip\n";
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<SpeciesProfile> profile = readProfile(text, problem);
  if (!profile) {
    if (problem.empty()) std::abort();  // every refusal says why
    return 0;
  }
  for (const std::string& written : {profileJson(*profile), profileCsv(*profile)}) {
    std::string again;
    const std::optional<SpeciesProfile> read = readProfile(written, again);
    if (!read) {
      std::cerr << "a written profile does not read back: " << again << "\n" << written;
      std::abort();
    }
    if (!sameBits(*profile, *read)) std::abort();
  }
  return 0;
}
