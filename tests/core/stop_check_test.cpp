// The question a long operation asks between its bands: none installed
// answers no; every installed scope is asked, the innermost first, until one
// says yes; a scope that ends takes its question with it; and a question is
// asked only on the thread that installed it (helper threads of a parallel
// run hear nothing); a hold keeps the questions before it unasked for its
// scope.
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

TEST(StopCheck, AHoldSilencesTheQuestionsBeforeItForItsScope) {
  int outerAsked = 0;
  const CStopCheck outer([&] { return ++outerAsked > 0; });
  {
    const CStopHold hold;
    EXPECT_FALSE(stopAsked());
    {
      bool innerStops = false;
      const CStopCheck inner([&] { return innerStops; });
      EXPECT_FALSE(stopAsked()) << "the outer question is held";
      innerStops = true;
      EXPECT_TRUE(stopAsked()) << "a question inside the hold is asked";
    }
    EXPECT_FALSE(stopAsked());
  }
  EXPECT_EQ(outerAsked, 0);
  EXPECT_TRUE(stopAsked());
}

}  // namespace stop_check_test
}  // namespace pg
