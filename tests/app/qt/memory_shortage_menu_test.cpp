// Commands reached through their menu items while memory runs out at one of
// their pixel and buffer blocks (the window system's own allocations are
// left alone: it does not survive all of them): each does its work, or
// fails whole (the document, its recording and the file on disk as they
// were) with the out-of-memory words; and the program goes on: the same
// item works once memory is there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/dialog_texts.h"
#include "app/document_files.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/menu_command.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "core/block_pool.h"
#include "core/parallel.h"
#include "document/paper.h"
#include "document/paper_ops.h"
#include "io/file_result_text.h"
#include "io/qt/file_dialog.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "record/event_store.h"
#include "replay/replay_fixture.h"
#include "test_support/alloc_failure.h"
#include "fake_scanner.h"
#include "test_support/plane_pixels.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

using pg::testing::CAllocFailure;

const std::string kOldBytes = "the version saved before";

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One menu item: its action, what it needs first (with memory enough), and
// the file it writes ("" for none).
struct SMenuCase {
  const char* what;
  const char* action;
  const char* fileName;
  std::function<void(TMainForm& form)> prepare = nullptr;
};

class MemoryShortageMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    form_ = std::make_unique<TMainForm>();
    form_->resize(900, 700);
    form_->show();
    oldWorkers_ = setParallelWorkers(1);  // each allocation's number the same from run to run
  }
  void TearDown() override {
    setParallelWorkers(oldWorkers_);
    (void)setFileDialogRunner(nullptr);
    for (TDrawWindowWidget* w : form_->drawWindows()) w->window().exchangeModified(false);
  }

  // A fresh document holding a picture; the older one goes.
  TDrawWindowWidget* freshDocument() {
    for (TDrawWindowWidget* w : form_->drawWindows()) {
      w->window().exchangeModified(false);
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
    }
    QApplication::processEvents();
    TDrawWindowWidget* w = form_->newDrawWindow(QStringLiteral("short"), 64, 48, 72);
    if (w == nullptr) return nullptr;
    // Pixels of its own in every tile, as a photograph has.
    TMTC picture(64, 48);
    pg::testing::fillRandom(picture, 11u);
    return loadPictureIntoDocument(w->window().paper(), picture) ? w : nullptr;
  }

  // Whether the text tells that memory ran out, in the string table's words.
  static bool saysOutOfMemory(const std::string& text) {
    return text.find(resString(kResNoMemory)) != std::string::npos ||
           text.find(resString(kStrNotCompletedMemory)) != std::string::npos ||
           text.find(resString(kResReasonNoMemory)) != std::string::npos;
  }

  RecordingMessageService messages_;
  ScopedMessageService scope_{messages_};
  pg::testing::TempFolder dir_;
  std::unique_ptr<TMainForm> form_;
  int oldWorkers_ = 1;
};

TEST_F(MemoryShortageMenus, EachItemFailsWholeAndSaysSoThenWorksAgain) {
  const std::string saved = dir_.file("d.kci");
  const std::vector<SMenuCase> cases = {
      {"Edit > Fill", "ActEditFill", ""},
      {"Filter > Negative", "actFilterNega", ""},
      {"Edit > Paste as a new layer", "ActEditPasteNew", "",
       [](TMainForm& form) { testing::runCommand(form, "ActEditCopyLayer"); }},
      {"Layer > Duplicate", "ActLyrDup", ""},
      {"File > Save As", "ActFileSaveAs", "d.kci",
       [saved](TMainForm&) {
         (void)setFileDialogRunner([saved](SFileDialogRequest& r) {
           r.fileName = saved;
           return true;
         });
       }},
  };
  // The first allocations one by one, then points spread over the rest.
  constexpr int64_t kFirstEach = 12;
  constexpr int64_t kSpread = 16;
  for (const SMenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = *c.fileName != 0 ? dir_.file(c.fileName) : std::string();
    const auto ready = [&]() -> TDrawWindowWidget* {
      TDrawWindowWidget* w = freshDocument();
      if (w == nullptr) return nullptr;
      if (c.prepare) c.prepare(*form_);
      if (!file.empty()) std::ofstream(file, std::ios::binary | std::ios::trunc) << kOldBytes;
      messages_.clear();
      return testing::commandEnabled(*form_, c.action) ? w : nullptr;
    };
    int64_t total = 0;
    {
      ASSERT_NE(ready(), nullptr);
      CAllocFailure counting(-1, CAllocFailure::Scope::Blocks);
      form_->actions().action(c.action)->trigger();
      total = counting.counted();
    }
    std::vector<int64_t> points;
    for (int64_t n = 0; n < std::min(total, kFirstEach); ++n) points.push_back(n);
    for (int64_t i = 0; i <= kSpread && total > kFirstEach; ++i)
      points.push_back(kFirstEach + (total - 1 - kFirstEach) * i / kSpread);
    // Each point twice: the n-th pixel or buffer block fails, then the
    // tile pool gives n tiles and no more (a memory that stays full).
    int64_t failures = 0;
    for (size_t k = 0; k < 2 * points.size(); ++k) {
      const bool tiles = k >= points.size();
      const int64_t n = tiles ? int64_t(k - points.size()) : points[k];
      TDrawWindowWidget* w = ready();
      ASSERT_NE(w, nullptr) << "item disabled";
      TPaper& doc = w->window().paper();
      const std::string before = test::picture(doc);
      const CEventMngr* store = documentEventStore(doc);
      const uint64_t recorded = store != nullptr ? store->committedEnd() : 0;
      const int layers = doc.layerCount();
      bool hit = false;
      if (tiles) {
        CTilePoolFailScope shortage(n);
        form_->actions().action(c.action)->trigger();
        hit = true;  // a run that needed fewer tiles does its work
      } else {
        CAllocFailure shortage(n, CAllocFailure::Scope::Blocks);
        form_->actions().action(c.action)->trigger();
        hit = shortage.hit();
      }
      QApplication::processEvents();
      const bool sameDocument = test::picture(doc) == before && doc.layerCount() == layers &&
                                (store == nullptr || store->committedEnd() == recorded);
      const bool sameFile = file.empty() || bytesOf(file) == kOldBytes;
      if (!hit || !(sameDocument && sameFile)) continue;  // it did its work with what it had
      ++failures;
      std::string said;
      for (const RecordingMessageService::Shown& m : messages_.shown()) said += m.text + "\n";
      EXPECT_TRUE(saysOutOfMemory(said)) << "refused at " << (tiles ? "tile " : "block ") << n << " saying \""
                                          << said << "\"";
    }
    EXPECT_GT(failures, 0) << "no allocation made it fail";
    // The program goes on: with memory enough the item works.
    TDrawWindowWidget* w = ready();
    ASSERT_NE(w, nullptr);
    const std::string before = test::picture(w->window().paper());
    form_->actions().action(c.action)->trigger();
    QApplication::processEvents();
    if (file.empty()) {
      EXPECT_NE(test::picture(w->window().paper()), before) << "did nothing with memory enough";
    } else {
      EXPECT_NE(bytesOf(file), kOldBytes) << "saved nothing with memory enough";
    }
  }
}

}  // namespace
}  // namespace pg

namespace pg {
namespace {

// File > Scanner Input while memory runs out at one of the blocks that make
// the scanned page's document (the page itself comes whole): the document
// comes whole, its recording holding the page, or no window stays and the
// out-of-memory words are said; and the program goes on: with memory
// enough the command makes the document.
TEST_F(MemoryShortageMenus, AScanMakesItsDocumentWholeOrNoneAndSaysSo) {
  form_->chooseScanSettings = [](SScanOptions&, const ScanOptionsForMode&) { return true; };
  // The page is read before the shortage begins: the document's blocks are the ones tried.
  std::unique_ptr<TMTC> page;
  form_->makeScanSource = [&page] {
    return std::make_unique<testing::CGivenPage>([&page] { return std::move(page); });
  };
  const auto scanned = [this]() -> std::vector<TDrawWindowWidget*> {
    std::vector<TDrawWindowWidget*> out;
    for (TDrawWindowWidget* w : form_->drawWindows())
      if (w->window().paper().width() == 700) out.push_back(w);
    return out;
  };
  const auto closeAll = [this] {
    for (TDrawWindowWidget* w : form_->drawWindows()) {
      w->window().exchangeModified(false);
      if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->close();
    }
    QApplication::processEvents();
  };
  const auto freshPage = [&] {
    page = testing::photoPage(700, 500);
    ASSERT_TRUE(page);
  };
  int64_t total = 0;
  std::unique_ptr<TMTC> expected;
  {
    freshPage();
    expected = TMTC::CreateCopy(*page);
    ASSERT_TRUE(expected);
    CAllocFailure counting(-1, CAllocFailure::Scope::Blocks);
    testing::runCommand(*form_, "ActFileNewFromTwain32");
    total = counting.counted();
  }
  ASSERT_EQ(scanned().size(), 1u);
  closeAll();
  int64_t failures = 0;
  // Each block in turn, then the tile pool giving out after n tiles (of
  // the 352 the page fills) as a memory that stays full.
  constexpr int64_t kTiles = 352;
  for (int64_t k = 0; k < total + kTiles; k += k < total ? 1 : 16) {
    const bool tiles = k >= total;
    const int64_t n = tiles ? k - total : k;
    SCOPED_TRACE((tiles ? "tile " : "block ") + std::to_string(n));
    freshPage();
    messages_.clear();
    bool hit = true;
    if (tiles) {
      CTilePoolFailScope shortage(n);
      testing::runCommand(*form_, "ActFileNewFromTwain32");
    } else {
      CAllocFailure shortage(n, CAllocFailure::Scope::Blocks);
      testing::runCommand(*form_, "ActFileNewFromTwain32");
      hit = shortage.hit();
    }
    QApplication::processEvents();
    const std::vector<TDrawWindowWidget*> made = scanned();
    if (made.size() == 1) {
      // Whole: the picture in its layer, and a recording that replays to it.
      TPaper& doc = made.front()->window().paper();
      std::unique_ptr<TMTC> layer = exportLayer(doc, 0);
      ASSERT_TRUE(layer);
      bool same = layer->Width == expected->Width && layer->Height == expected->Height;
      for (int32_t y = 0; same && y < layer->Height; ++y)
        same = std::memcmp(layer->rowAddress(y), expected->rowAddress(y), size_t(layer->Width) * 4) == 0;
      EXPECT_TRUE(same) << "a document of a page cut short";
      EXPECT_TRUE(made.front()->isModified());
    } else {
      EXPECT_EQ(made.size(), 0u);
      EXPECT_TRUE(form_->drawWindows().isEmpty()) << "a window stayed";
      ASSERT_TRUE(hit);
      ++failures;
      std::string said;
      for (const RecordingMessageService::Shown& m : messages_.shown()) said += m.text + "\n";
      EXPECT_TRUE(saysOutOfMemory(said)) << "saying \"" << said << "\"";
    }
    closeAll();
  }
  EXPECT_GT(failures, 0) << "no allocation made it fail";
  freshPage();
  testing::runCommand(*form_, "ActFileNewFromTwain32");
  EXPECT_EQ(scanned().size(), 1u);
  closeAll();
}

}  // namespace
}  // namespace pg
