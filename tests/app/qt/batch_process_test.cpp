// The batch modes run as the real program: a recording rendered to its
// picture with the result as the exit status, a file that does not open,
// and the viewer.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/batch_fixture.h"
#include "test_support/qt_app.h"

namespace pg::test {
namespace {

constexpr int kWaitMs = 60000;

class BatchProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pg::testing::ensureQtApp();
    fs::create_directories(r.dir.path() / "config");
    fs::create_directories(r.dir.path() / "run");
  }

  // Runs the program to its end; its exit status (-1 for a crash or no end).
  int run(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((r.dir.path() / "config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((r.dir.path() / "run").string()));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PIGMORA_PROGRAM), args);
    if (!p.waitForStarted(kWaitMs) || !p.waitForFinished(kWaitMs) || p.exitStatus() != QProcess::NormalExit) {
      p.kill();
      p.waitForFinished(kWaitMs);
      return -1;
    }
    errors = p.readAllStandardError().toStdString();
    return p.exitCode();
  }
  QString outSwitch() const { return QString::fromStdString("-o:" + out.string()); }
  QString file(const char* name) const { return QString::fromStdString(r.dir.file(name)); }

  Recorded r;
  fs::path out = r.dir.path() / "out";
  std::string errors;
};

TEST_F(BatchProcessTest, RenderWritesTheReplayedPictureAndEndsWithItsCode) {
  EXPECT_EQ(run({"-render", outSwitch(), file("strokes.ke4")}), 8) << errors;
  const std::string picture = slurp(out / "strokes.bmp");
  ASSERT_FALSE(picture.empty());
  EXPECT_EQ(picture, slurp(r.dir.file("expected.bmp")));
  EXPECT_TRUE(fs::exists(out / "strokes.ke4"));
  // No window was shown and no preference written.
  EXPECT_EQ(errors.find("pigmora: ready"), std::string::npos);
  EXPECT_FALSE(fs::exists(r.dir.path() / "config" / "Harbelle"));
}

// A run that fails ends with its code and says why on the standard error: a
// file missing or not a file (its marker left in the output folder, no
// picture), an output folder that is not there.
TEST_F(BatchProcessTest, AFailedRunEndsWithItsCodeAndSaysWhy) {
  fs::create_directories(r.dir.path() / "folder.ke4");
  const fs::path nowhere = r.dir.path() / "nowhere";
  struct Case {
    const char* what;
    QStringList args;
    int code;
    std::string said;
    fs::path marker;  // left by a file that does not open
  };
  const Case cases[] = {
      {"a missing file", {"-render", outSwitch(), file("missing.ke4")}, 10,
       r.dir.file("missing.ke4") + ": no such file", out / "missing.bad"},
      {"a folder in the file's place", {"-render", outSwitch(), file("folder.ke4")}, 10,
       r.dir.file("folder.ke4") + ": not a regular file", out / "folder.bad"},
      {"a missing output folder", {"-render", QString::fromStdString("-o:" + nowhere.string()), file("strokes.ke4")},
       9, "the output folder " + nowhere.string() + " does not exist", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.args), c.code) << errors;
    EXPECT_NE(errors.find("pigmora: " + c.said + "\n"), std::string::npos) << errors;
    if (!c.marker.empty()) {
      EXPECT_TRUE(fs::exists(c.marker));
      EXPECT_FALSE(fs::exists(fs::path(c.marker).replace_extension(".bmp")));
    }
  }
  EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(BatchProcessTest, TheViewerReplaysWaitsAndEnds) {
  EXPECT_EQ(run({"-viewer", "-t:1", outSwitch(), file("strokes.ke4")}), 13) << errors;
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
}  // namespace pg::test
