#pragma once
#include <string_view>

#include "computer/expert.h"

namespace vortelle {

// Releases whose Expert played otherwise than this program's keep their tuning row here, so a
// replay they recorded plays as it was recorded. A match names the release by its program
// version (TMatchSettings::ExpertRelease); empty is this program's own Expert.
const TExpertTuning& ExpertTuningOf(std::string_view release);

// Whether this program keeps the Expert of an earlier release.
bool KeepsExpertOf(std::string_view release);

}  // namespace vortelle
