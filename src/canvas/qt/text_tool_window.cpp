// The text tool's window and its loop.
#include "canvas/qt/text_tool_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <set>
#include <utility>
#include <vector>

#include "brush/text_charsets.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "platform/string_table.h"

namespace pg {

namespace {

// The window's texts: its caption, the captions of the three number rows, the
// three style boxes, the memo font box and the preview box.
constexpr uint32_t kResTitle = 69300, kResFace = 69301, kResSize = 69302, kResSpacing = 69303, kResLeading = 69304,
                   kResItalic = 69305, kResBold = 69306, kResVertical = 69307, kResUseFont = 69308,
                   kResPreview = 69309;

QString resText(uint32_t id) { return QString::fromStdString(resString(id)); }

// The window's least client size, and the text's height there.
constexpr int kLeastWidth = 384, kLeastHeight = 256, kLeastTextHeight = kLeastHeight - 156;

// Sizes and spacings the window offers.
constexpr int kMaxTextSize = 500;
constexpr int kMaxSpacing = 1000;

QSpinBox* numberBox(int min, int max, int value, const QString& unit) {
  auto* box = new QSpinBox;
  box->setRange(min, max);
  box->setValue(std::clamp(value, min, max));
  box->setSuffix(" " + unit);
  return box;
}

bool verticalFormExists(const std::string& face, uint8_t charSet) {
  for (const SFontFamily& f : enumFontFamilies(charSet, "@" + face))
    if (f.FaceName == "@" + face) return true;
  return false;
}

}  // namespace

TTextToolWindow::TTextToolWindow(TDrawWindow& window, ITextToolSettingsStore& store, TPoint docPoint,
                                 bool selectMode, QWidget* parent)
    : QDialog(parent), window_(window), session_(window, docPoint, selectMode), store_(store) {
  setWindowTitle(resText(kResTitle));
  const STextToolSettings s = store_.load();
  face_ = new QComboBox;
  charSet_ = new QComboBox;
  // No size kept yet: the size of the window's own font, as its face.
  size_ = numberBox(1, kMaxTextSize, s.size > 0 ? s.size : std::max(1, QFontInfo(font()).pointSize()), "pt");
  spacing_ = numberBox(-kMaxSpacing, kMaxSpacing, s.charSpacing, "px");
  leading_ = numberBox(-kMaxSpacing, kMaxSpacing, s.lineSpacing, "px");
  italic_ = new QCheckBox(resText(kResItalic));
  bold_ = new QCheckBox(resText(kResBold));
  vertical_ = new QCheckBox(resText(kResVertical));
  text_ = new QPlainTextEdit(QString::fromStdString(s.text));
  // Tab goes on to the next control, as in any dialog: a tab in the text
  // would be drawn as the face's empty-glyph box.
  text_->setTabChangesFocus(true);
  useFont_ = new QCheckBox(resText(kResUseFont));
  preview_ = new QCheckBox(resText(kResPreview));
  italic_->setChecked(s.italic);
  bold_->setChecked(s.bold);
  vertical_->setChecked(s.vertical);
  useFont_->setChecked(s.useFont);
  preview_->setChecked(s.preview);

  auto* form = new QFormLayout;
  form->addRow(resText(kResFace), face_);
  form->addRow(QString(), charSet_);
  form->addRow(resText(kResSize), size_);
  form->addRow(resText(kResSpacing), spacing_);
  form->addRow(resText(kResLeading), leading_);
  auto* styles = new QHBoxLayout;
  styles->addWidget(italic_);
  styles->addWidget(bold_);
  styles->addWidget(vertical_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(preview_);
  bottom->addWidget(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(styles);
  layout->addWidget(text_, 1);
  layout->addWidget(useFont_);
  layout->addLayout(bottom);
  // The least client size is 384 x 256, where the text keeps 100 pixels (the
  // rows around it take 156); and never less than the rows need, or the
  // fields above the text would be cut.
  text_->setMinimumHeight(kLeastTextHeight);
  setMinimumSize(layout->minimumSize().expandedTo(QSize(kLeastWidth, kLeastHeight)));
  if (s.width > 0 && s.height > 0) resize(s.width, s.height);
  if (s.left > 0 && s.top > 0) move(s.left, s.top);

  keptCharSet_ = s.charSet;
  // A first opening (no face kept) starts with the face of the window's own font, the desktop's
  // default, rather than with whichever face sorts first.
  fillFaces(s.faceName.empty() ? QFontInfo(font()).family() : QString::fromStdString(s.faceName));

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(face_, &QComboBox::currentTextChanged, this, [this] {
    if (filling_) return;
    fillCharSets();
    refresh();
  });
  connect(charSet_, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_) return;
    keptCharSet_ = charSet_->currentData().toInt();
    updateVerticalAllowed();
    refresh();
  });
  connect(vertical_, &QCheckBox::toggled, this, [this] {
    fillFaces(face_->currentText());
    refresh();
  });
  for (QSpinBox* box : {size_, spacing_, leading_}) connect(box, &QSpinBox::valueChanged, this, [this] { refresh(); });
  for (QCheckBox* box : {italic_, bold_, useFont_}) connect(box, &QCheckBox::toggled, this, [this] { refresh(); });
  connect(preview_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      refresh();
    } else {
      session_.removePreview();
    }
  });
  connect(text_, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
  refresh();
  text_->setFocus();
}

TTextToolWindow::~TTextToolWindow() {
  if (!saved_) store_.save(settings());
}

void TTextToolWindow::fillFaces(const QString& keep) {
  filling_ = true;
  face_->clear();
  std::set<std::string> seen;
  const bool vertical = vertical_->isChecked();
  for (const SFontFamily& f : enumFontFamilies(kDefaultCharSet)) {
    const bool at = !f.FaceName.empty() && f.FaceName.front() == '@';
    if (at != vertical) continue;
    const std::string name = at ? f.FaceName.substr(1) : f.FaceName;
    if (seen.insert(name).second) face_->addItem(QString::fromStdString(name));
  }
  const int i = face_->findText(keep);
  face_->setCurrentIndex(i >= 0 ? i : (face_->count() > 0 ? 0 : -1));
  filling_ = false;
  fillCharSets();
}

void TTextToolWindow::fillCharSets() {
  filling_ = true;
  const int keep = charSet_->count() > 0 ? charSet_->currentData().toInt() : keptCharSet_;
  charSet_->clear();
  std::set<uint8_t> seen;
  const std::string face = face_->currentText().toStdString();
  if (!face.empty()) {
    for (const SFontFamily& f : enumFontFamilies(kDefaultCharSet, face))
      if (f.FaceName == face && seen.insert(f.CharSet).second)
        charSet_->addItem(QString::fromStdString(charSetName(f.CharSet)), static_cast<int>(f.CharSet));
  }
  const int i = charSet_->findData(keep);
  charSet_->setCurrentIndex(i >= 0 ? i : (charSet_->count() > 0 ? 0 : -1));
  filling_ = false;
  updateVerticalAllowed();
}

void TTextToolWindow::updateVerticalAllowed() {
  // Vertical writing only where the face has a vertical form for the set.
  const std::string face = face_->currentText().toStdString();
  const uint8_t set = charSet_->count() > 0 ? static_cast<uint8_t>(charSet_->currentData().toInt()) : kDefaultCharSet;
  const bool possible = !face.empty() && verticalFormExists(face, set);
  vertical_->setEnabled(possible);
  if (!possible && vertical_->isChecked()) vertical_->setChecked(false);
}

STextToolSettings TTextToolWindow::settings() const {
  STextToolSettings s;
  s.faceName = face_->currentText().toStdString();
  s.size = size_->value();
  s.charSpacing = spacing_->value();
  s.lineSpacing = leading_->value();
  s.charSet = charSet_->count() > 0 ? static_cast<uint8_t>(charSet_->currentData().toInt()) : kDefaultCharSet;
  s.italic = italic_->isChecked();
  s.bold = bold_->isChecked();
  s.vertical = vertical_->isChecked();
  s.useFont = useFont_->isChecked();
  s.preview = preview_->isChecked();
  s.text = text_->toPlainText().toStdString();
  s.left = x();
  s.top = y();
  s.width = width();
  s.height = height();
  return s;
}

void TTextToolWindow::refresh() {
  const STextToolSettings s = settings();
  if (s.useFont) {
    QFont f(QString::fromStdString(s.faceName));
    f.setPointSize(std::max(1, s.size));
    f.setItalic(s.italic);
    f.setBold(s.bold);
    text_->setFont(f);
  } else {
    text_->setFont(font());
  }
  if (s.preview) session_.updatePreview(s);
}

void TTextToolWindow::accept() {
  const STextToolSettings s = settings();
  // A text selection combines with the selection by the keys held as OK is
  // clicked. The document window has not seen them (this window has the
  // keys), and forgot its own as it lost the focus: it is told for the
  // commit.
  const SKeyState documentKeys = window_.keyState();
  if (session_.selectMode()) {
    const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
    SKeyState k = documentKeys;
    k.shift = held.testFlag(Qt::ShiftModifier);
    k.ctrl = held.testFlag(Qt::ControlModifier);
    k.alt = held.testFlag(Qt::AltModifier);
    window_.setKeyState(k);
  }
  const bool placed = session_.commit(s);
  window_.setKeyState(documentKeys);
  // Nothing placed: the document shows a failure of memory itself. A text
  // beside the layer's image, or painted outside the selection, was refused
  // with a word: the window stays, for a click to move the text.
  if (!placed && session_.misplaced()) {
    refresh();
    return;
  }
  store_.save(s);
  saved_ = true;
  QDialog::accept();
}

void TTextToolWindow::done(int result) {
  if (result != QDialog::Accepted) {
    session_.removePreview();
    store_.save(settings());
    saved_ = true;
  }
  QDialog::done(result);
}

void TTextToolWindow::setCanvasPoint(TPoint docPoint) {
  session_.removePreview();
  session_.moveTo(docPoint);
  refresh();
}

namespace {

// The loop's filter over the whole application: input to the text window
// (and its pop-ups) goes through; a left press on the picture of its
// document window moves the text there; every other input is swallowed, so
// that no command, tool or panel acts while the text is being written.
class TTextLoopFilter : public QObject {
 public:
  TTextLoopFilter(TTextToolWindow& text, TDrawWindow& window) : text_(text), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!isInput(event->type())) return false;
    // A modal box that came up over the text window (a warning of another
    // window's replay, say) takes its answer: the toolkit keeps every
    // window under it, the text window too, from input meanwhile.
    QWidget* modal = QApplication::activeModalWidget();
    for (QObject* o = watched; o != nullptr; o = o->parent())
      if (o == &text_ || (modal != nullptr && o == modal)) return false;
    // The windows of the window system pass their input on to the widgets,
    // which are judged there.
    if (watched->isWindowType()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* view = dynamic_cast<TDrawWindowWidget*>(watched->parent());
      const auto* press = static_cast<QMouseEvent*>(event);
      if (view != nullptr && watched == view->viewport() && &view->window() == &window_ &&
          press->button() == Qt::LeftButton) {
        const QPoint at = press->position().toPoint();
        text_.setCanvasPoint(window_.clientToImageRounded({at.x(), at.y()}));
        text_.raise();
        text_.activateWindow();
      }
    }
    return true;
  }

 private:
  static bool isInput(QEvent::Type t) {
    switch (t) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TabletPress:
      case QEvent::TabletMove:
      case QEvent::TabletRelease:
      case QEvent::DragEnter:
      case QEvent::Drop:
        return true;
      default:
        return false;
    }
  }

  TTextToolWindow& text_;
  TDrawWindow& window_;
};

// The widget that shows the document window. The widget class has no meta
// object of its own, so the toolkit's cast would take any scroll area for
// one: the language's cast tells.
TDrawWindowWidget* viewOf(const TDrawWindow& window) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>())
      if (auto* view = dynamic_cast<TDrawWindowWidget*>(area); view != nullptr && &view->window() == &window) return view;
  return nullptr;
}

}  // namespace

namespace {

TTextToolWindow* gRunning = nullptr;
// What waits for the running loop to return, in the order it asked.
std::vector<std::pair<QPointer<QObject>, std::function<void()>>>& afterLoop() {
  static std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
  return waiting;
}

}  // namespace

TTextToolWindow* runningTextWindow() { return gRunning; }

void cancelTextWindow() {
  if (gRunning != nullptr) gRunning->reject();
}

void afterTextWindowLoop(QObject* context, std::function<void()> run) {
  if (gRunning == nullptr) {
    run();
    return;
  }
  afterLoop().emplace_back(context, std::move(run));
}

int TTextToolWindow::runLoop() {
  setWindowModality(Qt::NonModal);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  bool closed = false;
  QEventLoop loop;
  const QMetaObject::Connection finishedLink = connect(this, &QDialog::finished, &loop, [&closed, &loop] {
    closed = true;
    loop.quit();
  });
  // The program quitting cancels the window.
  const QMetaObject::Connection quitLink = connect(qApp, &QCoreApplication::aboutToQuit, this, &QDialog::reject);
  TTextLoopFilter filter(*this, window_);
  qApp->installEventFilter(&filter);
  TTextToolWindow* const outer = std::exchange(gRunning, this);
  show();
  raise();
  activateWindow();
  if (!closed) (void)loop.exec(QEventLoop::DialogExec);  // ends when the window closes
  qApp->removeEventFilter(&filter);
  gRunning = outer;
  // What waited for the loop runs from the loop that opened the window, once
  // what opened it has returned.
  if (gRunning == nullptr)
    for (auto& [context, run] : std::exchange(afterLoop(), {}))
      if (context) QTimer::singleShot(0, context, std::move(run));
  disconnect(finishedLink);
  disconnect(quitLink);
  hide();
  // The document the text was written into gets the keys: the window is not
  // modal, so nothing else returns them, and without a window manager they
  // would go nowhere until a click.
  if (TDrawWindowWidget* view = viewOf(window_); view != nullptr && view->isVisible()) {
    view->QWidget::window()->activateWindow();
    view->setFocus(Qt::ActiveWindowFocusReason);
  }
  return result();
}

void runTextToolWindow(CCanvasShared& shared, TDrawWindow& window, TPoint at, bool selectMode) {
  // One modal thing at a time: no text window over a dialog or over another.
  if (shared.textSettings == nullptr || shared.modalRunning || shared.textLoopRunning) return;
  shared.textLoopRunning = true;
  {
    TTextToolWindow text(window, *shared.textSettings, at, selectMode);
    (void)text.runLoop();  // accept() and reject() do the work
  }
  shared.textLoopRunning = false;
}

}  // namespace pg
