#pragma once
// A shown main window, for tests that drive it as a user does.
#include <gtest/gtest.h>

#include "app/qt/main_form.h"
#include "document/paper.h"
#include "test_support/qt_app.h"

namespace pg::testing {

// Whether two documents compose to the same pixels (a live document and its
// replay, say).
inline bool sameComposite(TPaper& a, TPaper& b) {
  a.composeRect(SRectXYWH{0, 0, a.width(), a.height()}, false);
  b.composeRect(SRectXYWH{0, 0, b.width(), b.height()}, false);
  if (a.composite().size() != b.composite().size()) return false;
  for (int32_t y = 0; y < a.composite().Height; ++y)
    for (int32_t x = 0; x < a.composite().Width; ++x)
      if (a.composite().getPixel(x, y) != b.composite().getPixel(x, y)) return false;
  return true;
}

class MainFormFixture : public ::testing::Test {
 protected:
  static TMainForm& makeForm() {
    ensureQtApp();
    return *new TMainForm;
  }
  void SetUp() override {
    form.resize(900, 700);
    form.show();
  }
  void TearDown() override { delete &form; }

  TMainForm& form = makeForm();
};

}  // namespace pg::testing
