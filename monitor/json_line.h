// The ground truth as one compact JSON line (fields documented in monitor/README.md).
#pragma once

#include <string>

#include "monitor/scene.h"

namespace monitor {

// One line without its end-of-line; with `with_environment` it also carries "env".
std::string JsonLine(const Scene& scene, bool with_environment);

}  // namespace monitor
