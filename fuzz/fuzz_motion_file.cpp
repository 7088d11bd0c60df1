// The motion-file loader on arbitrary file contents.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "agent/nao_behavior.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<NaoBehavior> agent = [] {
    auto made = std::make_unique<NaoBehavior>();
    made->SetupJointIDMap();
    return made;
  }();
  // One temporary file serves the whole process: mkstemp replaces the X characters in name and
  // creates the file, and only the name is kept.
  static const std::string path = [] {
    char name[] = "/tmp/vandrel-fuzz-motion-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  // Every input is loaded into this one object, so whatever a load leaves in it is there when the
  // next begins.
  static bh_step motion;

  // Mode wb truncates, so a shorter input keeps no tail of the previous one.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  motion.load(path.c_str(), agent.get());
  return 0;
}
