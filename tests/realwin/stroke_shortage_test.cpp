// A drag whose stroke the recording has no room for at the pen-down: the
// out-of-memory message comes once, and the rest of the drag, the button
// still held, neither paints nor asks again; the next drag, with memory
// back, paints and records.
#include <vector>

#include "app/dialog_texts.h"
#include "io/thumbnail_document.h"
#include "platform/string_table.h"
#include "real_window_fixture.h"
#include "record/event_store.h"

namespace pg::realwin {
namespace stroke_shortage_test {

class StrokeShortage : public RealWindow {
 protected:
  // The recording left no room for another event: one filler event takes it
  // up to a few bytes short of its last segment, and no segment is added
  // after it (as when the memory for one is not there). Run on the
  // program's thread.
  static bool leaveNoRoomForEvents(CEventMngr& store) {
    const size_t segments = store.segmentCount();
    const uint32_t room = uint32_t(segments) * store.segmentSize() - store.writePosition();
    constexpr uint32_t kSlack = 24;
    if (room <= 2 * kSlack) return false;
    const std::vector<uint8_t> filler(room - kSlack, 0);
    if (!store.writeDataPacket(0, uint32_t(filler.size()), filler.data()) || !store.commit()) return false;
    store.setSegmentAllocHook([segments](size_t index) { return index < segments; });
    return true;
  }

  // Waits until the program has read every input sent so far.
  void programHasRead(const std::string& what) {
    const uint32_t mark = x.ping(uint32_t(gui([this] { return form().winId(); })));
    ASSERT_TRUE(waitFor([&] { return x.pingReturned(mark); }, what));
  }
};

TEST_F(StrokeShortage, ARefusedPenDownIsToldOnceForTheWholeDragAndTheNextDragPaints) {
  TDrawWindowWidget* w = gui([this] { return form().newDrawWindow(QStringLiteral("short"), 360, 260, 72); });
  ASSERT_NE(w, nullptr);
  expectInFront(w, "the new document in front");
  CEventMngr* store = gui([w] { return documentEventStore(w->window().paper()); });
  ASSERT_NE(store, nullptr);
  ASSERT_TRUE(gui([store] { return leaveNoRoomForEvents(*store); }));
  const std::vector<uint32_t> blank = gui([w] { return pixelsOf(w->window().paper()); });
  const uint32_t events = gui([store] { return store->committedCount(); });

  // The pen-down, in the middle of the view where the user sees it.
  QPoint from;
  ASSERT_TRUE(waitFor(
      [&] {
        QWidget* view = w->viewport();
        if (!placedAsSeen(view)) return false;
        from = view->mapToGlobal(view->rect().center() - QPoint(60, 0));
        for (int i = 0; i <= 6; ++i)
          if (QApplication::widgetAt(from + QPoint(20 * i, 4 * i)) != view) return false;
        return true;
      },
      "the middle of the view, uncovered"));
  x.moveTo(from.x(), from.y());
  x.press();
  QMessageBox* box = waitForDialog<QMessageBox>("the out-of-memory message at the pen-down");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(gui([box] { return box->text().toStdString(); }), resString(kResNoMemory));
  x.key("return");
  ASSERT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }, "the message answered"));
  expectActive(gui([this] { return static_cast<QWidget*>(&form()); }), "the main window active again");

  // The rest of the drag, the button still held: no stroke, no question.
  for (int i = 1; i <= 6; ++i) x.moveTo(from.x() + 20 * i, from.y() + 4 * i);
  programHasRead("the program has read the drag");
  EXPECT_EQ(gui([] { return QApplication::activeModalWidget(); }), nullptr)
      << "the rest of the drag asked again:\n" << describe();
  if (auto* again = gui([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); })) {
    gui([again] { again->accept(); });
  }
  x.release();
  parkPointer();
  programHasRead("the program has read the pen-up");
  EXPECT_EQ(gui([] { return QApplication::activeModalWidget(); }), nullptr) << describe();
  EXPECT_FALSE(gui([w] { return w->window().isStrokeOpen(); }));
  EXPECT_TRUE(gui([&] { return pixelsOf(w->window().paper()) == blank; })) << "the refused drag painted";
  EXPECT_EQ(gui([store] { return store->committedCount(); }), events);

  // Memory back: the next drag paints, and its stroke is recorded.
  gui([store] { store->setSegmentAllocHook({}); });
  strokeOn(w, "the next drag paints");
  EXPECT_EQ(gui([store] { return store->committedCount(); }), events + 1);
  EXPECT_EQ(gui([] { return QApplication::activeModalWidget(); }), nullptr) << describe();
}

}  // namespace stroke_shortage_test
}  // namespace pg::realwin
