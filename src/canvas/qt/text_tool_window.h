#pragma once
// The text tool's window "文字入力": the text, its face, character set,
// size, spacings, italic, bold and vertical writing; with preview on every
// change shows the text over the canvas at the clicked point. OK places the
// text (or, for the text-select tool, selects its shape) and closes, unless
// the text lies wholly beside the layer's image or, painted, outside the
// selection, which a warning says; every way out saves the settings. It runs in a loop of its own: while it is open the
// rest of the program takes no input, except that a click on the picture
// moves the text to the point clicked.
#include <QDialog>
#include <functional>
#include <memory>

#include "canvas/text_tool.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;

namespace pg {

class CCanvasShared;
class TDrawWindow;

class TTextToolWindow : public QDialog {
 public:
  TTextToolWindow(TDrawWindow& window, ITextToolSettingsStore& store, TPoint docPoint, bool selectMode,
                  QWidget* parent = nullptr);
  ~TTextToolWindow() override;

  // The settings the controls show now.
  STextToolSettings settings() const;
  // The controls (tests fill them as a user would).
  QComboBox* faceBox() const { return face_; }
  QCheckBox* verticalBox() const { return vertical_; }
  QPlainTextEdit* textEdit() const { return text_; }
  QSpinBox* sizeBox() const { return size_; }
  QComboBox* charSetBox() const { return charSet_; }
  QCheckBox* useFontBox() const { return useFont_; }

  void accept() override;
  void done(int result) override;

  // The text moves to another document point; with preview on it shows there.
  void setCanvasPoint(TPoint docPoint);
  TPoint canvasPoint() const { return session_.point(); }
  // Shows the window on top and runs its loop until it closes (OK,
  // Cancel, Escape, its close box, or the program quitting); answers the
  // result. The picture of `window` takes clicks meanwhile.
  int runLoop();

 private:
  void fillFaces(const QString& keep);
  void fillCharSets();
  void updateVerticalAllowed();
  void refresh();

  TDrawWindow& window_;
  CTextToolSession session_;
  ITextToolSettingsStore& store_;
  QComboBox* face_ = nullptr;
  QComboBox* charSet_ = nullptr;
  QSpinBox* size_ = nullptr;
  QSpinBox* spacing_ = nullptr;
  QSpinBox* leading_ = nullptr;
  QCheckBox* italic_ = nullptr;
  QCheckBox* bold_ = nullptr;
  QCheckBox* vertical_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QCheckBox* useFont_ = nullptr;
  QCheckBox* preview_ = nullptr;
  bool filling_ = false;
  int keptCharSet_ = kDefaultCharSet;
  bool saved_ = false;
};

// The text tool at a document point of a window: the text tool's window
// runs its loop over the document window's widget (the canvas host's
// runTextTool).
void runTextToolWindow(CCanvasShared& shared, TDrawWindow& window, TPoint at, bool selectMode);

// The text window whose loop runs now, or null. While it runs, the rest of
// the program takes no input: a window or a box that comes up meanwhile
// (other than a modal box over it) would take none either.
TTextToolWindow* runningTextWindow();
// Closes the running text window as Cancel does (its settings, the text
// among them, are kept for the next time); nothing without one.
void cancelTextWindow();
// Runs `run` once no text window runs its loop: at once when none does,
// else once its loop has returned (never inside it), unless `context` is
// gone by then.
void afterTextWindowLoop(QObject* context, std::function<void()> run);

}  // namespace pg
