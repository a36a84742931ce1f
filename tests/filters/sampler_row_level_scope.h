#pragma once
// Runs a block of a test at one level of the gathered sampler rows and puts
// the level back after it.
#include "filters/sampler_rows.h"

namespace pg::testing {

struct SamplerRowLevelScope {
  explicit SamplerRowLevelScope(int level) : old(setSamplerRowLevel(level)) {}
  ~SamplerRowLevelScope() { setSamplerRowLevel(old); }
  SamplerRowLevelScope(const SamplerRowLevelScope&) = delete;
  SamplerRowLevelScope& operator=(const SamplerRowLevelScope&) = delete;
  int old;
};

}  // namespace pg::testing
