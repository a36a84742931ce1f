// The question a long operation asks between its bands: none installed
// answers no; every installed scope is asked, the innermost first, until one
// says yes; a scope that ends takes its question with it; and a question is
// asked only on the thread that installed it (helper threads of a parallel
// run hear nothing).
#include "core/stop_check.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace pg {
namespace stop_check_test {

TEST(StopCheck, ScopesAskInnermostFirstAndGoWithTheirScope) {
  EXPECT_FALSE(stopAsked());
  std::string asked;
  bool outerStops = false;
  {
    const CStopCheck outer([&] {
      asked += "o";
      return outerStops;
    });
    {
      bool innerStops = false;
      const CStopCheck inner([&] {
        asked += "i";
        return innerStops;
      });
      EXPECT_FALSE(stopAsked());
      EXPECT_EQ(asked, "io");
      outerStops = true;
      EXPECT_TRUE(stopAsked());
      innerStops = true;
      asked.clear();
      EXPECT_TRUE(stopAsked());
      EXPECT_EQ(asked, "i") << "the inner yes is enough";
      bool elsewhere = true;
      std::thread([&] { elsewhere = stopAsked(); }).join();
      EXPECT_FALSE(elsewhere) << "another thread has no question installed";
    }
    asked.clear();
    EXPECT_TRUE(stopAsked());
    EXPECT_EQ(asked, "o");
    const CStopCheck empty({});
    outerStops = false;
    EXPECT_FALSE(stopAsked()) << "an empty question never stops";
  }
  EXPECT_FALSE(stopAsked());
}

}  // namespace stop_check_test
}  // namespace pg
