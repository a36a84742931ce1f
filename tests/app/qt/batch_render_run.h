#pragma once
// `pigmora -render` of a recording as a calling program runs it, into an
// output folder of its own under a work folder (with settings and a runtime
// folder of its own there): its exit status and the picture it wrote.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

namespace pg::testing {

struct SRenderRun {
  int status = -1;      // the exit status; -1 when the program did not end by itself
  std::string picture;  // the BMP written, "" when none
  std::string errors;   // what it said on the standard error
};

inline SRenderRun runBatchRender(const std::filesystem::path& work, const std::string& source) {
  namespace fs = std::filesystem;
  const fs::path out = work / ("out-" + fs::path(source).filename().string());
  for (const fs::path& folder : {out, work / "config", work / "run"}) fs::create_directories(folder);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((work / "config").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString((work / "run").string()));
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(PIGMORA_PROGRAM),
          {QStringLiteral("-render"), QString::fromStdString("-o:" + out.string()), QString::fromStdString(source)});
  SRenderRun run;
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) {
    p.kill();
    p.waitForFinished();
    return run;
  }
  run.status = p.exitCode();
  run.errors = p.readAllStandardError().toStdString();
  const fs::path picture = out / (fs::path(source).stem().string() + ".bmp");
  if (fs::exists(picture)) run.picture = picture.string();
  return run;
}

}  // namespace pg::testing
