// A stop request (SIGTERM, as a session's end sends it) that comes while a
// dialog or a message box is up: the modal closes first, as Cancel closes it
// (a filter's preview leaves the layer), and then the program asks what it
// must ask and stops. The file a Yes writes holds the document, never the
// preview, and no window is freed under the loop that waits for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <string>
#include <unistd.h>

#include "app/qt/main_form_fixture.h"
#include "app/qt/quit_signals.h"
#include "core/block_image.h"
#include "document/doc_fixture.h"
#include "document/layer_data.h"
#include "filters/qt/filter_form.h"
#include "filters/stripes_fill.h"
#include "io/native_file_reader.h"
#include "io/native_fixture.h"
#include "platform/qt/message_box_qt.h"
#include "platform/res_ids.h"
#include "record/event_store.h"

namespace pg {
namespace stop_under_modal_test {

// The first question is a real box (the test's stop request comes while it
// is up); later ones are answered from the queue.
class FirstQuestionShown final : public MessageService {
 public:
  void warning(const std::string& text) override { warnings.push_back(text); }
  void information(const std::string& text) override { infos.push_back(text); }
  int question(const std::string& text, MessageButtons buttons) override {
    questions.push_back(text);
    if (questions.size() == 1 && showFirst) {
      QtMessageService real;
      return real.question(text, buttons);
    }
    return later;
  }
  bool showFirst = false;
  int later = kMrYes;
  std::vector<std::string> warnings, infos, questions;
};

enum class EModal { FilterPreview, CloseQuestion };

struct SModalCase {
  const char* name;
  EModal modal;
};

class StopUnderModal : public testing::ActiveMainForm<FirstQuestionShown, ::testing::TestWithParam<SModalCase>> {
 protected:
  uint64_t layerHash(TDrawWindowWidget& w) {
    TPaper& doc = w.window().paper();
    return test::imageHash(*doc.getLayer(doc.currentLayerIndex())->image);
  }
  // Sends the stop request from inside the modal's own loop, once it shows.
  void stopWhenShown(std::function<bool()> shown, std::function<void()> before = {}) {
    QTimer::singleShot(0, [this, shown, before] {
      if (!shown()) return stopWhenShown(shown, before);
      if (before) before();
      modalWasUp = true;
      EXPECT_EQ(::kill(::getpid(), SIGTERM), 0);
    });
  }

  bool modalWasUp = false;
};

INSTANTIATE_TEST_SUITE_P(Modals, StopUnderModal,
                         ::testing::Values(SModalCase{"FilterPreview", EModal::FilterPreview},
                                           SModalCase{"CloseQuestion", EModal::CloseQuestion}),
                         [](const ::testing::TestParamInfo<SModalCase>& p) { return std::string(p.param.name); });

// The document was saved, then changed: the question after the modal is
// answered Yes, the file then holds the changed document (not a preview),
// and the program has stopped, its windows closed.
TEST_P(StopUnderModal, TheModalClosesAsCancelThenTheProgramAsksAndStops) {
  const SModalCase& c = GetParam();
  TDrawWindowWidget* w = form.newDrawWindow(QStringLiteral("a"), 64, 48, 72);
  ASSERT_NE(w, nullptr);
  TPaper& doc = w->window().paper();
  ASSERT_TRUE(testing::fillStripesAndNoise(*doc.getLayer(0)->image));
  const std::string path = dir.file("a.kci");
  ASSERT_TRUE(form.saveDrawWindow(*w, QString::fromStdString(path)));
  testing::runCommand(form, "ActImgInvert");
  ASSERT_TRUE(w->isModified());
  const uint64_t changed = layerHash(*w);
  const uint32_t events = documentEventStore(doc)->committedCount();

  bool closed = false;
  CQuitSignals stops([this, &closed] {
    QWidget* modal = QApplication::activeModalWidget();
    form.requestStop([&closed] { closed = true; });
    // Left up, it would hold the test in its loop.
    if (modal != nullptr && modal->isVisible()) {
      ADD_FAILURE() << "the modal stayed up under the stop request";
      if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    }
  });
  ASSERT_TRUE(stops.installed());
  messages.later = kMrYes;
  if (c.modal == EModal::FilterPreview) {
    bool previewed = false;
    stopWhenShown(
        [] { return dynamic_cast<TFormFilter*>(QApplication::activeModalWidget()) != nullptr; },
        [&] {
          auto& d = *dynamic_cast<TFormFilterValues*>(QApplication::activeModalWidget());
          if (!d.CheckBoxPreview->isChecked()) d.CheckBoxPreview->click();
          d.model().num(0).setValue(d.model().num(0).valueMax());
          previewed = testing::eventually([&] { return layerHash(*w) != changed; });
        });
    testing::runCommand(form, "actFilterGauss");
    EXPECT_TRUE(previewed) << "the layer showed the preview when the request came";
  } else {
    // File > Close asks; the stop request comes while that box is up.
    messages.showFirst = true;
    stopWhenShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; });
    testing::runCommand(form, "ActFileClose");
  }
  ASSERT_TRUE(modalWasUp);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 10000)) << "the program stopped";
  EXPECT_TRUE(form.drawWindows().isEmpty());
  EXPECT_FALSE(form.isVisible());
  // Asked once after the modal closed (the close question a second time).
  EXPECT_EQ(messages.questions.size(), c.modal == EModal::FilterPreview ? 1u : 2u);

  test::NativeDoc back(0, 0);
  ASSERT_EQ(readNativeFile(path, *back.doc), kRcOk);
  EXPECT_EQ(test::imageHash(*back.doc->getLayer(0)->image), changed) << "the file holds the document, no preview";
  EXPECT_EQ(back.store().committedCount(), events + 1) << "no filter recorded, the reset point added";
}

}  // namespace stop_under_modal_test
}  // namespace pg
