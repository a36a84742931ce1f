#pragma once
// A shown main window, for tests that drive it as a user does.
#include <gtest/gtest.h>

#include "app/qt/main_form.h"
#include "test_support/qt_app.h"

namespace pg::testing {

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
