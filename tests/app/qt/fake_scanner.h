#pragma once
// A scanner a test stands in for: each scan gives the page the test makes,
// at once, from its one device.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scanner.h"
#include "core/planes.h"
#include "test_support/plane_pixels.h"

namespace pg::testing {

// A photograph-like page: every pixel its own, opaque.
inline std::unique_ptr<TMTC> photoPage(int32_t width, int32_t height) {
  auto page = std::make_unique<TMTC>(width, height);
  if (!isPlaneReady(page.get())) return nullptr;
  fillWith(*page, [](int32_t x, int32_t y) {
    return 0xFF000000u | ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 8);
  });
  return page;
}

class CGivenPage final : public IScanSource {
 public:
  // The page each scan gives, scanned at `dpi`.
  explicit CGivenPage(std::function<std::unique_ptr<TMTC>()> page, int32_t dpi = 300)
      : page_(std::move(page)), dpi_(dpi) {}
  bool start(std::string&) override { return true; }
  std::vector<SDevice> devices() override { return {{"given", "A page the test gives"}}; }
  std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn&, const ScanProgressFn&,
                                 int32_t& resolution, std::string&) override {
    resolution = dpi_;
    return page_();
  }

 private:
  std::function<std::unique_ptr<TMTC>()> page_;
  int32_t dpi_;
};

}  // namespace pg::testing
