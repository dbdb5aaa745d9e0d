#pragma once
#include <functional>
#include <string>

#include "engine/text_mask.h"
#include "sim/net_options.h"

namespace vortelle::sim {

// Plays one machine's part of a network match headless and returns the program's exit status:
// 0 done, 1 a fault (out of step, refused, no host), 3 the host left the match.
// label_raster: what draws the labels in the font a host names (null with why set when none
// can; null and no why for a host whose labels put no pixels).
using TLabelRasterFn = std::function<ITextRaster*(const std::string& font, std::string& why)>;
int RunNetSim(const TNetSimOptions& options, const TLabelRasterFn& label_raster);

}  // namespace vortelle::sim
