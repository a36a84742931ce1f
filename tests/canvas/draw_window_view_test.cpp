// The document window's view as its window changes: the picture stays where
// it was across a moment without a client (a window being maximised or
// restored may pass through one), and F8 is offered while the fit would
// change the view, also at the zoom that fits.
#include <gtest/gtest.h>

#include "canvas/draw_window.h"
#include "canvas/view_layout.h"
#include "canvas_fixture.h"
#include "document/view_state.h"

namespace pg::test {
namespace draw_window_view_test {

// The window rectangle the picture covers.
TRect shown(const CanvasFixture& f) { return imageWindowRect(f.window->viewState(), f.window->imageSize()); }

TEST(ViewOnResize, ThePictureKeepsItsPlaceAcrossAClientOfNoSize) {
  const struct {
    const char* what;
    SSize between;
  } cases[] = {{"no width", {0, 400}}, {"no height", {500, 0}}, {"nothing", {0, 0}}, {"a sliver", {1, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CanvasFixture f(400, 300, {500, 400});
    f.window->relayoutAt({200.0f, 150.0f});
    const TRect before = shown(f);
    ASSERT_TRUE(before.Left >= 0 && before.Top >= 0 && before.Right <= 500 && before.Bottom <= 400);
    f.window->resize({1200, 900});  // maximised
    f.window->resize(c.between);
    f.window->resize({500, 400});  // restored
    EXPECT_EQ(shown(f), before);
  }
}

TEST(ViewOnResize, FitIsOfferedWhileItWouldMoveThePicture) {
  CanvasFixture f(400, 300, {500, 400});
  f.window->zoomToFit(true);
  EXPECT_FALSE(f.window->canFitWindow()) << "fitted";
  const float zoom = f.window->zoomValue();
  f.window->scrollBy(-300, 0);  // the picture moved out of the view, as the hand tool moves it
  EXPECT_TRUE(f.window->canFitWindow()) << "moved at the zoom that fits";
  f.window->zoomToFit(true);
  EXPECT_EQ(f.window->zoomValue(), zoom);
  const TRect r = shown(f);
  EXPECT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= 500 && r.Bottom <= 400)
      << r.Left << "," << r.Top << " - " << r.Right << "," << r.Bottom;
  EXPECT_FALSE(f.window->canFitWindow()) << "fitted again";
}

}  // namespace draw_window_view_test
}  // namespace pg::test
