// The batch modes' replay: the picture and the recording they write, the
// marker of a file that does not open, and the names they choose.
#include "app/batch_render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>

#include "app/batch_fixture.h"
#include "app/batch_stop.h"
#include "brush/paint_param.h"
#include "brush/pen_shape_obj.h"
#include "canvas/canvas_fixture.h"
#include "core/bmp_file.h"
#include "core/stop_check.h"
#include "document/doc_compose.h"
#include "document/flow_image.h"
#include "document/layer_ops.h"
#include "document/legacy_player.h"
#include "document/paper.h"
#include "document/stroke_modes.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "platform/memory_budget.h"
#include "record/legacy_stream_fixture.h"
#include "test_support/plane_pixels.h"

namespace pg::test {
namespace {

TEST(BatchRender, WritesThePictureOfTheStrokesAndTheRecording) {
  Recorded r;
  const std::string expected = slurp(r.dir.file("expected.bmp"));
  ASSERT_FALSE(expected.empty());
  struct Case {
    const char* source;
    const char* image;
  } cases[] = {{"strokes.ke4", "strokes.bmp"}, {"work.kci", "work.bmp"}};
  for (const Case& c : cases) {
    const SBatchOutcome o = runBatchReplay(r.dir.file(c.source), r.render());
    EXPECT_EQ(o.code, BatchCode::Written) << c.source;
    EXPECT_EQ(o.imagePath, r.out(c.image)) << c.source;
    EXPECT_EQ(slurp(o.imagePath), expected) << c.source;
    // The recording beside it replays to the same picture again.
    ASSERT_FALSE(o.eventsPath.empty()) << c.source;
    EXPECT_EQ(fs::path(o.eventsPath).extension(), ".ke4");
    StartupState again = r.render();
    again.batchOutputFolder = r.dir.file("again");
    fs::create_directories(again.batchOutputFolder);
    const SBatchOutcome o2 = runBatchReplay(o.eventsPath, again);
    EXPECT_EQ(o2.code, BatchCode::Written) << c.source;
    EXPECT_EQ(slurp(o2.imagePath), expected) << c.source;
  }
}

TEST(BatchRender, TheViewerWritesNothingAndKeepsThePicture) {
  Recorded r;
  StartupState s = r.render();
  s.viewerMode = true;
  TMTC picture;
  const SBatchOutcome o = runBatchReplay(r.dir.file("strokes.ke4"), s, &picture);
  EXPECT_EQ(o.code, BatchCode::Viewed);
  EXPECT_TRUE(fs::is_empty(r.dir.path() / "out"));
  ASSERT_TRUE(hasPixels(picture));
  const TTC& composite = r.f.x.doc->composite();
  ASSERT_EQ(picture.size(), composite.size());
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x)
      ASSERT_EQ(picture.getPixel(x, y), composite.getPixel(x, y)) << x << "," << y;
}

TEST(BatchRender, AFileThatDoesNotOpenLeavesOneMarker) {
  Recorded r;
  ASSERT_TRUE(writeNativeFile(r.dir.file("plain.kci"), *r.f.x.doc, kNativeLayers));
  std::ofstream(r.dir.file("broken.ke4")) << "not an event file";
  // A recording whose file ends part way through (a copy cut off).
  for (const char* whole : {"work.kci", "strokes.ke4"}) {
    const std::string bytes = slurp(r.dir.file(whole));
    ASSERT_GT(bytes.size(), 64u);
    std::ofstream(r.dir.file(std::string("cut-") + whole), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  // Named pipes are refused, never waited on.
  for (const char* pipe : {"events-pipe.ke4", "doc-pipe.kci", "old-pipe.lge", "picture-pipe.png"})
    ASSERT_EQ(::mkfifo(r.dir.file(pipe).c_str(), 0600), 0);
  // Each with why it does not open, for the standard error.
  const struct {
    const char* name;
    const char* why;
  } sources[] = {
      {"missing.ke4", "no such file"},
      {"plain.kci", "not a recording this program can replay"},
      {"broken.ke4", "not a recording this program can replay"},
      {"cut-work.kci", "the file is cut short"},
      {"cut-strokes.ke4", "the file is cut short"},
      {"events-pipe.ke4", "not a regular file"},
      {"doc-pipe.kci", "not a regular file"},
      {"old-pipe.lge", "not a regular file"},
      {"picture-pipe.png", "not a regular file"},
  };
  for (const auto& [name, why] : sources) {
    const std::string marker = r.out(replaceExtension(name, ".bad"));
    const SBatchOutcome first = runBatchReplay(r.dir.file(name), r.render());
    EXPECT_EQ(first.code, BatchCode::OpenFailed) << name;
    EXPECT_EQ(first.why, r.dir.file(name) + ": " + why);
    EXPECT_TRUE(fs::exists(marker)) << name;
    // A second run keeps the one marker.
    std::ofstream(marker, std::ios::app) << "kept";
    EXPECT_EQ(runBatchReplay(r.dir.file(name), r.render()).code, BatchCode::OpenFailed) << name;
    EXPECT_EQ(slurp(marker), "kept") << name;
  }
  // Without an output folder the marker goes beside the source.
  StartupState s = r.render();
  s.batchOutputFolder.clear();
  EXPECT_EQ(runBatchReplay(r.dir.file("gone.kci"), s).code, BatchCode::OpenFailed);
  EXPECT_TRUE(fs::exists(r.dir.file("gone.bad")));
}

// A replay that holds more memory than the batch may is stopped and reported
// like any recording that breaks off; within the budget it renders.
TEST(BatchRender, AReplayPastTheMemoryBudgetIsStoppedAndSaysSo) {
  Recorded r;
  TPaper& doc = *r.f.x.doc;
  // Pictures that do not pack: each holds its tiles' memory when replayed.
  TMTC picture;
  ASSERT_TRUE(picture.Resize(1024, 768));
  for (int i = 0; i < 12; ++i) {
    pg::testing::fillRandom(picture, uint32_t(i + 1));
    ASSERT_TRUE(CLayerOps(doc).pasteLayerImage(r.f.x.flow.get(), picture, "noise", nullptr, true));
  }
  CPaperEventDocument events(doc);
  ASSERT_TRUE(saveEventFile(r.dir.file("noise.ke4"), events, false).saved());

  CBatchReplay over(r.dir.file("noise.ke4"), r.render());
  EXPECT_GT(over.memoryBudget(), 0u);
  ASSERT_TRUE(over.open());
  // The twelve pictures take 36 MB of tiles beyond what the open took.
  over.setMemoryBudget(residentBytes() + (12u << 20));
  EXPECT_FALSE(over.step(0));
  const SBatchOutcome stopped = over.finish();
  EXPECT_EQ(stopped.code, BatchCode::OpenFailed);
  EXPECT_TRUE(stopped.overMemoryBudget);
  EXPECT_NE(stopped.why.find("needs more memory"), std::string::npos) << stopped.why;
  EXPECT_TRUE(fs::exists(r.out("noise.bad")));

  fs::remove(r.out("noise.bad"));
  const SBatchOutcome rendered = runBatchReplay(r.dir.file("noise.ke4"), r.render());
  EXPECT_EQ(rendered.code, BatchCode::Written);
  EXPECT_FALSE(rendered.overMemoryBudget);
}

// SIGTERM, SIGINT or SIGHUP (the terminal closed), received while the
// replay runs (raised here by the replay's own clock, inside the first
// stroke), stop the run at the end of its slice: nothing is written under
// the output names, no marker of a bad file is left, and the exit status is
// 128 + the signal's number. The handlers go with the run: a run after it
// writes its picture.
TEST(BatchRender, ASignalStopsTheRunWithNothingWrittenAndSaysSo) {
  Recorded r;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    {
      const CBatchStopSignals handlers;
      ASSERT_TRUE(handlers.installed());
      CBatchReplay run(r.dir.file("strokes.ke4"), r.render());
      uint64_t now = 0;
      int readings = 0;
      run.setReplayClock([&] {
        if (++readings == 3) std::raise(signal);
        return now += 10;  // every reading 10 ms later
      });
      ASSERT_TRUE(run.open());
      EXPECT_FALSE(run.step(0));
      EXPECT_LE(now, 200u) << "stopped within a slice of the signal";
      const SBatchOutcome o = run.finish();
      EXPECT_EQ(o.code, BatchCode::Stopped);
      EXPECT_EQ(batchExitStatus(o), 128 + signal);
      EXPECT_EQ(o.events, 1u) << "the reset point alone: the first stroke was stopped inside";
    }
    EXPECT_TRUE(fs::is_empty(r.out(""))) << "nothing written, no marker";
  }
  const SBatchOutcome after = runBatchReplay(r.dir.file("strokes.ke4"), r.render());
  EXPECT_EQ(after.code, BatchCode::Written);
  EXPECT_EQ(batchExitStatus(after), 8);
}

// A stop request the run was started to ignore (nohup, a background job)
// stays ignored while it runs and after it: raised, it stops nothing.
TEST(BatchRender, ASignalTheRunWasStartedToIgnoreStopsNothing) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    struct sigaction before {};
    ASSERT_EQ(::sigaction(signal, nullptr, &before), 0);
    ::signal(signal, SIG_IGN);
    {
      const CBatchStopSignals handlers;
      std::raise(signal);
      EXPECT_EQ(batchStopSignal(), 0);
    }
    struct sigaction after {};
    ASSERT_EQ(::sigaction(signal, nullptr, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(signal, &before, nullptr);
  }
}

// A filter over a layer taller than one stretch of tile rows cannot be cut
// between steps: the signal, raised here by a question asked between the
// filter's first bands, is heard at its next band through the run's
// handler; the run stops there with nothing written. The filter was not
// left to run on (the question was asked once), and the events counted are
// those before it.
TEST(BatchRender, ASignalStopsAFilterBetweenItsBands) {
  RecordedFilter r;
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    int asked = 0;
    {
      const CBatchStopSignals handlers;
      ASSERT_TRUE(handlers.installed());
      CBatchReplay run(r.path(), r.render());
      ASSERT_TRUE(run.open());
      const CStopCheck signalOnFirstBand([&] {
        if (++asked == 1) std::raise(signal);
        return false;
      });
      EXPECT_FALSE(run.step(0));
      EXPECT_EQ(asked, 1) << "the filter stopped at the band after the signal";
      const SBatchOutcome o = run.finish();
      EXPECT_EQ(o.code, BatchCode::Stopped);
      EXPECT_EQ(batchExitStatus(o), 128 + signal);
      EXPECT_EQ(o.events, 2u) << "the reset point and the first stroke";
    }
    EXPECT_TRUE(fs::is_empty(r.out(""))) << "nothing written, no marker";
  }
  // Unasked, it renders the work.
  const SBatchOutcome after = runBatchReplay(r.path(), r.render());
  ASSERT_EQ(after.code, BatchCode::Written);
  const TPaper& work = *r.work.x.doc;
  ASSERT_TRUE(saveBmp24(work.composite(), r.dir.file("expected.bmp"), work.resolution()));
  EXPECT_TRUE(slurp(after.imagePath) == slurp(r.dir.file("expected.bmp"))) << "the rendered picture differs";
}

// A version 1.1 recording's scale of a tall canvas is one record that runs
// row by row, a line of the widest pen down it one that runs dab by dab,
// and so does each segment of a stroke of that pen: the signal, raised by
// the record's first question, is heard at the next through the run's
// handler, and the run stops there with nothing written, the record (the
// whole stroke) given up and the records before it counted (by the run's
// own count, whatever the machine's speed). Unasked, it renders what the
// stream played straight into a document draws.
TEST(BatchRender, ASignalStopsAVersionOneRecordInside) {
  const int32_t tall = int32_t(4 * kStopAskRowSpan + 40);
  struct SCase {
    const char* name;
    LegacyStream stream;
    uint32_t eventsBefore;
    int32_t width;
  };
  SCase cases[] = {
      {"a scale between its rows", LegacyStream(40, uint16_t(tall)), 2, 33},
      {"a line between its dabs", LegacyStream(40, uint16_t(tall)), 2, 40},
      {"a stroke between the dabs of a segment", LegacyStream(40, uint16_t(tall)), 2, 40},
  };
  cases[0].stream.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(tall - 40)}).canvas(515, 33, uint16_t(tall - 150));
  cases[1].stream.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(tall - 40)})
      .line(1, 0, 0xC04000u, 255 * 256, {-10, 2, 50, int16_t(tall - 3)});
  cases[2].stream.line(0, 0, 0x204080u, 6 * 256, {4, 10, 36, int16_t(tall - 40)})
      .stroke(1, 0, 0xC04000u, 255 * 256, {{-10, 2, 1024}, {50, int16_t(tall - 3), 800}, {5, 30, 1024}});
  for (SCase& c : cases) {
    SCOPED_TRACE(c.name);
    BatchFolder r;
    LegacyStream& stream = c.stream;
    stream.end();
    ASSERT_TRUE(stream.ok());
    const std::string source = r.dir.file("record.lge");
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.bytes().data()), std::streamsize(stream.bytes().size()));
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(signal);
      int asked = 0;
      {
        const CBatchStopSignals handlers;
        ASSERT_TRUE(handlers.installed());
        CBatchReplay run(source, r.render());
        ASSERT_TRUE(run.open());
        const CStopCheck signalOnFirstQuestion([&] {
          if (++asked == 1) std::raise(signal);
          return false;
        });
        EXPECT_FALSE(run.step(0));
        EXPECT_EQ(asked, 1) << "the record stopped at the question after the signal";
        const SBatchOutcome o = run.finish();
        EXPECT_EQ(o.code, BatchCode::Stopped);
        EXPECT_EQ(batchExitStatus(o), 128 + signal);
        EXPECT_EQ(o.events, c.eventsBefore) << "the canvas record and the first line";
      }
      EXPECT_TRUE(fs::is_empty(r.out(""))) << "nothing written, no marker";
    }
    const SBatchOutcome after = runBatchReplay(source, r.render());
    ASSERT_EQ(after.code, BatchCode::Written);
    TPaper doc(nullptr, DocServices{});
    TFlowImage flow(&doc);
    doc.setFlowImage(&flow);
    TEventPacket packet;
    SLegacyStreamInfo info;
    ASSERT_TRUE(packet.adopt(stream.bytes().data(), stream.bytes().size(), info));
    CStrokeModes(doc).enterOlderFormatMode();
    TStroke stroke;
    uint16_t code = 0;
    bool refresh = false;
    while (CLegacyPlayer(doc).playPenPacket(flow, packet, code, refresh, stroke)) {
    }
    ASSERT_EQ(code, kLegacyEndCode);
    (void)CStrokeModes(doc).leaveOlderFormatMode();  // as the render leaves it at the end
    EXPECT_EQ(doc.width(), c.width);
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
    ASSERT_TRUE(saveBmp24(doc.composite(), r.dir.file("expected.bmp"), doc.resolution()));
    EXPECT_TRUE(slurp(after.imagePath) == slurp(r.dir.file("expected.bmp"))) << "the rendered picture differs";
  }
}

TEST(BatchRender, WriteFailuresAndTheSourceAsItsOwnOutput) {
  Recorded r;
  StartupState s = r.render();
  s.batchOutputFolder = r.dir.file("no/such/folder");
  const SBatchOutcome failed = runBatchReplay(r.dir.file("strokes.ke4"), s);
  EXPECT_EQ(failed.code, BatchCode::WriteFailed);
  EXPECT_EQ(failed.why, "the output folder " + s.batchOutputFolder + " does not exist");
  // Rendered into its own folder, an event file is not written over itself.
  s.batchOutputFolder.clear();
  const std::string before = slurp(r.dir.file("strokes.ke4"));
  const SBatchOutcome o = runBatchReplay(r.dir.file("strokes.ke4"), s);
  EXPECT_EQ(o.code, BatchCode::Written);
  EXPECT_TRUE(o.eventsPath.empty());
  EXPECT_EQ(slurp(r.dir.file("strokes.ke4")), before);
  EXPECT_EQ(slurp(r.dir.file("strokes.bmp")), slurp(r.dir.file("expected.bmp")));
}

TEST(BatchRender, OutputNames) {
  struct Case {
    std::string name, ext, want;
  } cases[] = {
      {"a.ke4", ".bmp", "a.bmp"},
      {"a.b.kci", ".bad", "a.b.bad"},
      {"noext", ".bmp", "noext.bmp"},
      {"/x.d/noext", ".bmp", "/x.d/noext.bmp"},
      {".hidden", ".bmp", ".hidden.bmp"},
      {"/x/.hidden", ".bmp", "/x/.hidden.bmp"},
  };
  for (const Case& c : cases) EXPECT_EQ(replaceExtension(c.name, c.ext), c.want) << c.name;
  EXPECT_EQ(batchEventsPath("/o", "w.kci", 43), "/o/w.ke4");
  EXPECT_EQ(batchEventsPath("/o", "w.kci", 20), "/o/w.ke3");
  EXPECT_EQ(batchEventsPath("/o", "w.kci", 10), "/o/w.kes");
  EXPECT_EQ(batchMarkerPath("/o", "/in/w.ke4"), "/o/w.bad");
  StartupState s;
  EXPECT_EQ(batchOutputFolder(s, "/in/w.ke4"), "/in");
  s.batchOutputFolder = "/o";
  EXPECT_EQ(batchOutputFolder(s, "/in/w.ke4"), "/o");
}

// A version 1.1 recording renders like any other: the picture the window's
// replay of it shows, and the stream itself beside it.
// The batch render keeps no composite: its strokes load their layer tile by
// tile and nothing else loads the rest. An image nib's blur along the
// bottom edge sums a window of the effect times the nib's scale, far past
// the margin of the brush's width; rendered, it gives the picture painted
// on a layer loaded whole.
TEST(BatchRender, AnImageNibBlurRendersAsOnALayerLoadedWhole) {
  ReplayFixture f(400, 260);
  TPaper& doc = *f.x.doc;
  for (float y = 232; y < 260; y += 9) f.paint(ReplayFixture::line(4, y, 396, y + 4, 16));
  f.usePenEngine();
  TChannel nibImage;
  ASSERT_TRUE(nibImage.Resize(20, 15));
  for (int32_t y = 0; y < nibImage.Height; ++y)
    for (int32_t x = 0; x < nibImage.Width; ++x) *nibImage.pixelAt(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 256);
  TPaintParam param(13);  // the blur
  param.setSize(3.0f);
  param.setNibImage(&nibImage);
  param.setNibScale(2.0f);
  param.setEffect(60.0f);  // a window of 60 x 200 / 100 = 120 pixels around each dab
  f.handOverBrush(param);
  CPenShapeObj nib;
  ASSERT_TRUE(param.storeToPenShape(&nib));
  f.penTool.setNib(&nib, false, false, false);
  f.penSource.nib = &nib;
  (void)doc.loadFlowImage(*f.x.flow, doc.currentLayerIndex(), false);  // answers whether it copied
  ASSERT_TRUE(f.x.flow->allLoaded());
  f.paintEngine(ReplayFixture::line(10, 245, 390, 250, 20, 1.0f, 1.0f));
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, false);
  pg::testing::TempFolder dir;
  ASSERT_TRUE(saveBmp24(doc.composite(), dir.file("expected.bmp"), doc.resolution()));
  CPaperEventDocument events(doc);
  ASSERT_TRUE(saveEventFile(dir.file("blur.ke4"), events, false).saved());
  StartupState render;
  render.batchMode = true;
  render.batchOutputFolder = dir.path().string();
  const SBatchOutcome o = runBatchReplay(dir.file("blur.ke4"), render);
  ASSERT_EQ(o.code, BatchCode::Written);
  EXPECT_TRUE(slurp(o.imagePath) == slurp(dir.file("expected.bmp"))) << "the rendered picture differs";
}

TEST(BatchRender, AVersionOneRecordingRendersAsTheWindowReplaysIt) {
  Recorded r;
  LegacyStream stream(90, 70);
  stream.record(513, {240, 250, 230})
      .stroke(0, 0, 0x304050, 4 * 256, {{5, 5, 1024}, {30, 12, 800}, {60, 50, 400}})
      .record(256, {3})
      .record(273, {1})
      .record(275, {1, 100})
      .stroke(0, 0, 0x0000FF, 2 * 256, {{80, 5, 1024}, {10, 60, 1024}})
      .end();
  ASSERT_TRUE(stream.ok());
  const std::string source = r.dir.file("old.lge");
  {
    std::ofstream out(source, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.bytes().data()), std::streamsize(stream.bytes().size()));
  }
  const SBatchOutcome o = runBatchReplay(source, r.render());
  ASSERT_EQ(o.code, BatchCode::Written);
  EXPECT_EQ(o.imagePath, r.out("old.bmp"));
  EXPECT_EQ(o.eventsPath, r.out("old.lge"));
  EXPECT_EQ(slurp(o.eventsPath), slurp(source));

  CanvasFixture w;
  uint32_t now = 100;
  ASSERT_TRUE(w.window->openLegacyEvents(source, now));
  for (int guard = 0; guard < 10000 && w.window->isReplaying(); ++guard) (void)w.window->replayStep(now += 8);
  TPaper& doc = w.doc();
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
  ASSERT_TRUE(saveBmp24(doc.composite(), r.dir.file("window.bmp"), doc.resolution()));
  EXPECT_EQ(slurp(o.imagePath), slurp(r.dir.file("window.bmp")));

  // A stream cut short does not render: the failure and its marker.
  std::vector<uint8_t> cut(stream.bytes().begin(), stream.bytes().end() - 5);
  {
    std::ofstream out(r.dir.file("cut.lge"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(cut.data()), std::streamsize(cut.size()));
  }
  const SBatchOutcome refused = runBatchReplay(r.dir.file("cut.lge"), r.render());
  EXPECT_EQ(refused.code, BatchCode::OpenFailed);
  EXPECT_TRUE(fs::exists(r.out("cut.bad")));
  // Why, as standard error tells it: the stream's own reason.
  TEventPacket check;
  SLegacyStreamInfo info;
  ASSERT_FALSE(check.adopt(cut.data(), cut.size(), info));
  EXPECT_EQ(check.refusal().kind, LegacyRefusal::CutShort);
  EXPECT_NE(refused.why.find(legacyRefusalText(check.refusal())), std::string::npos) << refused.why;
}

// A well-formed stream renders whatever it costs: a canvas turned a quarter
// and back and a quarter again comes out with its sides swapped.
TEST(BatchRender, AVersionOneCanvasTurnedRendersTurned) {
  Recorded r;
  LegacyStream stream(90, 40);
  stream.stroke(0, 0, 0x304050, 4 * 256, {{5, 5, 1024}, {80, 30, 1024}}).record(516, {}).record(517, {}).record(516, {}).end();
  ASSERT_TRUE(stream.ok());
  const std::string source = r.dir.file("turned.lge");
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.bytes().data()), std::streamsize(stream.bytes().size()));
  const SBatchOutcome o = runBatchReplay(source, r.render());
  ASSERT_EQ(o.code, BatchCode::Written);
  const std::string bytes = slurp(o.imagePath);
  TMTC picture;
  ASSERT_TRUE(readBmpFromMemory(picture, bytes.data(), int64_t(bytes.size())));
  EXPECT_EQ(picture.Width, 40);
  EXPECT_EQ(picture.Height, 90);
}

// The replay run in small steps (as the viewer runs it) gives what the
// replay in one go gives; the picture is the document's as it shows it,
// with its grid when it shows one.
TEST(BatchRender, SteppedReplayAndTheGrid) {
  Recorded r;
  CBatchReplay stepped(r.dir.file("strokes.ke4"), r.render());
  ASSERT_TRUE(stepped.open());
  int steps = 0;
  while (stepped.step(1)) ++steps;
  EXPECT_TRUE(stepped.ended());
  const SBatchOutcome o = stepped.finish();
  ASSERT_EQ(o.code, BatchCode::Written);
  EXPECT_EQ(slurp(o.imagePath), slurp(r.dir.file("expected.bmp")));

  CBatchReplay grid(r.dir.file("work.kci"), r.render());
  ASSERT_TRUE(grid.open());
  (void)grid.step(0);
  TPaper& doc = grid.document();
  // The render mode composes the picture only as it writes it: the replay
  // holds no plane of the document's size for it.
  EXPECT_FALSE(doc.composite().IsAllocated());
  CDocCompose(doc).setGridSize(true, 8, 8, false);
  const SBatchOutcome g = grid.finish();
  ASSERT_EQ(g.code, BatchCode::Written);
  ASSERT_TRUE(doc.keepComposite(true));
  CDocCompose(doc).composeAllNow(true);
  ASSERT_TRUE(saveBmp24(doc.composite(), r.dir.file("grid.bmp"), doc.resolution()));
  EXPECT_EQ(slurp(g.imagePath), slurp(r.dir.file("grid.bmp")));
  EXPECT_NE(slurp(g.imagePath), slurp(r.dir.file("expected.bmp")));
}

}  // namespace
}  // namespace pg::test
