// The interface the run loop drives: one Init at start, one Think per server message.
#pragma once

#include <string>

class SimBehavior {
 public:
  virtual std::string Init() = 0;
  virtual std::string Think(const std::string& message) = 0;

 protected:
  ~SimBehavior() = default;  // owners destroy the agent through its concrete type
};
