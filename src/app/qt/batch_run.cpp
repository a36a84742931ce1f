#include "app/qt/batch_run.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/batch_render.h"
#include "app/batch_stop.h"
#include "core/planes.h"
#include "platform/debug_output.h"
#include "platform/kept_signals.h"

namespace pg {

namespace {

// Replay time per tick of the viewer: the picture is shown again between
// ticks, so the replay runs nearly at full speed and stays visible.
constexpr uint32_t kViewerStepMs = 40;

// The viewer's window: the replayed picture scaled to fit the window (its
// aspect kept, never enlarged past 1:1 unless the window is larger),
// centred on the workspace grey.
class TBatchViewer final : public QWidget {
 public:
  explicit TBatchViewer(const QString& title) {
    setWindowTitle(title);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // Takes the document's composite as the picture to show.
  void showPicture(const TMTC& picture) {
    if (!hasPixels(picture)) return;
    if (image_.width() != picture.Width || image_.height() != picture.Height)
      image_ = QImage(picture.Width, picture.Height, QImage::Format_RGB32);
    for (int32_t y = 0; y < picture.Height; ++y)
      std::copy_n(picture.pixelAt(0, y), picture.Width, reinterpret_cast<uint32_t*>(image_.scanLine(y)));
    update();
  }
  // A first size: the picture's, within most of the screen.
  void fitTo(int32_t width, int32_t height) {
    QSize avail(1024, 768);
    if (const QScreen* s = QGuiApplication::primaryScreen()) avail = s->availableGeometry().size() * 0.8;
    QSize want(std::max(width, 64), std::max(height, 64));
    if (want.width() > avail.width() || want.height() > avail.height()) want.scale(avail, Qt::KeepAspectRatio);
    resize(want);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xCC, 0xCC, 0xCC));
    if (image_.isNull()) return;
    const QSize shown = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(target, image_);
  }

 private:
  QImage image_;
};

// The run's code, with why it failed on the standard error (the exit status
// alone does not say which file or folder was at fault).
int reported(const SBatchOutcome& outcome) {
  if (!outcome.why.empty()) {
    std::fprintf(stderr, "pigmora: %s\n", outcome.why.c_str());
    std::fflush(stderr);
  }
  return batchExitStatus(outcome);
}

void waitSeconds(int32_t seconds) {
  if (seconds <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(std::min(seconds, kMaxBatchWaitSeconds) * 1000, &loop, &QEventLoop::quit);
  loop.exec();
}

// The viewer mode: the replay shown as it runs, then the wait of the
// command line with the finished picture, then the result.
int runViewer(const std::string& source, const StartupState& state) {
  CBatchReplay run(source, state);
  if (!run.open()) {
    const SBatchOutcome outcome = run.finish();
    const int code = reported(outcome);
    if (outcome.code != BatchCode::Stopped) waitSeconds(state.batchWaitSeconds);
    return code;
  }
  TBatchViewer viewer(QString::fromStdString(fileTitle(source)));
  const SSize size = run.documentSize();
  viewer.fitTo(size.W, size.H);
  run.composeDocument();
  viewer.showPicture(run.documentComposite());
  viewer.show();
  QEventLoop loop;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const bool more = run.step(kViewerStepMs);
    run.composeDocument();
    viewer.showPicture(run.documentComposite());
    if (!more) {
      tick.stop();
      loop.quit();
    }
  });
  tick.start(0);
  loop.exec();
  const SBatchOutcome outcome = run.finish();
  const int code = reported(outcome);
  if (outcome.code == BatchCode::Stopped) return code;
  viewer.showPicture(run.documentComposite());
  waitSeconds(state.batchWaitSeconds);
  return code;
}

}  // namespace

int runBatch(const CommandLine& commandLine) {
  const StartupState& state = commandLine.state;
  // One recording a run: further files are left alone.
  const std::string& source = commandLine.files.front();
  for (size_t i = 1; i < commandLine.files.size(); ++i)
    debugOutput("batch: only the first file is replayed; left out: " + commandLine.files[i]);
  // SIGTERM and SIGINT stop the run where it stands, with nothing written.
  const CBatchStopSignals stopSignals;
  if (!stopSignals.installed()) debugOutput("batch: SIGTERM and SIGINT cannot be caught; they end the run at once");
  // No library the run loads changes that while it runs.
  const CKeptSignals keptStops;
  if (state.viewerMode) return runViewer(source, state);
  return reported(runBatchReplay(source, state));
}

}  // namespace pg
