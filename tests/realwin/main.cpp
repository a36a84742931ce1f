// The real-window suite's program: the QApplication runs its loop on the main
// thread, as the program's does; GoogleTest runs the scenarios on a second
// thread (gui_thread.h) and ends the loop when they are done.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <thread>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  // Each scenario closes its windows; the loop runs on until the last one.
  QApplication::setQuitOnLastWindowClosed(false);
  int status = 1;
  std::thread scenarios;
  QTimer::singleShot(0, &app, [&] {
    scenarios = std::thread([&] {
      status = RUN_ALL_TESTS();
      QMetaObject::invokeMethod(&app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
  });
  (void)app.exec();
  scenarios.join();
  return status;
}
