// The monitor-stream reader on a sequence of frames, one per line (as the sample recording keeps
// them): every frame is applied to one scene, and each one it accepts is written as a JSON line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "monitor/json_line.h"
#include "monitor/scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  monitor::Scene scene;
  std::string error;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (bool first = true;; first = false) {
    const size_t end = rest.find('\n');
    if (scene.Apply(rest.substr(0, end), error)) monitor::JsonLine(scene, first);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
