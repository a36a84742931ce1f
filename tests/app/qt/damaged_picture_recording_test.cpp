// A recording whose picture (a packet of many blocks) is damaged in a later
// block, as its file holds it: the replay in a window, the open of the
// document that carries it and the batch render each refuse it cleanly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/scanner.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/little_endian.h"
#include "core/planes.h"
#include "document/paper.h"
#include "io/image_codecs.h"
#include "record/event_store.h"
#include "record/packet_catalogue.h"
#include "record/packet_walker.h"
#include "replay/replay_fixture.h"
#include "io/qt/file_dialog.h"
#include "batch_render_run.h"
#include "fake_scanner.h"
#include "main_form_fixture.h"
#include "platform/message_service.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void writeBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Where the packed blocks of the recording begin in the file ("KBEV" tags
// after the "KEVP" header).
std::vector<size_t> blocksOf(const Bytes& file) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 28 <= file.size(); ++i)
    if (std::memcmp(file.data() + i, "KBEV", 4) == 0) {
      at.push_back(i);
      i += 27 + readLE32(file.data() + i + 4) - 20;
    }
  return at;
}

// A scanned page with a stroke over it, saved as a document and as an event
// file from the Event menu; then each damaged, one way at a time, where the
// picture's later blocks lie (cut inside them or at one, a block's length
// fields, its stream offset, its packed bytes, a chunk of another kind or a
// block twice between them) or in the picture's head (its width, height or
// pixel bytes no longer its pixels'). The replay in a window refuses the file
// at its open and says so, leaving no window; the batch render ends with the
// code of a file that does not open and writes no picture; the document
// opened from a damaged file shows its whole picture (from its layers).
TEST(DamagedPictureRecording, EachDamageIsRefusedAtTheOpenOfTheReplay) {
  testing::ensureQtApp();
  testing::TempFolder dir;
  testing::PaintingForm shown;
  TMainForm& form = shown.form;
  RecordingMessageService& messages = shown.messages;
  form.chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
  form.makeScanSource = [] { return std::make_unique<testing::CGivenPage>([] { return testing::photoPage(700, 500); }); };
  testing::runCommand(form, "ActFileNewFromTwain32");
  ASSERT_EQ(form.drawWindows().size(), 1);
  TDrawWindowWidget* w = form.drawWindows().front();
  ASSERT_TRUE(w->window().shared().selectTool(ToolId::Brush));
  {
    const TPointF a = w->window().imageToClient({100.0f, 80.0f}), b = w->window().imageToClient({600.0f, 420.0f});
    const QPoint from(int(a.X), int(a.Y)), to(int(b.X), int(b.Y));
    QTest::mousePress(w->viewport(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 20; ++i) QTest::mouseMove(w->viewport(), from + (to - from) * i / 20);
    QTest::mouseRelease(w->viewport(), Qt::LeftButton, {}, to);
  }
  const std::vector<uint32_t> painted = testing::composedPicture(w->window().paper());

  // The recording as it is, and with the picture's head changed at a field.
  CEventMngr& store = *documentEventStore(w->window().paper());
  uint64_t imageAt = 0;
  bool found = false;
  (void)walkPackets(store.source(), 0, store.committedEnd(), [&](const SPacketInfo& p) {
    found = p.type == kPktLayerImage;
    imageAt = p.offset;
    return !found;
  });
  ASSERT_TRUE(found);
  const auto save = [&](const std::string& name) {
    const std::string kci = dir.file(name + ".kci"), ke4 = dir.file(name + ".ke4");
    EXPECT_TRUE(form.saveDrawWindow(*w, QString::fromStdString(kci)));
    w->eventFileDialog = [ke4](TDrawWindowWidget&, const std::string&) { return ke4; };
    testing::runCommand(form, "ActEventSaveAs");
  };
  const auto saveWithHead = [&](const std::string& name, uint32_t field, int32_t delta) {
    const auto at = uint32_t(imageAt + 2 + field);
    uint8_t kept[4], damaged[4];
    ASSERT_EQ(store.readBytes(at, kept, 4), 4u);
    writeLE32(damaged, readLE32(kept) + uint32_t(delta));
    ASSERT_EQ(store.writeAt(at, damaged, 4), 4u);
    save(name);
    ASSERT_EQ(store.writeAt(at, kept, 4), 4u);
  };
  save("whole");
  saveWithHead("layer", 0, 5);
  saveWithHead("width", 2, 1);
  saveWithHead("height", 6, -1);
  saveWithHead("more-pixel-bytes", 18, 4);
  saveWithHead("fewer-pixel-bytes", 18, -4);
  w->window().exchangeModified(false);
  qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
  QApplication::processEvents();

  // Whole, each replays and renders to the painted picture.
  for (const char* extension : {".ke4", ".kci"}) {
    SCOPED_TRACE(extension);
    TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(dir.file(std::string("whole") + extension)));
    ASSERT_NE(replay, nullptr);
    for (int i = 0; i < 100000 && replay->window().isReplaying(); ++i) emit form.ticked();
    EXPECT_EQ(testing::composedPicture(replay->window().paper()), painted);
    replay->window().exchangeModified(false);
    qobject_cast<QMdiSubWindow*>(replay->parentWidget())->close();
    QApplication::processEvents();
    const testing::SRenderRun run = testing::runBatchRender(dir.path(), dir.file(std::string("whole") + extension));
    EXPECT_EQ(run.status, 8) << run.errors;
    EXPECT_FALSE(run.picture.empty());
  }

  // A picture for a layer the document does not have: the recording walks
  // and its heads fit, so the replay starts; it stops on the error at the
  // picture, the window showing none of it (nor the stroke after it), and
  // the render writes nothing.
  for (const char* extension : {".ke4", ".kci"}) {
    SCOPED_TRACE(std::string("no such layer, ") + extension);
    const std::string path = dir.file(std::string("layer") + extension);
    TDrawWindowWidget* replay = form.openEventsForReplay(QString::fromStdString(path));
    ASSERT_NE(replay, nullptr);
    for (int i = 0; i < 100000 && replay->window().isReplaying(); ++i) emit form.ticked();
    EXPECT_FALSE(replay->window().isReplaying());
    const std::vector<uint32_t> shown = testing::composedPicture(replay->window().paper());
    ASSERT_EQ(shown.size(), painted.size());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), shown.front()), std::ssize(shown)) << "a part of the picture shows";
    replay->window().exchangeModified(false);
    qobject_cast<QMdiSubWindow*>(replay->parentWidget())->close();
    QApplication::processEvents();
    const testing::SRenderRun run = testing::runBatchRender(dir.path(), path);
    EXPECT_EQ(run.status, 10);
    EXPECT_EQ(run.picture, "");
  }

  using Damage = std::function<void(Bytes&, const std::vector<size_t>&)>;
  // Block k of the picture's later ones, and a field of its head.
  const auto blockField = [](uint32_t field, int32_t delta) -> Damage {
    return [field, delta](Bytes& f, const std::vector<size_t>& b) {
      uint8_t* at = f.data() + b[b.size() / 2] + field;
      writeLE32(at, readLE32(at) + uint32_t(delta));
    };
  };
  const struct {
    const char* what;
    const char* from;  // the recording saved
    Damage damage;     // of its file
  } cases[] = {
      {"cut inside a later block", "whole", [](Bytes& f, const std::vector<size_t>& b) { f.resize(b[b.size() / 2] + 100); }},
      {"cut at a later block", "whole", [](Bytes& f, const std::vector<size_t>& b) { f.resize(b[b.size() / 2]); }},
      {"a block's length", "whole", blockField(4, 4)},
      {"a block's stream offset", "whole", blockField(8, 65536)},
      {"a block's unpacked length", "whole", blockField(12, -4)},
      {"a block's packed length", "whole", blockField(16, -4)},
      {"a block's packed bytes", "whole",
       [](Bytes& f, const std::vector<size_t>& b) {
         for (size_t i = 0; i < 16; ++i) f[b[b.size() / 2] + 28 + 200 + i] ^= 0x5A;
       }},
      {"a chunk of another kind between blocks", "whole",
       [](Bytes& f, const std::vector<size_t>& b) {
         const Bytes other = {'K', 'T', 'N', 'L', 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         f.insert(f.begin() + std::ptrdiff_t(b[b.size() / 2]), other.begin(), other.end());
       }},
      {"a block twice", "whole",
       [](Bytes& f, const std::vector<size_t>& b) {
         const size_t k = b.size() / 2;
         const Bytes copy(f.begin() + std::ptrdiff_t(b[k]), f.begin() + std::ptrdiff_t(b[k + 1]));
         f.insert(f.begin() + std::ptrdiff_t(b[k + 1]), copy.begin(), copy.end());
       }},
      {"the picture's width", "width", nullptr},
      {"the picture's height", "height", nullptr},
      {"more pixel bytes than the picture's", "more-pixel-bytes", nullptr},
      {"fewer pixel bytes than the picture's", "fewer-pixel-bytes", nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    for (const char* extension : {".ke4", ".kci"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + extension);
      Bytes file = fileBytes(dir.file(std::string(c.from) + extension));
      const std::vector<size_t> blocks = blocksOf(file);
      ASSERT_GE(blocks.size(), 20u) << "the picture goes on past one block";
      if (c.damage) c.damage(file, blocks);
      const std::string path = dir.file("damaged" + std::to_string(++n) + extension);
      writeBytes(path, file);
      messages.clear();
      EXPECT_EQ(form.openEventsForReplay(QString::fromStdString(path)), nullptr);
      EXPECT_FALSE(messages.shown().empty()) << "refused without a word";
      EXPECT_TRUE(form.drawWindows().isEmpty());
      const testing::SRenderRun run = testing::runBatchRender(dir.path(), path);
      EXPECT_EQ(run.status, 10);
      EXPECT_EQ(run.picture, "");
      if (std::string(extension) == ".kci") {
        TDrawWindowWidget* opened = form.openFile(QString::fromStdString(path));
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(testing::composedPicture(opened->window().paper()), painted);
      }
      for (TDrawWindowWidget* x : form.drawWindows()) {
        x->window().exchangeModified(false);
        qobject_cast<QMdiSubWindow*>(x->parentWidget())->close();
      }
      QApplication::processEvents();
    }
  }
}

}  // namespace
}  // namespace pg
