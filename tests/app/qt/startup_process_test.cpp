// The real program, started as separate processes under the offscreen
// platform with their own configuration and runtime folders.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/batch_render.h"
#include "app/instance_protocol.h"
#include "app/qt/single_instance.h"
#include "app/qt/startup.h"
#include "test_support/flat_pictures.h"
#include "test_support/qt_app.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

namespace fs = std::filesystem;

// Generous: the machine may be busy. Nothing is timed, only awaited.
constexpr int kWaitMs = 60000;

bool waitUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > kWaitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(20);
  }
  return true;
}

std::string slurp(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class StartupProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ensureQtApp();
    config = dir.path() / "config";
    runtime = dir.path() / "run";
    work = dir.path() / "work";
    fs::create_directories(config);
    fs::create_directories(work);
    fs::create_directory(runtime);
    ::chmod(runtime.c_str(), 0700);
  }
  void TearDown() override {
    for (auto& p : processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(kWaitMs);
      }
    }
  }

  // Starts the program (or another copy of it) with the arguments.
  // modifier (when given) runs in the child before the program starts.
  // env adds to (or replaces in) the environment the program is given.
  QProcess& start(const QStringList& args, const QString& program = QStringLiteral(PIGMORA_PROGRAM),
                  const std::function<void()>& modifier = {},
                  const std::vector<std::pair<QString, QString>>& extraEnv = {}) {
    auto p = std::make_unique<QProcess>();
    if (modifier) p->setChildProcessModifier(modifier);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
    env.insert("PIGMORA_TRACE", "1");
    for (const auto& [name, value] : extraEnv) env.insert(name, value);
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(QString::fromStdString(work.string()));
    p->start(program, args);
    EXPECT_TRUE(p->waitForStarted(kWaitMs));
    processes.push_back(std::move(p));
    return *processes.back();
  }

  QString serverName() const { return instanceServerName(QString::fromStdString(runtime.string())); }
  fs::path settingsFile() const { return config / "Harbelle" / "Pigmora4" / "settings"; }

  bool answers() { return queryRunningInstance(serverName(), 1000) == kReplyNormal; }

  // Stderr gathered so far.
  std::string errors(QProcess& p) {
    std::string& seen = stderrOf[&p];
    seen += p.readAllStandardError().toStdString();
    return seen;
  }
  bool saysOnStderr(QProcess& p, const std::string& text) {
    return waitUntil([&] { return errors(p).find(text) != std::string::npos || p.state() == QProcess::NotRunning; }) &&
           errors(p).find(text) != std::string::npos;
  }

  // SIGTERM, then the exit code of a normal exit (-1 for a crash or no exit).
  int terminate(QProcess& p) {
    p.terminate();
    if (!p.waitForFinished(kWaitMs) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
  }
  // The signal, then the exit code as terminate gives it.
  int stop(QProcess& p, int signal) {
    if (::kill(pid_t(p.processId()), signal) != 0) return -1;
    return finish(p);
  }
  int finish(QProcess& p) {
    if (!p.waitForFinished(kWaitMs) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
  }

  // The program with a library the toolkit loads as it starts, whose thread
  // sets signals back to their defaults when told
  // (tests/test_support/stop_reset_plugin).
  QProcess& startWithResettingPlugin() {
    const fs::path fifos = dir.path() / "fifos";
    fs::create_directories(fifos);
    EXPECT_EQ(::mkfifo((fifos / "reset").c_str(), 0600), 0);
    EXPECT_EQ(::mkfifo((fifos / "done").c_str(), 0600), 0);
    return start({}, QStringLiteral(PIGMORA_PROGRAM), {},
                 {{"QT_PLUGIN_PATH", QStringLiteral(PIGMORA_TEST_PLUGINS)},
                  {"QT_QPA_GENERIC_PLUGINS", "pgstopreset"},
                  {"PIGMORA_TEST_STOP_RESET", QString::fromStdString(fifos.string())}});
  }
  // Tells the plugin's thread what to set back ('s' the stop requests, 'r'
  // the same around the C library, 'p' SIGPIPE and a write to a gone
  // pipe); true once it answers that it has.
  bool tellResettingPlugin(char what) {
    const fs::path fifos = dir.path() / "fifos";
    // The thread waits on the FIFO: it opens once the thread reads.
    int tell = -1;
    const auto opened = [&] {
      return (tell = ::open((fifos / "reset").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
    };
    if (!waitUntil(opened)) {
      ADD_FAILURE() << "the plugin was not loaded";
      return false;
    }
    const int answer = ::open((fifos / "done").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const bool told = answer >= 0 && ::write(tell, &what, 1) == 1;
    ::close(tell);
    char byte = 0;
    const auto ended = [this] { return processes.back()->state() == QProcess::NotRunning; };
    const bool done = told && waitUntil([&] { return ::read(answer, &byte, 1) == 1 || ended(); }) && !ended();
    if (answer >= 0) ::close(answer);
    if (!done)
      ADD_FAILURE() << "the plugin's thread did not answer (the program " << (ended() ? "has ended)" : "runs)");
    return done;
  }

  testing::TempFolder dir;
  fs::path config, runtime, work;
  std::vector<std::unique_ptr<QProcess>> processes;
  std::map<QProcess*, std::string> stderrOf;
};

// Each way the program is asked to stop: a session's end (SIGTERM), Ctrl+C
// in its terminal (SIGINT), its terminal closed (SIGHUP).
struct SStopSignal {
  const char* name;
  int signal;
};

class StartupStopSignal : public StartupProcessTest, public ::testing::WithParamInterface<SStopSignal> {};

TEST_P(StartupStopSignal, StartsAnswersAndSavesThePreferencesWhenAskedToStop) {
  // A stored value out of range comes back clamped; one in range survives.
  fs::create_directories(settingsFile().parent_path());
  std::ofstream(settingsFile()) << "PigmoraSettings 1\n"
                                   "key \"Software/Harbelle/Pigmora4/fileIO\"\n"
                                   "int \"jpegQType\" 9\n"
                                   "int \"jpegQuality\" 55\n"
                                   "end\n";
  QProcess& first = start({});
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  EXPECT_EQ(stop(first, GetParam().signal), 0) << errors(first);
  const std::string saved = slurp(settingsFile());
  EXPECT_NE(saved.find("int \"jpegQuality\" 55\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("int \"jpegQType\" 4\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("key \"Software/Harbelle/Pigmora4/window\""), std::string::npos);
  // The lock and the socket went with the process.
  EXPECT_TRUE(fs::is_empty(runtime));
}

// A library the toolkit loaded as the program started has a thread that,
// once the program runs, sets the stop requests back to their defaults:
// the request sent afterwards still ends the program the normal way (its
// preferences saved, its lock and socket gone), not at once.
TEST_P(StartupStopSignal, IsHeardAfterALibrarySetItBackToItsDefault) {
  QProcess& first = startWithResettingPlugin();
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  ASSERT_TRUE(tellResettingPlugin('s'));
  EXPECT_EQ(stop(first, GetParam().signal), 0) << errors(first);
  EXPECT_NE(slurp(settingsFile()).find("key \"Software/Harbelle/Pigmora4/window\""), std::string::npos);
  EXPECT_TRUE(fs::is_empty(runtime));
}

// The same library's thread goes around the C library (a raw system call):
// the program's handling comes back by itself, and the request sent then
// ends the program the normal way.
TEST_P(StartupStopSignal, IsHeardAfterALibrarySetItBackAroundTheCLibrary) {
  QProcess& first = startWithResettingPlugin();
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  ASSERT_TRUE(tellResettingPlugin('r'));
  const std::string status = "/proc/" + std::to_string(first.processId()) + "/status";
  const auto caught = [&] {
    const std::string text = slurp(status);
    const size_t at = text.find("\nSigCgt:\t");
    if (at == std::string::npos) return false;
    return (std::stoull(text.substr(at + 9, 16), nullptr, 16) >> (GetParam().signal - 1) & 1) != 0;
  };
  ASSERT_TRUE(waitUntil(caught)) << "the handling was not put back";
  EXPECT_EQ(stop(first, GetParam().signal), 0) << errors(first);
  EXPECT_NE(slurp(settingsFile()).find("key \"Software/Harbelle/Pigmora4/window\""), std::string::npos);
}

// Started to ignore the terminal's hang-up (nohup), the program outlives
// its terminal, and still stops when asked otherwise.
TEST_F(StartupProcessTest, AHangUpTheProgramWasStartedToIgnoreLeavesItRunning) {
  QProcess& first = start({}, QStringLiteral(PIGMORA_PROGRAM), [] { ::signal(SIGHUP, SIG_IGN); });
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  // Answering, it has set up its handling of the stop requests: the hang-up
  // is still ignored (the system drops it as it is sent), the others caught.
  const std::string status = slurp("/proc/" + std::to_string(first.processId()) + "/status");
  const auto mask = [&](const std::string& field) {
    const size_t at = status.find("\n" + field + ":\t");
    return at == std::string::npos ? 0ull : std::stoull(status.substr(at + field.size() + 3, 16), nullptr, 16);
  };
  const auto bit = [](int signal) { return 1ull << (signal - 1); };
  EXPECT_NE(mask("SigIgn") & bit(SIGHUP), 0u) << status;
  EXPECT_NE(mask("SigCgt") & bit(SIGTERM), 0u) << status;
  ASSERT_EQ(::kill(pid_t(first.processId()), SIGHUP), 0);
  EXPECT_TRUE(answers()) << errors(first);
  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_EQ(terminate(first), 0) << errors(first);
}

INSTANTIATE_TEST_SUITE_P(Signals, StartupStopSignal,
                         ::testing::Values(SStopSignal{"Sigterm", SIGTERM}, SStopSignal{"Sigint", SIGINT},
                                           SStopSignal{"Sighup", SIGHUP}),
                         [](const ::testing::TestParamInfo<SStopSignal>& info) { return std::string(info.param.name); });

// A library the toolkit loaded sets SIGPIPE back to its default from a
// thread of its own and then writes to a connection whose other end has
// gone (a print server or a network scanner that closed it): the write
// fails, the program goes on and stops the normal way when asked.
TEST_F(StartupProcessTest, ALibrarysWriteToAGoneConnectionEndsNothingAfterItSetSigpipeBack) {
  QProcess& first = startWithResettingPlugin();
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  ASSERT_TRUE(tellResettingPlugin('p'));
  EXPECT_EQ(first.state(), QProcess::Running) << errors(first);
  EXPECT_EQ(terminate(first), 0) << errors(first);
  EXPECT_NE(slurp(settingsFile()).find("key \"Software/Harbelle/Pigmora4/window\""), std::string::npos);
}

// Its standard error a pipe whose reader has gone (the script or terminal
// that started it has ended): what it writes there is lost, and nothing
// more. The program still answers and stops the normal way, its
// preferences saved; a batch run (whose left-out file and failure it tells
// there) still leaves its marker and ends with its code.
TEST_F(StartupProcessTest, AStandardErrorNobodyReadsEndsNothing) {
  std::ofstream(work / "none.lge") << "not a recording";
  struct Case {
    const char* what;
    QStringList args;
  };
  for (const Case& c : {Case{"the program", {}},
                        Case{"a batch run", {"-render", "-o:" + QString::fromStdString(work.string()), "none.lge",
                                             "left-out.ke4"}}}) {
    SCOPED_TRACE(c.what);
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    const int writeEnd = ends[1];
    QProcess& p = start(c.args, QStringLiteral(PIGMORA_PROGRAM), [writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
    ::close(writeEnd);
    if (c.args.isEmpty()) {
      ASSERT_TRUE(waitUntil([&] { return answers() || p.state() == QProcess::NotRunning; }));
      EXPECT_TRUE(answers()) << "ended by signal " << (p.exitStatus() == QProcess::CrashExit);
      EXPECT_EQ(terminate(p), 0);
      EXPECT_NE(slurp(settingsFile()).find("key \"Software/Harbelle/Pigmora4/window\""), std::string::npos);
    } else {
      EXPECT_EQ(finish(p), int(BatchCode::OpenFailed));
      EXPECT_TRUE(fs::exists(work / "none.bad"));
    }
  }
}

TEST_F(StartupProcessTest, ASecondStartHandsItsFilesToTheFirstAndEnds) {
  QProcess& first = start({});
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  QProcess& second = start({"pictures/one.kci", "-t", "", "/abs/two.png"});
  EXPECT_EQ(finish(second), 0) << errors(second);
  const std::string one = "pigmora: hand-over " + (work / "pictures/one.kci").string() + "\n";
  const std::string two = "pigmora: hand-over /abs/two.png\n";
  ASSERT_TRUE(saysOnStderr(first, two)) << errors(first);
  const std::string log = errors(first);
  ASSERT_NE(log.find(one), std::string::npos) << log;
  EXPECT_LT(log.find(one), log.find(two));
  // The second start made no window of its own.
  EXPECT_EQ(errors(second).find("pigmora: ready"), std::string::npos);
  // A start without files only brings the first to the front.
  QProcess& third = start({});
  EXPECT_EQ(finish(third), 0) << errors(third);
  EXPECT_EQ(errors(third).find("pigmora: ready"), std::string::npos);
  EXPECT_EQ(terminate(first), 0);
}

// While tracing, each document window says once that it has painted its
// picture, after its file was handed over: what a script that times an open
// from outside waits for (bench/open_shown.sh).
TEST_F(StartupProcessTest, EachOpenedPictureIsToldAsShownOnceAfterItsHandOver) {
  const fs::path red = work / "red.bmp", blue = work / "blue.bmp";
  for (const auto& [path, rgb] : {std::pair{red, 0xFF0000u}, std::pair{blue, 0x0000FFu}}) {
    const std::vector<uint8_t> bytes = testing::flatBmp(40, 30, rgb);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  QProcess& p = start({"red.bmp", "blue.bmp"});
  for (const fs::path& path : {red, blue}) {
    const std::string shown = "pigmora: shown " + path.string() + "\n";
    ASSERT_TRUE(saysOnStderr(p, shown)) << errors(p);
    const std::string log = errors(p);
    EXPECT_LT(log.find("pigmora: hand-over " + path.string() + "\n"), log.find(shown)) << log;
  }
  // Both windows painted again since (the second came in front of the
  // first): neither is told twice.
  const std::string log = errors(p);
  for (const fs::path& path : {red, blue}) {
    const std::string shown = "pigmora: shown " + path.string() + "\n";
    EXPECT_EQ(log.find(shown), log.rfind(shown)) << log;
  }
  EXPECT_EQ(terminate(p), 0);
}

// A file opened is in the recent list on the disk at once: a kill moments
// later, which runs no exit, leaves the entry for the next start.
TEST_F(StartupProcessTest, AnOpenedFileIsInTheRecentListAKillDoesNotLose) {
  const fs::path red = work / "red.bmp";
  const std::vector<uint8_t> bytes = testing::flatBmp(40, 30, 0xFF0000u);
  std::ofstream(red, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  QProcess& p = start({"red.bmp"});
  ASSERT_TRUE(saysOnStderr(p, "pigmora: shown " + red.string() + "\n")) << errors(p);
  p.kill();
  ASSERT_TRUE(p.waitForFinished(kWaitMs));
  const std::string saved = slurp(settingsFile());
  const size_t list = saved.find("key \"Software/Harbelle/Pigmora4/fileMRU\"");
  ASSERT_NE(list, std::string::npos) << saved;
  EXPECT_NE(saved.find("\"path0\" \"" + red.string() + "\"", list), std::string::npos) << saved;
}

TEST_F(StartupProcessTest, ALockLeftByAKilledProcessDoesNotStopTheNextStart) {
  QProcess& first = start({});
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(first);
  first.kill();
  ASSERT_TRUE(first.waitForFinished(kWaitMs));
  EXPECT_FALSE(fs::is_empty(runtime));  // the lock file and the socket stay behind
  QProcess& next = start({});
  ASSERT_TRUE(waitUntil([&] { return answers(); })) << errors(next);
  EXPECT_EQ(terminate(next), 0);
}

// "--help" needs no window system: with none at all (no platform, no
// display) it prints the switches and the batch modes and ends with 0.
TEST_F(StartupProcessTest, HelpPrintsTheUsageAndEndsWithoutAWindowSystem) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.string()));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(PIGMORA_PROGRAM), {QStringLiteral("a.kci"), QStringLiteral("--help")});
  ASSERT_EQ(finish(p), 0);
  const std::string out = p.readAllStandardOutput().toStdString();
  for (const char* text : {"Usage: pigmora", "-render", "-viewer", "-o<folder>", "-t<seconds>", "-w<number>", "--help"})
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_TRUE(fs::is_empty(runtime));
}

TEST_F(StartupProcessTest, AnUnknownSwitchInBatchModeGoesToStderrAndStartUpGoesOn) {
  std::ofstream(work / "none.lge") << "not a recording";
  QProcess& p = start({"-zz", "-render", "none.lge"});
  EXPECT_EQ(finish(p), int(BatchCode::OpenFailed));
  EXPECT_NE(errors(p).find("unknown command line switch!"), std::string::npos);
  EXPECT_NE(errors(p).find("arg = -zz"), std::string::npos);
  // A batch process takes no lock and does not listen.
  EXPECT_TRUE(fs::is_empty(runtime));
}

// A batch whose file went missing from the script (none at all, or an empty
// argument) prints the usage and fails at once: no window waits for anyone.
TEST_F(StartupProcessTest, ABatchWithoutAFilePrintsTheUsageAndFails) {
  for (const QStringList& args : {QStringList{"-render"}, QStringList{"-render", ""}, QStringList{"-o:out", "-render"},
                                  QStringList{"-viewer", "", "-t1"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    QProcess& p = start(args);
    EXPECT_EQ(finish(p), int(BatchCode::OpenFailed));
    EXPECT_NE(errors(p).find("Usage: pigmora"), std::string::npos) << errors(p);
    EXPECT_EQ(errors(p).find("pigmora: ready"), std::string::npos) << "no window was made";
  }
  EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(StartupProcessTest, AMissingOrDamagedLanguageModuleEndsWithItsMessage) {
  // A copy of the program in a folder of its own, beside no module, then a damaged one.
  const fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  const fs::path program = bin / "pigmora";
  std::error_code ec;
  fs::create_hard_link(PIGMORA_PROGRAM, program, ec);
  if (ec) fs::copy_file(PIGMORA_PROGRAM, program);
  const QString copy = QString::fromStdString(program.string());
  const std::string message = "Failed to load \"" + (bin / "pigmora.enu").string() + "\"!";
  {
    QProcess& p = start({"-render"}, copy);
    EXPECT_EQ(finish(p), kExitLanguageModule);
    EXPECT_NE(errors(p).find(message), std::string::npos) << errors(p);
  }
  std::ofstream(bin / "pigmora.enu") << "\x89PNG not a string table\n\x01\x02";
  {
    QProcess& p = start({"-render"}, copy);
    EXPECT_EQ(finish(p), kExitLanguageModule);
    EXPECT_NE(errors(p).find(message), std::string::npos) << errors(p);
  }
  // The preferences were never in use: nothing was saved.
  EXPECT_FALSE(fs::exists(settingsFile()));
}

}  // namespace
}  // namespace pg
