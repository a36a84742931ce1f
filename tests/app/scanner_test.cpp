// Scanning: frame conversion, the device choice and its messages, and a scan
// through SANE's test backend.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "app/dialog_texts.h"
#include "app/sane_page.h"
#include "app/scanner.h"
#include "core/planes.h"
#include "io/file_result_text.h"
#include "platform/deferred_cancel.h"
#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {
namespace scanner_test {

TEST(ScanFrames, LineSizesAreChecked) {
  struct Case {
    SScanFrame f;
    int64_t bytes;
  };
  const Case cases[] = {
      {{EScanFormat::Gray, true, 2, 9, 4, 1}, 2},        // 9 bits round up to 2 bytes
      {{EScanFormat::Gray, true, 1, 9, 4, 1}, 0},        // line too short
      {{EScanFormat::Rgb, true, 12, 2, 4, 16}, 12},
      {{EScanFormat::Rgb, true, 12, 2, 4, 1}, 0},        // no 1-bit colour
      {{EScanFormat::Gray, true, 8, 8, 4, 4}, 0},        // unknown depth
      {{EScanFormat::Gray, true, 10001, 10001, 4, 8}, 0},
      {{EScanFormat::Gray, true, 8, 8, 10001, 8}, 0},
      {{EScanFormat::Gray, true, 8, 8, -1, 8}, 8},       // unknown length: read to the end
      {{EScanFormat::Gray, true, 8, 8, 0, 8}, 0},
      {{EScanFormat::Gray, true, 8, 0, 4, 8}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(scanLineBytes(c.f), c.bytes) << c.f.pixelsPerLine << "/" << c.f.depth;
}

TEST(ScanFrames, ConvertsEveryFormat) {
  TMTC image(3, 2);
  // 1-bit grey with a padded line: a set bit is black.
  const uint8_t bits[] = {0xA0, 0xFF, 0x40, 0xFF};
  convertScanLines({EScanFormat::Gray, true, 2, 3, 2, 1}, bits, 0, 2, image);
  EXPECT_EQ(image.getPixel(0, 0), 0xFF000000u);
  EXPECT_EQ(image.getPixel(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(image.getPixel(2, 0), 0xFF000000u);
  EXPECT_EQ(image.getPixel(1, 1), 0xFF000000u);
  // 16-bit colour takes the high byte of each sample.
  uint16_t rgb16[9] = {0x1234, 0x5678, 0x9ABC, 0, 0, 0, 0xFFFF, 0x0100, 0x00FF};
  uint8_t raw[18];
  std::memcpy(raw, rgb16, sizeof raw);
  convertScanLines({EScanFormat::Rgb, true, 18, 3, 1, 16}, raw, 1, 1, image);
  EXPECT_EQ(image.getPixel(0, 1), 0xFF12569Au);
  EXPECT_EQ(image.getPixel(2, 1), 0xFFFF0100u);
  // Three passes, one channel each.
  const uint8_t red[] = {10, 20, 30}, green[] = {40, 50, 60}, blue[] = {70, 80, 90};
  convertScanLines({EScanFormat::Red, false, 3, 3, 1, 8}, red, 0, 1, image);
  convertScanLines({EScanFormat::Green, false, 3, 3, 1, 8}, green, 0, 1, image);
  convertScanLines({EScanFormat::Blue, true, 3, 3, 1, 8}, blue, 0, 1, image);
  EXPECT_EQ(image.getPixel(0, 0), 0xFF0A2846u);
  EXPECT_EQ(image.getPixel(2, 0), 0xFF1E3C5Au);
  // Rows past the image are not written.
  convertScanLines({EScanFormat::Gray, true, 3, 3, 1, 8}, red, 2, 1, image);
}

// A backend as a test writes it: the frames it starts, in order (the last
// one again for any further start), each ending after its bytes (never when
// negative), every byte of the n-th frame holding 10 * n.
class FakeFrames : public ISaneFrames {
 public:
  struct Frame {
    SANE_Frame format;
    bool last;
    SANE_Int lines;
    int64_t bytes;  // before the frame's end; -1 never ends
    SANE_Int width = kWidth;
  };
  std::vector<Frame> frames;
  SANE_Int perRead = 1 << 16;  // the bytes a read gives at most; 0 gives none
  int starts = 0, reads = 0;

  SANE_Status start() override {
    ++starts;
    sent_ = 0;
    return SANE_STATUS_GOOD;
  }
  SANE_Status parameters(SANE_Parameters& p) override {
    const Frame& f = current();
    p = SANE_Parameters{};
    p.format = f.format;
    p.last_frame = f.last ? SANE_TRUE : SANE_FALSE;
    p.pixels_per_line = f.width;
    p.bytes_per_line = f.format == SANE_FRAME_RGB ? 3 * f.width : f.width;
    p.lines = f.lines;
    p.depth = 8;
    return SANE_STATUS_GOOD;
  }
  SANE_Status read(SANE_Byte* data, SANE_Int maxLength, SANE_Int& length) override {
    ++reads;
    const Frame& f = current();
    if (f.bytes >= 0 && sent_ >= f.bytes) return SANE_STATUS_EOF;
    int64_t n = std::min<int64_t>(maxLength, perRead);
    if (f.bytes >= 0) n = std::min(n, f.bytes - sent_);
    length = static_cast<SANE_Int>(n);
    std::memset(data, 10 * starts, static_cast<size_t>(n));
    sent_ += n;
    return SANE_STATUS_GOOD;
  }

  static constexpr SANE_Int kWidth = 4;

 private:
  const Frame& current() const { return frames[static_cast<size_t>(std::min<int>(starts, int(frames.size())) - 1)]; }
  int64_t sent_ = 0;
};

// However the backend behaves, the page is read to an end: a frame brings
// the lines it announced (one of unknown length the page's lines, or the
// largest picture), and a page is one whole frame or the three colours once.
TEST(SanePage, ABackendThatNeverEndsIsReadToTheSizeItAnnounced) {
  using F = FakeFrames::Frame;
  struct Case {
    const char* what;
    std::vector<F> frames;
    int32_t height;  // 0: no page
    int starts;
  };
  const Case cases[] = {
      {"a grey frame never said to be the last", {{SANE_FRAME_GRAY, false, 2, 8}}, 2, 1},
      {"a feeder of three pages: the first alone",
       {{SANE_FRAME_GRAY, true, 2, 8}, {SANE_FRAME_GRAY, true, 3, 12}, {SANE_FRAME_GRAY, true, 4, 16}},
       2,
       1},
      {"a frame that never ends", {{SANE_FRAME_GRAY, true, 3, -1}}, 3, 1},
      {"three colours, none said to be the last",
       {{SANE_FRAME_RED, false, 2, 8}, {SANE_FRAME_GREEN, false, 2, 8}, {SANE_FRAME_BLUE, false, 2, 8}},
       2,
       3},
      {"colours of unknown length, one never ending",
       {{SANE_FRAME_RED, false, -1, 8}, {SANE_FRAME_GREEN, false, -1, -1}, {SANE_FRAME_BLUE, true, -1, 8}},
       2,
       3},
      {"a colour twice", {{SANE_FRAME_RED, false, 2, 8}, {SANE_FRAME_RED, false, 2, 8}}, 0, 2},
      {"the whole picture after a colour", {{SANE_FRAME_RED, false, 2, 8}, {SANE_FRAME_GRAY, true, 2, 8}}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFrames device;
    device.frames = c.frames;
    int64_t lastDone = 0, lastTotal = -1;
    std::string message;
    std::unique_ptr<TMTC> page = readSanePage(
        device,
        [&](int64_t done, int64_t total) {
          lastDone = done;
          lastTotal = total;
          return true;
        },
        message);
    EXPECT_EQ(device.starts, c.starts);
    // Each frame is read to its end or its bound, then drained at most 64 times.
    EXPECT_LE(device.reads, c.starts * 66);
    if (c.height == 0) {
      EXPECT_EQ(page, nullptr);
      EXPECT_EQ(message, formatRes(kResScanReadFailed, {sane_strstatus(SANE_STATUS_INVAL)}));
      continue;
    }
    ASSERT_NE(page, nullptr) << message;
    EXPECT_EQ(page->Width, FakeFrames::kWidth);
    EXPECT_EQ(page->Height, c.height);
    if (c.starts == 3) {
      EXPECT_EQ(page->getPixel(1, 1), 0xFF0A141Eu) << "red, green and blue from their frames";
    }
    // A page of announced size tells its total, and ends there.
    if (c.frames[0].lines > 0) {
      EXPECT_EQ(lastTotal, int64_t{c.frames[0].lines} * FakeFrames::kWidth * (c.starts == 3 ? 3 : 1));
      EXPECT_EQ(lastDone, lastTotal);
    } else {
      EXPECT_EQ(lastTotal, 0) << "unknown";
    }
  }
}

// A page larger than a document may be (10,000 pixels a side) is refused
// with that reason: one announced so before a byte of it is read, one of
// unknown length once it goes on past 10,000 lines (a backend that never
// ends among them). A page of unknown length that ends there is whole.
TEST(SanePage, APageLargerThanADocumentMayBeIsRefusedSayingSo) {
  using F = FakeFrames::Frame;
  constexpr int64_t kLines = 10000 * int64_t{3 * FakeFrames::kWidth};  // bytes of 10,000 colour lines
  struct Case {
    const char* what;
    F frame;
    int32_t height;  // 0: refused
    int maxReads;
  };
  const Case cases[] = {
      {"wider", {SANE_FRAME_GRAY, true, 2, 20002, 10001}, 0, 0},
      {"higher", {SANE_FRAME_RGB, true, 10001, -1}, 0, 0},
      {"of unknown length, never ending", {SANE_FRAME_RGB, false, -1, -1}, 0, 66},
      {"of unknown length, a line too many", {SANE_FRAME_RGB, true, -1, kLines + 3 * FakeFrames::kWidth}, 0, 66},
      {"of unknown length, ending at the largest size", {SANE_FRAME_RGB, true, -1, kLines}, 10000, 66},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFrames device;
    device.frames = {c.frame};
    std::string message;
    std::unique_ptr<TMTC> page = readSanePage(device, {}, message);
    EXPECT_LE(device.reads, c.maxReads);
    if (c.height == 0) {
      EXPECT_EQ(page, nullptr);
      EXPECT_EQ(message, formatRes(kResScanReadFailed, {resString(kResReasonTooLarge)}));
      continue;
    }
    ASSERT_NE(page, nullptr) << message;
    EXPECT_EQ(page->Height, c.height);
    EXPECT_EQ(page->Width, c.frame.width);
  }
}

// A backend that gives nothing and never ends waits for the user, who may
// cancel: no page, and nothing to say.
TEST(SanePage, TheUserCancelsABackendThatGivesNothing) {
  FakeFrames device;
  device.frames = {{SANE_FRAME_GRAY, true, 10, -1}};
  device.perRead = 0;
  int asked = 0;
  std::string message = "earlier";
  std::unique_ptr<TMTC> page = readSanePage(device, [&](int64_t, int64_t) { return ++asked < 1000; }, message);
  EXPECT_EQ(page, nullptr);
  EXPECT_TRUE(message.empty());
  EXPECT_EQ(asked, 1000);
  EXPECT_EQ(device.reads, 1000);
}

class FakeSource : public IScanSource {
 public:
  bool startOk = true;
  std::vector<SDevice> list;
  int scans = 0;
  std::string scanned;
  bool start(std::string& message) override {
    if (!startOk) message = "no layer";
    return startOk;
  }
  std::vector<SDevice> devices() override { return list; }
  int32_t dpi = 0;
  std::unique_ptr<TMTC> scanPage(const std::string& device, const ScanSettingsFn&, const ScanProgressFn&,
                                 int32_t& resolution, std::string&) override {
    ++scans;
    scanned = device;
    resolution = dpi;
    return std::make_unique<TMTC>(4, 5);
  }
};

TEST(ScanToImage, ChoiceCancelAndMessages) {
  int asked = 0;
  auto chooseSecond = [&](const std::vector<IScanSource::SDevice>&) { return ++asked, 1; };
  auto cancel = [&](const std::vector<IScanSource::SDevice>&) { return ++asked, -1; };

  FakeSource none;
  SScanResult r = scanToImage(none, chooseSecond);
  EXPECT_EQ(r.image, nullptr);
  EXPECT_EQ(r.message, resString(kResScanNoScanner));
  EXPECT_EQ(asked, 0);

  FakeSource broken;
  broken.startOk = false;
  EXPECT_EQ(scanToImage(broken, chooseSecond).message, "no layer");

  FakeSource one;
  one.list = {{"a", "A"}};
  r = scanToImage(one, chooseSecond);
  ASSERT_NE(r.image, nullptr);
  EXPECT_EQ(asked, 0);  // one device: nobody is asked
  EXPECT_TRUE(r.message.empty());

  FakeSource two;
  two.list = {{"a", "A"}, {"b", "B"}};
  r = scanToImage(two, cancel);
  EXPECT_EQ(r.image, nullptr);
  EXPECT_TRUE(r.message.empty());  // a cancel says nothing
  EXPECT_EQ(two.scans, 0);
  r = scanToImage(two, chooseSecond);
  EXPECT_EQ(two.scanned, "b");
  // The scan's resolution goes with the image; one the device does not
  // give, or a document cannot hold, is 72.
  for (auto [given, taken] : {std::pair{300, 300}, std::pair{0, 72}, std::pair{-5, 72}, std::pair{70000, 72}}) {
    one.dpi = given;
    EXPECT_EQ(scanToImage(one, chooseSecond).resolution, taken) << given;
  }
}

// The floating-point state of this thread that a driver may change: the
// rounding mode, the enabled traps and (on x86) the SSE control word with
// its flush-to-zero and denormals-are-zero bits.
struct SFloatState {
  int rounding = std::fegetround();
  int traps = fegetexcept();
#if defined(__x86_64__) || defined(__i386__)
  unsigned sse = _mm_getcsr() & ~0x3Fu;  // the control bits, not the flags raised
#else
  unsigned sse = 0;
#endif
};

// What a careless driver does: rounds up, traps a division by zero, and
// flushes denormals to zero.
void unsettleFloats() {
  (void)std::feclearexcept(FE_ALL_EXCEPT);
  (void)std::fesetround(FE_UPWARD);
  (void)feenableexcept(FE_DIVBYZERO);
#if defined(__x86_64__) || defined(__i386__)
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

// However the scan ends (a page, a failed read, a cancel, a scanner layer
// that does not start, no scanner), a source that changed the thread's
// floating-point state at any step leaves it as it was before the scan.
TEST(ScanToImage, TheFloatingPointStateComesBackHoweverTheScanEnds) {
  enum class EStep { Start, Devices, Read };
  enum class EEnd { Page, Fails, Cancelled };
  struct Case {
    const char* what;
    EStep step;
    EEnd end;
  };
  const Case cases[] = {{"start that fails", EStep::Start, EEnd::Fails},
                        {"start", EStep::Start, EEnd::Page},
                        {"no scanner", EStep::Devices, EEnd::Fails},
                        {"read, a page", EStep::Read, EEnd::Page},
                        {"read that fails", EStep::Read, EEnd::Fails},
                        {"read cancelled", EStep::Read, EEnd::Cancelled}};
  class CUnsettling final : public IScanSource {
   public:
    explicit CUnsettling(const Case& c) : c_(c) {}
    bool start(std::string& message) override {
      if (c_.step != EStep::Start) return true;
      unsettleFloats();
      if (c_.end == EEnd::Fails) message = "no layer";
      return c_.end != EEnd::Fails;
    }
    std::vector<SDevice> devices() override {
      if (c_.step != EStep::Devices) return {{"a", "A"}};
      unsettleFloats();
      return {};
    }
    std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn&, const ScanProgressFn&, int32_t&,
                                   std::string& message) override {
      if (c_.step == EStep::Read) unsettleFloats();
      if (c_.end == EEnd::Page) return std::make_unique<TMTC>(4, 5);
      if (c_.end == EEnd::Fails) message = "jammed";
      return nullptr;
    }

   private:
    const Case& c_;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SFloatState before;
    CUnsettling source(c);
    const SScanResult r = scanToImage(source, [](const std::vector<IScanSource::SDevice>&) { return 0; });
    EXPECT_EQ(r.image != nullptr, c.end == EEnd::Page);
    const SFloatState after;
    EXPECT_EQ(after.rounding, before.rounding);
    EXPECT_EQ(after.traps, before.traps);
    EXPECT_EQ(after.sse, before.sse);
    // As before: a division by zero is an infinity, a half rounds to even
    // and a denormal stays one.
    volatile double zero = 0.0, tiny = 1e-310;
    EXPECT_TRUE(std::isinf(1.0 / zero));
    EXPECT_EQ(std::lrint(2.5), 2);
    EXPECT_NE(tiny * 1.0, 0.0);
    (void)std::feclearexcept(FE_ALL_EXCEPT);
  }
}

// The program's own code that a scan calls back (the device chooser, the
// settings, the progress) runs under the program's floating-point state,
// not under what the driver left; the driver has its own back once each
// call returns, a settings dialog that asks the device again for a mode's
// options included; after the scan all is as before.
TEST(ScanToImage, TheProgramsCallbacksRunUnderItsOwnFloatingPointState) {
  const auto same = [](const SFloatState& a, const SFloatState& b) {
    return a.rounding == b.rounding && a.traps == b.traps && a.sse == b.sse;
  };
  class CUnsettled final : public IScanSource {
   public:
    bool driversKept = true;  // after every call back, the driver's state was its own
    bool start(std::string&) override {
      unsettleFloats();
      driver_ = SFloatState{};
      return true;
    }
    std::vector<SDevice> devices() override { return {{"a", "A"}, {"b", "B"}}; }
    std::unique_ptr<TMTC> scanPage(const std::string&, const ScanSettingsFn& settings, const ScanProgressFn& progress,
                                   int32_t&, std::string&) override {
      SScanOptions options;
      const ScanOptionsForMode forMode = [](const std::string&) {
        unsettleFloats();  // the device asked again changes it once more
        return SScanOptions{};
      };
      if (!settings(options, forMode)) return nullptr;
      check();
      if (!progress(1, 2)) return nullptr;
      check();
      return std::make_unique<TMTC>(4, 5);
    }

   private:
    void check() {
      const SFloatState now;
      driversKept = driversKept && now.rounding == driver_.rounding && now.traps == driver_.traps && now.sse == driver_.sse;
    }
    SFloatState driver_;
  };
  const SFloatState before;
  std::vector<std::string> unlike;  // the call backs that ran under another state
  CUnsettled source;
  const SScanResult r = scanToImage(
      source,
      [&](const std::vector<IScanSource::SDevice>&) {
        if (!same(SFloatState{}, before)) unlike.push_back("chooser");
        return 1;
      },
      [&](SScanOptions&, const ScanOptionsForMode& forMode) {
        if (!same(SFloatState{}, before)) unlike.push_back("settings");
        (void)forMode("Gray");
        if (!same(SFloatState{}, before)) unlike.push_back("settings, after the device was asked again");
        return true;
      },
      [&](int64_t, int64_t) {
        if (!same(SFloatState{}, before)) unlike.push_back("progress");
        return true;
      });
  EXPECT_NE(r.image, nullptr);
  EXPECT_TRUE(unlike.empty()) << unlike.front();
  EXPECT_TRUE(source.driversKept);
  EXPECT_TRUE(same(SFloatState{}, before));
  (void)std::feclearexcept(FE_ALL_EXCEPT);
}

// SANE reads its configuration where SANE_CONFIG_DIR points.
class SaneFolder {
 public:
  explicit SaneFolder(const char* which) {
    const char* old = std::getenv("SANE_CONFIG_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("SANE_CONFIG_DIR", (std::string(PIGMORA_TEST_DATA) + "/sane/" + which).c_str(), 1);
  }
  ~SaneFolder() {
    if (had_)
      setenv("SANE_CONFIG_DIR", old_.c_str(), 1);
    else
      unsetenv("SANE_CONFIG_DIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

// SANE reads its configuration once a process: the case without a scanner
// runs in a child process of its own.
TEST(SaneScan, NoScannerIsSaid) {
  auto scanWithoutScanner = [] {
    SaneFolder folder("none");
    std::unique_ptr<IScanSource> source = makeSaneScanSource();
    SScanResult r = scanToImage(*source, [](const std::vector<IScanSource::SDevice>&) { return 0; });
    std::exit(r.image == nullptr && r.message == resString(kResScanNoScanner) ? 0 : 1);
  };
  // A fresh process that runs only this test: no SANE state of earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scanWithoutScanner(), ::testing::ExitedWithCode(0), "");
}

// In a child: SANE started over the test backend, which lists one device
// (the child ends with 2 or 3 when not).
std::unique_ptr<IScanSource> startTestBackend(std::string& message) {
  std::unique_ptr<IScanSource> source = makeSaneScanSource();
  if (!source->start(message)) std::_Exit(2);
  if (source->devices().empty()) std::_Exit(3);
  return source;
}

// The scan runs in a child process that ends with _Exit: SANE's test backend
// can leave its reader thread's buffer behind when a scan ends under load,
// which the leak checker would blame on this program. The child answers 0
// when every check holds, else the number of the failed check.
TEST(SaneScan, TestBackendGivesAnImageOfTheScannedSize) {
  auto scanTestPage = [] {
    SaneFolder folder("test");
    std::string message;
    std::unique_ptr<IScanSource> source = startTestBackend(message);
    const std::vector<IScanSource::SDevice> devices = source->devices();
    int32_t dpi = 0;
    std::unique_ptr<TMTC> image = source->scanPage(devices[0].name, {}, {}, dpi, message);
    if (image == nullptr) std::_Exit(4);
    if (dpi != 100) std::_Exit(8);
    // The folder's test.conf: 50.8 x 25.4 mm at 100 dpi in colour, which the
    // backend scans as 199 x 99 pixels of its colour pattern.
    if (image->Width != 199 || image->Height != 99) std::_Exit(5);
    const uint32_t first = image->getPixel(0, 0);
    bool varied = false;
    for (int32_t y = 0; y < image->Height; y += 7)
      for (int32_t x = 0; x < image->Width; x += 7) {
        if (image->getPixel(x, y) >> 24 != 255u) std::_Exit(6);
        varied = varied || image->getPixel(x, y) != first;
      }
    std::_Exit(varied ? 0 : 7);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scanTestPage(), ::testing::ExitedWithCode(0), "");
}

// The device's options reach the user, and the chosen mode, resolution and
// area reach the frames: grey at 50 dpi over the right half of the area.
TEST(SaneScan, TheChosenModeResolutionAndAreaReachTheFrames) {
  auto scanWithOptions = [] {
    SaneFolder folder("test");
    std::string message;
    std::unique_ptr<IScanSource> source = startTestBackend(message);
    const std::vector<IScanSource::SDevice> devices = source->devices();
    SScanOptions shown, grey;
    int32_t dpi = 0;
    std::unique_ptr<TMTC> image = source->scanPage(
        devices[0].name,
        [&shown, &grey](SScanOptions& o, const ScanOptionsForMode& forMode) {
          shown = o;
          // What the device offers in another mode comes from the device.
          grey = forMode("Gray");
          o.mode = "Gray";
          o.resolution = 50;
          o.left = 25.4;
          return true;
        },
        {}, dpi, message);
    // What the folder's test.conf sets, and what the backend offers.
    if (shown.mode != "Color" || shown.resolution != 100) std::_Exit(4);
    if (std::find(shown.modes.begin(), shown.modes.end(), "Gray") == shown.modes.end()) std::_Exit(5);
    if (shown.resolutionMax < 600 || !shown.hasArea || shown.right < 50.7 || shown.bottom < 25.3) std::_Exit(6);
    if (grey.mode != "Gray" || grey.resolutionMax < 600 || !grey.hasArea) std::_Exit(11);
    if (image == nullptr || dpi != 50) std::_Exit(7);
    // The right half of 2 x 1 inches, 1 x 1 inch, at 50 dpi, in grey.
    if (std::abs(image->Width - 50) > 1 || std::abs(image->Height - 50) > 1) std::_Exit(8);
    for (int32_t y = 0; y < image->Height; y += 3)
      for (int32_t x = 0; x < image->Width; x += 3) {
        const uint32_t p = image->getPixel(x, y);
        if (((p >> 16) & 0xFF) != (p & 0xFF) || ((p >> 8) & 0xFF) != (p & 0xFF)) std::_Exit(9);
      }
    // A cancel in the options scans nothing and says nothing.
    message.clear();
    image = source->scanPage(
        devices[0].name, [](SScanOptions&, const ScanOptionsForMode&) { return false; }, {}, dpi, message);
    std::_Exit(image == nullptr && message.empty() ? 0 : 10);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scanWithOptions(), ::testing::ExitedWithCode(0), "");
}

// The resolution offered: the device's own when it accepts it, else the
// accepted value nearest to 300 dpi.
TEST(ScanOptions, TheResolutionOfferedIsOneTheDeviceAccepts) {
  SScanOptions range;
  range.resolutionMin = 1;
  range.resolutionMax = 1200;
  SScanOptions narrow;
  narrow.resolutionMin = 50;
  narrow.resolutionMax = 200;
  SScanOptions list;
  list.resolutions = {75, 150, 600, 1200};
  const SScanOptions none;
  const struct {
    const char* what;
    double device;
    const SScanOptions& limits;
    int32_t offered;
  } cases[] = {
      {"its own, in the range", 100.0, range, 100},
      {"a fraction of a dpi (SANE's test device)", 50.0 / 65536.0, range, 300},
      {"zero", 0.0, range, 300},
      {"past the range", 5000.0, range, 300},
      {"not a number", std::nan(""), range, 300},
      {"a range below 300", 0.0, narrow, 200},
      {"its own, listed", 600.0, list, 600},
      {"not listed", 100.0, list, 150},
      {"no limits, its own", 240.0, none, 240},
      {"no limits, none", 0.0, none, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(offeredScanResolution(c.device, c.limits), c.offered) << c.what;
}

// SANE's test device left at its own resolution reports a fraction of a dot
// per inch, outside the range it accepts: 300 dpi is offered, and a scan
// left at it scans at 300 dpi, not as one pixel.
TEST(SaneScan, ADeviceReportingNoResolutionScansAtTheOneOffered) {
  auto scanAtDefaults = [] {
    SaneFolder folder("defaults");
    std::string message;
    std::unique_ptr<IScanSource> source = startTestBackend(message);
    const std::vector<IScanSource::SDevice> devices = source->devices();
    SScanOptions shown;
    int32_t dpi = 0;
    std::unique_ptr<TMTC> image = source->scanPage(
        devices[0].name,
        [&shown](SScanOptions& o, const ScanOptionsForMode&) {
          shown = o;
          return true;  // OK with what is offered
        },
        {}, dpi, message);
    if (shown.resolution != 300 || shown.resolutionMax < 600) std::_Exit(4);
    if (image == nullptr || dpi != 300) std::_Exit(5);
    // The folder's test.conf: 1 x 0.5 inch.
    if (std::abs(image->Width - 300) > 2 || std::abs(image->Height - 150) > 2) std::_Exit(6);
    std::_Exit(0);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(scanAtDefaults(), ::testing::ExitedWithCode(0), "");
}

// A backend's reader thread asks to be cancelled asynchronously, and the
// backend cancels it at the end of every page and at every cancel: such a
// cancel landing inside the allocator left its lock taken and the scan, or
// whatever allocated next, waiting for ever. The request reaches the
// program's own answer (deferred) however the page ends, page after page,
// and the program allocates on. Each case in a child, as above.
TEST(SaneScan, TheBackendsReaderIsNeverCancelledAsynchronously) {
  const struct SCase {
    const char* what;
    const char* folder;
    bool cancel;  // once the read has begun
  } cases[] = {
      {"the pages read", "test", false},
      {"the reads cancelled", "test", true},
      {"the feeder jammed", "jammed", false},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto scanPages = [&c] {
      SaneFolder folder(c.folder);
      std::string message;
      std::unique_ptr<IScanSource> source = startTestBackend(message);
      const std::vector<IScanSource::SDevice> devices = source->devices();
      for (int page = 0; page < 3; ++page) {
        const uint64_t before = CDeferredCancels::deferred();
        int32_t dpi = 0;
        std::unique_ptr<TMTC> image = source->scanPage(
            devices[0].name, {}, [&c](int64_t done, int64_t) { return !(c.cancel && done > 0); }, dpi, message);
        if ((image != nullptr) != (!c.cancel && std::string(c.folder) == "test")) std::_Exit(4);
        if (CDeferredCancels::deferred() <= before) std::_Exit(5);
        std::vector<uint8_t> after(size_t{1} << 20, 1);
        if (after[4321] != 1) std::_Exit(6);
      }
      std::_Exit(0);
    };
    EXPECT_EXIT(scanPages(), ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace scanner_test
}  // namespace pg
