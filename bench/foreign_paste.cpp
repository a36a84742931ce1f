// Edit > Paste of a 51 MB PNG another program holds on the clipboard and
// hands over incrementally (256 KiB chunks), as the paste reads it: the
// longest the interface thread went without running its events ("gap ms",
// a 5 ms timer's longest interval) while the paste ran, and the paste's
// whole time. /0: the data read by the toolkit on the interface thread, then
// decoded beside it; /1: fetched over a connection of our own and decoded,
// both beside the interface. Needs an X server: run it through
// tests/realwin/run_with_x.sh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "io/clipboard_image.h"
#include "io/qt/clipboard_decode_window.h"
#include "platform/clipboard.h"
#include "platform/qt/qt_clipboard.h"
#include "realwin/foreign_clipboard.h"

namespace pg {
namespace {

constexpr int kSide = 4130;  // noise: its PNG is about its 51.2 MB of pixels
constexpr uint32_t kChunk = 256 * 1024;

QApplication& app() {
  static int argc = 1;
  static char name[] = "bench_foreign_paste";
  static char* argv[] = {name, nullptr};
  static QApplication a(argc, argv);
  return a;
}

const QByteArray& largePng() {
  static const QByteArray png = [] {
    QImage picture(kSide, kSide, QImage::Format_RGB32);
    uint32_t state = 2463534242u;
    for (int y = 0; y < kSide; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
      for (int x = 0; x < kSide; ++x) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        row[x] = 0xFF000000u | state;
      }
    }
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "PNG", 100);  // stored fast: noise does not pack anyway
    return bytes;
  }();
  return png;
}

// The program's clipboard without a fetch of its own: every read is the
// toolkit's, on the interface thread.
class CToolkitReadOnly final : public IClipboard {
 public:
  bool hasFormat(std::string_view f) override { return qt_.hasFormat(f); }
  bool offersFormat(std::string_view f) override { return qt_.offersFormat(f); }
  bool empty(bool force) override { return qt_.empty(force); }
  bool announceFormat(std::string_view f, ClipboardRenderer r) override { return qt_.announceFormat(f, std::move(r)); }
  bool setData(std::string_view f, std::vector<uint8_t> b) override { return qt_.setData(f, std::move(b)); }
  bool readFormat(std::string_view f, const ClipboardReader& r) override { return qt_.readFormat(f, r); }

 private:
  CQtClipboard qt_;
};

void BM_ForeignPictureFreeze(benchmark::State& state) {
  QApplication& a = app();
  const QByteArray& png = largePng();
  CQtClipboard own;
  CToolkitReadOnly toolkit;
  IClipboard* previous = setClipboard(state.range(0) == 0 ? static_cast<IClipboard*>(&toolkit) : &own);
  TQtClipboardDecodeRunner runner(nullptr);
  IClipboardDecodeRunner* previousRunner = setClipboardDecodeRunner(&runner);
  double gapMs = 0, pasteMs = 0;
  bool pasted = true;
  for (auto _ : state) {
    realwin::CForeignClipboard other(png, kChunk);
    while (!other.owns()) a.processEvents();
    a.processEvents();
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, since.nsecsElapsed());
      since.restart();
    });
    QElapsedTimer whole;
    whole.start();
    since.start();
    tick.start();
    // The paste, from a tick of the interface thread's loop as a key's is.
    std::unique_ptr<CBlockVMTC> tiles;
    bool done = false;
    QTimer::singleShot(0, [&] {
      tiles = getClipboardTiles();
      done = true;
    });
    while (!done) a.processEvents(QEventLoop::WaitForMoreEvents);
    tick.stop();
    longest = std::max(longest, since.nsecsElapsed());
    pasteMs = double(whole.nsecsElapsed()) / 1e6;
    gapMs = std::max(gapMs, double(longest) / 1e6);
    pasted = pasted && tiles && tiles->width() == kSide;
    state.SetIterationTime(pasteMs / 1e3);
  }
  state.counters["gap ms"] = gapMs;
  state.counters["paste ms"] = pasteMs;
  state.counters["MB"] = double(png.size()) / 1e6;
  if (!pasted) state.SkipWithError("the picture was not pasted");
  setClipboardDecodeRunner(previousRunner);
  setClipboard(previous);
}
BENCHMARK(BM_ForeignPictureFreeze)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pg
