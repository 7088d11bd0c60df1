// One hostile server message into a freshly registered agent, then a few valid cycles: the
// parser, the perceptors, the world model, the head scan, the behaviours and the walk all meet it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "agent/nao_behavior.h"

namespace {
const char* const kValidCycles[] = {
    "(time (now 10.00))(GS (t 0.00) (pm BeforeKickOff))(ACC (n torso) (a 0 0 9.81))"
    "(HJ (n hj1) (ax 0))(HJ (n hj2) (ax 0))",
    "(time (now 10.02))(GS (t 1.00) (pm PlayOn))(HJ (n hj1) (ax 3.5))"
    "(See (G1R (pol 10.6 5.4 2.4)) (G2R (pol 10.6 -5.4 2.4)) (B (pol 1.2 0 -20)))",
    "(time (now 10.04))(GS (t 1.02) (pm PlayOn))(ACC (n torso) (a 0 9.7 0))",
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto agent = std::make_unique<NaoBehavior>();
  agent->Init(2, 0, 0);
  agent->Think("");
  agent->Think(std::string(reinterpret_cast<const char*>(data), size));
  for (const char* message : kValidCycles) agent->Think(message);
  return 0;
}
