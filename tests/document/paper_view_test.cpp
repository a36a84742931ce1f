// The view state of a document: zoom, rotation, the mapping between window
// and document, the caption and the background display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "document/ant_points.h"
#include "document/doc_compose.h"
#include "document/mask_mngr.h"
#include "document/paper_view.h"
#include "document/view_mapping.h"
#include "paper_view_fixture.h"

namespace pg::test {
namespace {

// ---- zoom ----------------------------------------------------------------------------

TEST(PaperZoom, SetZoomKeepsTheRatioInsideItsLimits) {
  // Asked ratios are clamped to between 1/16 and 16/1, with each part kept as given inside the
  // range. So 3/6 stays 3/6 rather than becoming 1/2, and 100000/1 stops at 16/1.
  struct Case {
    SRatio asked;
    SRatio stored;
  } cases[] = {
      {{1, 32}, {1, 16}}, {{32, 1}, {16, 1}}, {{16, 1}, {16, 1}}, {{1, 16}, {1, 16}},
      {{5, 4}, {5, 4}},   {{3, 6}, {3, 6}},   {{100000, 1}, {16, 1}},
  };
  DocFixture f;
  for (const Case& c : cases) {
    // setZoom returns the stored ratio as a float, so a clamped request returns 16, not what was
    // asked.
    EXPECT_FLOAT_EQ(f.doc->view().setZoom(c.asked.Num, c.asked.Den), ratioToFloat(c.stored)) << c.asked.Num;
    EXPECT_EQ(f.doc->view().zoom(), c.stored) << c.asked.Num << "/" << c.asked.Den;
  }
}

// A zero or negative part in either place, including INT32_MIN, leaves 3/2 in place, and the call
// returns its value of 1.5.
TEST(PaperZoom, RatiosThatAreNotPositiveLeaveTheZoomAlone) {
  DocFixture f;
  f.doc->view().setZoom(3, 2);
  for (const SRatio bad : {SRatio{0, 1}, SRatio{1, 0}, SRatio{0, 0}, SRatio{-2, 1}, SRatio{2, -1}, SRatio{INT32_MIN, 1}}) {
    EXPECT_FLOAT_EQ(f.doc->view().setZoom(bad.Num, bad.Den), 1.5f);
    EXPECT_EQ(f.doc->view().zoom(), (SRatio{3, 2}));
  }
}

TEST(PaperZoom, StepsGoThroughThePresetRatiosAndStopAtTheEnds) {
  DocFixture f;
  // From 1/1, one step in reaches 3/2; two steps out from there pass 1/1 and land on 2/3.
  f.doc->view().zoomIn();
  EXPECT_EQ(f.doc->view().zoom(), (SRatio{3, 2}));
  f.doc->view().zoomOut();
  f.doc->view().zoomOut();
  EXPECT_EQ(f.doc->view().zoom(), (SRatio{2, 3}));
  f.doc->view().setZoom(16, 1);
  // At either limit the can-step check turns false, and a step leaves the ratio as it was.
  EXPECT_FALSE(f.doc->view().canZoomIn());
  f.doc->view().zoomIn();
  EXPECT_EQ(f.doc->view().zoom(), (SRatio{16, 1}));
  f.doc->view().setZoom(1, 16);
  EXPECT_FALSE(f.doc->view().canZoomOut());
  f.doc->view().zoomOut();
  EXPECT_EQ(f.doc->view().zoom(), (SRatio{1, 16}));
  f.doc->view().zoomReset();
  EXPECT_EQ(f.doc->view().zoom(), (SRatio{1, 1}));
}

// ---- rotation ----------------------------------------------------------------------------

TEST(PaperRotation, AnglesAreBroughtIntoOneTurnBelowZero) {
  // Stored angles lie in (-360, 0]. So 90 becomes -270, 725 becomes -355 (725 - 3 x 360), and any
  // whole turn becomes 0. NAN in a column marks a value the case does not pin down.
  struct Case {
    float asked, stored, sine, cosine;
  } cases[] = {
      {0, 0, 0, 1},       {90, -270, 1, 0},    {-360, 0, 0, 1},      {725, -355, NAN, NAN}, {360, 0, 0, 1},
      {-90, -90, -1, 0},  {180, -180, 0, -1},  {-720, 0, 0, 1},      {-1, -1, NAN, NAN},
      {1e30f, NAN, NAN, NAN},  // far out: somewhere in the turn
  };
  DocFixture f;
  for (const Case& c : cases) {
    f.doc->view().setAngle(c.asked);
    const float d = f.doc->view().angleDeg();
    EXPECT_TRUE(d > -360.0f && d <= 0.0f) << c.asked;
    if (!std::isnan(c.stored)) {
      EXPECT_EQ(d, c.stored) << c.asked;
    }
    // -360 and -720 must come out as 0 without a sign bit, so the stored value is a plain 0.
    EXPECT_FALSE(std::signbit(d) && d == 0.0f) << c.asked;
    EXPECT_FLOAT_EQ(f.doc->view().angleRad(), static_cast<float>(d * std::numbers::pi / 180.0)) << c.asked;
    if (!std::isnan(c.sine)) {
      // Quarter turns must give sine and cosine of exactly 0, 1 or -1, not values merely near
      // them; for example -270 degrees gives sine 1 and cosine 0.
      EXPECT_EQ(f.doc->view().sinA(), c.sine) << c.asked;  // exact at the quarter turns
      EXPECT_EQ(f.doc->view().cosA(), c.cosine) << c.asked;
    } else {
      EXPECT_NEAR(f.doc->view().sinA(), std::sin(f.doc->view().angleRad()), 1e-6) << c.asked;
    }
  }
  // A NaN angle is replaced by 0, with cosine 1.
  f.doc->view().setAngle(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(f.doc->view().angleDeg(), 0.0f);
  EXPECT_EQ(f.doc->view().cosA(), 1.0f);
}

TEST(PaperRotation, PanningMovesTheCentreAgainstTheTurnedDelta) {
  DocFixture f;
  // Panning subtracts the delta: (50, 40) panned by (10, -4) goes to (40, 44).
  f.doc->view().setCenter(50, 40);
  f.doc->view().pan(10, -4);
  EXPECT_EQ(f.doc->view().center(), (TPointF{40, 44}));
  f.doc->view().setAngle(90);  // sine 1, cosine 0
  // With sine 1 and cosine 0, the same 10 pixels to the right move the centre 10 down in y instead
  // of along x, because the delta is turned before it is subtracted.
  f.doc->view().pan(10, 0);
  EXPECT_EQ(f.doc->view().center(), (TPointF{40, 34}));
  // Radians are checked by converting back to degrees and by the sine they yield.
  f.doc->view().setRadians(0.5f);
  EXPECT_FLOAT_EQ(f.doc->view().angleDeg(), static_cast<float>(0.5 * 180.0 / std::numbers::pi));
  EXPECT_FLOAT_EQ(f.doc->view().sinA(), std::sin(0.5f));
}

// ---- coordinates -------------------------------------------------------------------------

TEST(PaperCoordinates, TheViewOriginIsTheDocumentPointAtTheWindowCentre) {
  // At zoom 2 with scroll offset (7, 5) and no scroll origin, the origin is half the window
  // divided by the zoom, plus the offset: 200 / 2 / 2 + 7 = 57 and 100 / 2 / 2 + 5 = 30.
  DocFixture f;
  f.doc->view().setZoom(2, 1);
  f.doc->view().setScrollOffset(7, 5);
  EXPECT_EQ(CViewMapping(*f.doc).getViewOrigin(200, 100), (TPoint{57, 30}));
  EXPECT_EQ(CViewMapping(*f.doc).getViewOrigin(201, 101), (TPoint{57, 30}));  // integer halves
  f.doc->view().setScrollOrigin(30, 20);                                // the document sits inside the window
  EXPECT_EQ(CViewMapping(*f.doc).getViewOrigin(200, 100), (TPoint{35, 15}));
  f.doc->view().setAngle(30);
  f.doc->view().setCenter(12.7f, -3.9f);
  // Once the view is turned, the origin is the centre with its fraction cut toward zero: 12.7
  // becomes 12 and -3.9 becomes -3.
  EXPECT_EQ(CViewMapping(*f.doc).getViewOrigin(200, 100), (TPoint{12, -3}));
}

// The window point at the scroll origin maps to the scroll offset less a quarter pixel at zoom 2:
// 7 - 0.25 = 6.75 and 5 - 0.25 = 4.75.
TEST(PaperCoordinates, AtZoomTwoTheMarginPointIsAQuarterPixelBeforeTheScroll) {
  DocFixture f;
  f.doc->view().setZoom(2, 1);
  f.doc->view().setScrollOrigin(30, 20);
  f.doc->view().setScrollOffset(7, 5);
  float x = 30, y = 20;
  CViewMapping(*f.doc).windowToPaperF(200, 100, x, y);
  EXPECT_FLOAT_EQ(x, 6.75f);
  EXPECT_FLOAT_EQ(y, 4.75f);
}

// The unrotated mapping has half-pixel terms one way only: window to
// document to window gives back the point moved by 0.5 - 0.5 x zoom.
TEST(PaperCoordinates, UnrotatedRoundTripsAtSeveralZooms) {
  const SRatio zooms[] = {{1, 16}, {1, 3}, {1, 1}, {3, 2}, {4, 1}, {16, 1}};
  const TPointF points[] = {{0, 0}, {13, 7}, {199.5f, 99}, {-20, 310}};
  DocFixture f;
  f.doc->view().setScrollOrigin(3, 0);
  f.doc->view().setScrollOffset(11, 4);
  for (const SRatio z : zooms) {
    f.doc->view().setZoom(z.Num, z.Den);
    // For example, zoom 1 gives no shift, zoom 4 moves the point by -1.5, and 1/16 by 0.46875.
    const float shift = 0.5f - 0.5f * f.doc->view().zoomValue();
    for (const TPointF w : points) {
      TPointF p = w;
      CViewMapping(*f.doc).windowToPaperF(200, 100, p.X, p.Y);
      CViewMapping(*f.doc).paperToWindowF(p);
      EXPECT_NEAR(p.X, w.X + shift, 1e-3) << z.Num << "/" << z.Den;
      EXPECT_NEAR(p.Y, w.Y + shift, 1e-3) << z.Num << "/" << z.Den;
    }
  }
}

// Unlike the unrotated mapping, the rotated one must return each window point to itself within
// 2e-3 at every zoom and angle, including points outside the window.
TEST(PaperCoordinates, RotatedRoundTripsAtSeveralZoomsAndAngles) {
  ViewFixture f(40, 30, 200, 100);
  const SRatio zooms[] = {{1, 16}, {1, 3}, {1, 1}, {3, 2}, {16, 1}};
  const float angles[] = {30, 90, 180, 270, 333.3f};
  const TPointF points[] = {{0, 0}, {100, 50}, {13.25f, 77}, {199, -40}};
  // A centre with a fractional part keeps the fractional terms of the mapping in play.
  f.doc->view().setCenter(17.5f, 9);
  for (const SRatio z : zooms)
    for (const float a : angles) {
      f.doc->view().setZoom(z.Num, z.Den);
      f.doc->view().setAngle(a);
      for (const TPointF w : points) {
        TPointF p = w;
        CViewMapping(*f.doc).windowToPaperF(200, 100, p.X, p.Y);
        CViewMapping(*f.doc).paperToWindowF(p);
        EXPECT_NEAR(p.X, w.X, 2e-3) << a << " " << z.Num << "/" << z.Den;
        EXPECT_NEAR(p.Y, w.Y, 2e-3) << a << " " << z.Num << "/" << z.Den;
      }
    }
}

// The window centre (100, 50) maps to the view centre (50, 40). Window x 110 lies 10 pixels right
// of it, which is 5 document pixels at zoom 2, and a quarter turn sends them along document y to
// give (50, 45). The reverse mapping must bring that point back exactly.
TEST(PaperCoordinates, AQuarterTurnMapsRightOfTheCentreBelowIt) {
  ViewFixture f(40, 30, 200, 100);
  f.doc->view().setZoom(2, 1);
  f.doc->view().setAngle(90);
  f.doc->view().setCenter(50, 40);
  float x = 110, y = 50;
  CViewMapping(*f.doc).windowToPaperF(200, 100, x, y);
  EXPECT_EQ(x, 50.0f);
  EXPECT_EQ(y, 45.0f);
  TPointF w{50, 45};
  CViewMapping(*f.doc).paperToWindowF(w);
  EXPECT_EQ(w, (TPointF{110, 50}));
}

TEST(PaperCoordinates, IntegerPointsAreTruncatedAfterAddingOneHundredth) {
  struct Case {
    SRatio zoom;
    int32_t x;
    int32_t expect;
  } cases[] = {{{999, 1000}, 5, 5}, {{1001, 1000}, -5, -4}, {{1, 3}, 29, 9}, {{1, 3}, -29, -9}, {{2, 1}, 3, 6}};
  DocFixture f;
  for (const Case& c : cases) {
    f.doc->view().setZoom(c.zoom.Num, c.zoom.Den);
    TPoint p{c.x, 0};
    CViewMapping(*f.doc).paperToWindow(p);
    EXPECT_EQ(p.X, c.expect) << c.zoom.Num << "/" << c.zoom.Den << " " << c.x;
  }
  // Far outside every window the mapping saturates instead of overflowing.
  f.doc->view().setZoom(16, 1);
  // At zoom 16 these coordinates would overflow 32 bits, so they must stay at INT32_MAX and
  // INT32_MIN.
  TPoint far{INT32_MAX, INT32_MIN};
  CViewMapping(*f.doc).paperToWindow(far);
  EXPECT_EQ(far, (TPoint{INT32_MAX, INT32_MIN}));
}

// The selection ants read zoom and rotation through a pointer to the document's antsView, checked
// by address.
TEST(PaperCoordinates, TheSelectionOutlineReadsTheDocumentsView) {
  ViewFixture f(40, 30, 200, 100);
  f.doc->view().setZoom(3, 2);
  f.doc->view().setAngle(90);
  f.doc->view().setCenter(20, 10);
  const CAntsView* view = f.doc->masks()->ants().view();
  ASSERT_EQ(view, &f.doc->antsView());
  EXPECT_FLOAT_EQ(view->zoom(), 1.5f);
  EXPECT_EQ(view->sinA(), 1.0f);
  // The point (20, 12) is 2 below the centre (20, 10), and the centre maps to the window centre
  // (100, 50) of the 200 x 100 client.
  int32_t x = 20, y = 12;
  view->paperToWindow(x, y);
  EXPECT_EQ(x, 103);  // 2 x 1.5 right of the centre
  EXPECT_EQ(y, 50);
  // A mask list that comes back through undo reads the same view.
  auto list = std::make_unique<CMaskMngr>(16);
  // A mask list swapped in through undo is given the document's view as well.
  ASSERT_TRUE(f.doc->undoExchangeMaskList(list));
  EXPECT_EQ(f.doc->masks()->ants().view(), &f.doc->antsView());
}

// ---- caption -----------------------------------------------------------------------------------

struct CaptionPrefs final : CViewPrefs {
  // full switches fullPathCaption, so one document can be read both ways.
  bool full = false;
  bool fullPathCaption() const override { return full; }
};

// The caption keeps what follows the last backslash, slash or colon: "a:b" gives "b", and a name
// ending in a backslash leaves nothing. With the full path asked for, the name comes back exactly
// as set.
TEST(PaperCaption, TheFilePartUnlessTheFullPathIsAskedFor) {
  struct Case {
    const char* name;
    const char* part;
  } cases[] = {{"C:\\pics\\cat.kci", "cat.kci"}, {"a:b", "b"},     {"/home/u/dog.kci", "dog.kci"},
               {"plain", "plain"},               {"dir\\", ""},    {"", ""}};
  CaptionPrefs prefs;
  DocServices links;
  // The caption preferences are passed in through the services, so the document reads this object.
  links.view = &prefs;
  DocFixture f(8, 40, 30, links);
  for (const Case& c : cases) {
    f.doc->setName(c.name);
    prefs.full = false;
    EXPECT_EQ(f.doc->windowCaption(), c.part);
    prefs.full = true;
    EXPECT_EQ(f.doc->windowCaption(), c.name);
  }
}

// ---- background display ------------------------------------------------------------------------

TEST(PaperBackground, TheDisplayChangesOnlyOverWhitePaper) {
  // Over non-white paper the toggle is refused, and the canvas colour stays shown.
  ViewFixture f(40, 30, 64, 48);
  f.randomLayer(0, 5, lbmNormal, 40, 30);
  f.doc->setPaperColorValue(PaperColor::fromPixel(0x102030));
  EXPECT_FALSE(CDocCompose(*f.doc).toggleCanvasColor(false));
  EXPECT_TRUE(f.doc->showCanvasColor());
  f.doc->setPaperColorValue(PaperColor{});
  EXPECT_FALSE(CDocCompose(*f.doc).setBackgroundDisplay(true, false, true));  // nothing to change
  EXPECT_TRUE(f.window.repainted.empty());
  // After the reset to PaperColor{}, the toggle succeeds, turns the canvas colour off and repaints
  // the whole 40 x 30 document once.
  EXPECT_TRUE(CDocCompose(*f.doc).toggleCanvasColor(false));
  EXPECT_FALSE(f.doc->showCanvasColor());
  ASSERT_EQ(f.window.repainted.size(), 1u);
  EXPECT_EQ(f.window.repainted[0], (TRect{0, 0, 40, 30}));
  // The composite now keeps the picture's transparency.
  EXPECT_EQ(f.doc->composite().getPixel(0, 0), referencePixel(*f.doc, 0, 0));
  EXPECT_TRUE(CDocCompose(*f.doc).toggleBgPattern(true));
  EXPECT_TRUE(f.doc->showBgPattern());
  // The request matches the state just reached, with canvas colour off and pattern on, so it
  // reports no change.
  EXPECT_FALSE(CDocCompose(*f.doc).setBackgroundDisplay(false, true, false));
}

}  // namespace
}  // namespace pg::test
