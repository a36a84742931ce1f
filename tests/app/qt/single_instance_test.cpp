/*
 * Tests the single-instance machinery: a CInstanceServer listening on a local socket whose name is
 * derived from a temporary folder, clients that query it or hand it file paths, and a file lock
 * that one CSingleInstance holds at a time. Each socket test runs the blocking client on a second
 * thread through whileServing, while the test thread pumps the Qt event loop so the server can
 * answer. The cases cover replies by process mode, ordered delivery of paths with one raise,
 * refusal of batch servers and malformed requests, reuse of a stale socket file, and lock
 * exclusion.
 */
#include "app/qt/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "app/instance_protocol.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

// A bound that only keeps a broken test from hanging: a loaded machine under
// the sanitizers may take seconds to answer a local socket.
constexpr int kSocketWaitMs = 60000;

// Runs the blocking client on a thread while this thread serves, until the
// client is done (the client waits for each reply).
template <class T>
T whileServing(const std::function<T()>& client) {
  // Atomic because the client thread sets it while this thread polls it.
  std::atomic<bool> done{false};
  T result{};
  std::thread thread([&] {
    result = client();
    done = true;
  });
  QElapsedTimer timer;
  timer.start();
  while (!done && timer.elapsed() < kSocketWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // The join runs even after the timer ran out, so the result is read only once the client thread
  // has finished writing it.
  thread.join();
  return result;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    // The server name comes from this test's temporary folder path.
    name = instanceServerName(QString::fromStdString(dir.path().string()));
  }
  testing::TempFolder dir;
  QString name;
};

TEST_F(SingleInstanceTest, TheQueryIsAnsweredByTheModeOfTheProcess) {
  struct Case {
    bool batch, viewer;
    uint32_t reply;
  };
  // Neither mode gives kReplyNormal, batch alone gives kReplyRender, and batch with viewer gives
  // kReplyViewer.
  for (const Case& c : {Case{false, false, kReplyNormal}, Case{true, false, kReplyRender}, Case{true, true, kReplyViewer}}) {
    // A fresh server per case is destroyed at the end of its iteration, before the next one
    // listens on the same name.
    CInstanceServer server;
    server.setModes(c.batch, c.viewer);
    ASSERT_TRUE(server.listen(name, true));
    EXPECT_EQ(whileServing<uint32_t>([&] { return queryRunningInstance(name, 5000); }), c.reply);
  }
  // Nobody listening: no answer, and nothing to hand over to.
  EXPECT_EQ(queryRunningInstance(name, 500), 0u);
  EXPECT_EQ(handOverToRunningInstance(name, {"/a"}, 500, 500), HandOver::NoInstance);
}

TEST_F(SingleInstanceTest, PathsArriveInOrderAndTheWindowComesToTheFront) {
  CInstanceServer server;
  QStringList got;
  int raised = 0;
  server.onFile = [&](const QString& path) {
    got << path;
    return true;
  };
  server.onRaise = [&] { ++raised; };
  ASSERT_TRUE(server.listen(name, true));
  // The last path is non-ASCII, so multi-byte UTF-8 must survive the hand-over.
  const std::vector<std::string> paths = {"/pics/one.kci", "/pics/two words.png", "/写真/三.kci"};
  EXPECT_EQ(whileServing<HandOver>([&] { return handOverToRunningInstance(name, paths, 5000, 5000); }),
            HandOver::Done);
  EXPECT_EQ(got, (QStringList{"/pics/one.kci", "/pics/two words.png", "/写真/三.kci"}));
  // One hand-over of three files raises the window once, not once per file.
  EXPECT_EQ(raised, 1);
}

TEST_F(SingleInstanceTest, ABatchInstanceIsNeverChosen) {
  CInstanceServer server;
  server.setModes(true, false);
  bool called = false;
  // The assignment yields true, so any call is both recorded and accepted.
  server.onFile = [&](const QString&) { return called = true; };
  ASSERT_TRUE(server.listen(name, true));
  EXPECT_EQ(whileServing<HandOver>([&] { return handOverToRunningInstance(name, {"/x.kci"}, 5000, 5000); }),
            HandOver::NoInstance);
  EXPECT_FALSE(called);
}

TEST_F(SingleInstanceTest, HostileRequestsAreRefusedWithoutReachingTheWindow) {
  CInstanceServer server;
  int files = 0;
  server.onFile = [&](const QString&) { return ++files, true; };
  ASSERT_TRUE(server.listen(name, true));
  struct Outcome {
    // 99 is not a valid reply, so a reply that was never read cannot pass as the expected 0.
    uint32_t relative = 99, badUtf8 = 99;
    bool closedOnHugeLength = false;
  };
  const Outcome out = whileServing<Outcome>([&] {
    Outcome o;
    QLocalSocket s;
    s.connectToServer(name);
    // If connecting fails, the defaults stay and every check below fails.
    if (!s.waitForConnected(kSocketWaitMs)) return o;
    auto ask = [&](const std::string& bytes, uint32_t& reply) {
      s.write(bytes.data(), qint64(bytes.size()));
      s.waitForBytesWritten(kSocketWaitMs);
      // A reply may arrive in pieces, so reading goes on until four bytes are in.
      QByteArray answer;
      while (answer.size() < 4 && (s.bytesAvailable() > 0 || s.waitForReadyRead(kSocketWaitMs))) answer += s.read(4 - answer.size());
      reply = readU32(std::string_view(answer.constData(), size_t(answer.size())));
    };
    // A request is the type byte, a 32-bit length, then that many path bytes; resize(1) keeps only
    // the type byte for the next request.
    std::string req(1, kRequestFile);
    appendU32(req, 5);
    ask(req + "rel/x", o.relative);
    req.resize(1);
    appendU32(req, 3);
    // 0xC3 starts a two-byte UTF-8 sequence, but '(' is not a continuation byte.
    ask(req + "/\xC3(", o.badUtf8);
    req.resize(1);
    // A huge length with no body must make the server drop the connection instead of waiting for
    // the bytes.
    appendU32(req, 0x7FFFFFFF);
    s.write(req.data(), qint64(req.size()));
    s.waitForBytesWritten(kSocketWaitMs);
    // A socket that is already unconnected also counts as closed.
    o.closedOnHugeLength = s.waitForDisconnected(kSocketWaitMs) || s.state() == QLocalSocket::UnconnectedState;
    return o;
  });
  EXPECT_EQ(out.relative, 0u);
  EXPECT_EQ(out.badUtf8, 0u);
  EXPECT_TRUE(out.closedOnHugeLength);
  EXPECT_EQ(files, 0);
}

TEST_F(SingleInstanceTest, ASocketLeftByAKilledProcessIsReplacedButALiveOneIsNot) {
  // A socket file nobody serves, as a killed process leaves it.
  const QByteArray path = name.toLocal8Bit();
  // Binding creates the socket file; closing without unlinking leaves a file that nobody serves.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copying at most size minus one bytes into the zeroed address keeps the path terminated.
  std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  CInstanceServer server;
  EXPECT_TRUE(server.listen(name, true));
  EXPECT_EQ(whileServing<uint32_t>([&] { return queryRunningInstance(name, 5000); }), kReplyNormal);
  // A socket that is served is never taken from its server.
  CInstanceServer intruder;
  EXPECT_FALSE(intruder.listen(name, false));
  EXPECT_TRUE(server.isListening());
  EXPECT_EQ(whileServing<uint32_t>([&] { return queryRunningInstance(name, 5000); }), kReplyNormal);
}

TEST_F(SingleInstanceTest, OneProcessHoldsTheLockAtATime) {
  const QString lock = instanceLockPath(QString::fromStdString(dir.path().string()));
  EXPECT_TRUE(lock.endsWith(QStringLiteral("Za4 Darorazozoz-") + QString::number(::getuid()) + ".lock"));
  CSingleInstance first(lock);
  CSingleInstance second(lock);
  EXPECT_EQ(first.acquire(), InstanceLock::Acquired);
  // While the first object holds the lock, a second one on the same path gets Held.
  EXPECT_EQ(second.acquire(), InstanceLock::Held);
  first.release();
  EXPECT_EQ(second.acquire(), InstanceLock::Acquired);
  // A lock path under a folder that does not exist yields Failed, not Held.
  CSingleInstance nowhere(QStringLiteral("/proc/no/such/folder/lock"));
  EXPECT_EQ(nowhere.acquire(), InstanceLock::Failed);
}

}  // namespace
}  // namespace pg
