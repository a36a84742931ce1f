/*
 * Connects the toolkit-free UI layer to Qt. It builds the UI colour table from a QPalette and
 * creates and removes the process-wide appearance and glyph managers, the appearance manager
 * first. The UI font rule is answered against QFontDatabase by mapping character sets to writing
 * systems and comparing family names. Text and caption tabs for the shared painters are drawn
 * through a QFont-backed ITextDrawer. The file also finds the nearest monitor, measures window
 * frames and paints 3D frames with a QPainter.
 */
#include "ui/qt/qt_appearance.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QWidget>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <limits>

#include "platform/fonts.h"
#include "ui/glyph_manager.h"
#include "ui/qt/graphic_image.h"
#include "ui/ui_font_rule.h"

namespace pg {

namespace {

// Blue is passed first and alpha is always 255, so any palette alpha is dropped.
TUiColor fromQColor(const QColor& c) {
  return packRgba(static_cast<uint8_t>(c.blue()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.red()), 255);
}

}  // namespace

TUiSysColors loadSystemColors(const QPalette& p) {
  TUiSysColors c;
  c.dkShadow3D = fromQColor(p.color(QPalette::Active, QPalette::Shadow));
  c.btnFace = fromQColor(p.color(QPalette::Active, QPalette::Button));
  c.btnHighlight = fromQColor(p.color(QPalette::Active, QPalette::Light));
  c.light3D = fromQColor(p.color(QPalette::Active, QPalette::Midlight));
  c.btnShadow = fromQColor(p.color(QPalette::Active, QPalette::Dark));
  // Grey text is the only entry taken from the Disabled group; all the others use Active.
  c.grayText = fromQColor(p.color(QPalette::Disabled, QPalette::Text));
  c.highlight = fromQColor(p.color(QPalette::Active, QPalette::Highlight));
  c.highlightText = fromQColor(p.color(QPalette::Active, QPalette::HighlightedText));
  c.window = fromQColor(p.color(QPalette::Active, QPalette::Base));
  c.windowFrame = fromQColor(p.color(QPalette::Active, QPalette::Shadow));
  c.windowText = fromQColor(p.color(QPalette::Active, QPalette::WindowText));
  deriveUiSysColors(c);
  return c;
}

TAppearanceManager& createQtAppearanceManager() { return createAppearanceManager(loadSystemColors(QApplication::palette())); }

// The glyph manager is made in the appearance manager's colours, so the appearance manager has to
// exist first.
void createQtUiManagers(CGlyphSheetAhead* glyphSheet) {
  const TAppearanceManager& appearance = createQtAppearanceManager();
  createGlyphManager(appearance.colors(), glyphSheet);
}

void resetUiManagers() {
  // Removed in the reverse order of creation.
  resetGlyphManager();
  resetAppearanceManager();
}

// Several Latin-script sets share Latin. An unknown set gives Any, which matches families of every
// writing system.
int writingSystemOf(uint8_t charSet) {
  switch (charSet) {
    case kAnsiCharSet:
    case kTurkishCharSet:
    case kBalticCharSet:
    case kEastEuropeCharSet:
      return QFontDatabase::Latin;
    case kShiftJisCharSet:
      return QFontDatabase::Japanese;
    case kHangulCharSet:
    case kJohabCharSet:
      return QFontDatabase::Korean;
    case kGb2312CharSet:
      return QFontDatabase::SimplifiedChinese;
    case kChineseBig5CharSet:
      return QFontDatabase::TraditionalChinese;
    case kGreekCharSet:
      return QFontDatabase::Greek;
    case kRussianCharSet:
      return QFontDatabase::Cyrillic;
    case kHebrewCharSet:
      return QFontDatabase::Hebrew;
    case kArabicCharSet:
      return QFontDatabase::Arabic;
    case kThaiCharSet:
      return QFontDatabase::Thai;
    case kVietnameseCharSet:
      return QFontDatabase::Vietnamese;
    case kSymbolCharSet:
      return QFontDatabase::Symbol;
    default:
      return QFontDatabase::Any;
  }
}

bool fontInstalled(std::string_view face, uint8_t charSet) {
  const auto system = static_cast<QFontDatabase::WritingSystem>(writingSystemOf(charSet));
  // The face is copied by its size, so it need not be null-terminated.
  const QByteArray wanted(face.data(), static_cast<qsizetype>(face.size()));
  for (const QString& family : QFontDatabase::families(system)) {
    // Families may carry a foundry suffix "Name [Foundry]".
    QString name = family;
    // "Arial [Monotype]" becomes "Arial". Requiring bracket > 0 keeps a name that starts with " ["
    // from being cut to nothing.
    const qsizetype bracket = name.indexOf(QLatin1String(" ["));
    if (bracket > 0) name.truncate(bracket);
    const QByteArray utf8 = name.toUtf8();
    // The first matching family returns true; if no family matches, or there are none, the result
    // is false.
    if (sameFaceName(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())),
                     std::string_view(wanted.constData(), static_cast<size_t>(wanted.size()))))
      return true;
  }
  return false;
}

bool applyUiFont(QFont& font, uint8_t charSet) {
  // fontInstalled is passed as the test for each face in the UI font list.
  const SUiFace* face = chooseUiFace(charSet, fontInstalled);
  if (face == nullptr) return false;
  font.setFamily(QString::fromUtf8(face->face));
  // The size comes from the rule in pixels, not points.
  font.setPixelSize(face->pixelHeight);
  return true;
}

bool TQtTextDrawer::drawText(TMemoryGraphic& g, std::string_view utf8, TRect& rect, TUiColor colour,
                             uint32_t flags) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // rect is passed on by reference, so whatever pg::drawText writes into it reaches the caller.
  return pg::drawText(g, text, rect, font_, colour, flags);
}

bool paintCaptionTab(TMemoryGraphic& g, const QString& caption, TRect& rect, uint32_t flags, bool active) {
  const TAppearanceManager* m = appearanceManager();
  if (m == nullptr) return false;
  // Starts from the application font, which stays in use when applyUiFont finds no face.
  QFont font = QApplication::font();
  (void)applyUiFont(font, kShiftJisCharSet);  // without an installed UI face the application font is used
  TQtTextDrawer drawer(font);
  // utf8 must outlive the call because the string_view points into it.
  const QByteArray utf8 = caption.toUtf8();
  return paintCaptionTab(g, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), rect, flags,
                         active, *m, drawer);
}

TRect monitorRectNear(QPoint p) {
  // A point that lies on no screen goes to the screen whose rectangle is closest by squared
  // distance.
  QScreen* best = QGuiApplication::screenAt(p);
  if (best == nullptr) {
    int64_t bestDist = std::numeric_limits<int64_t>::max();
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      // The distance is 0 while the point lies within the span. For example, x = -50 against left
      // = 0 gives 50. The values are 64-bit so the squares cannot overflow.
      const int64_t dx = p.x() < g.left() ? g.left() - p.x() : (p.x() > g.right() ? p.x() - g.right() : 0);
      const int64_t dy = p.y() < g.top() ? g.top() - p.y() : (p.y() > g.bottom() ? p.y() - g.bottom() : 0);
      // The comparison is strict, so on a tie the earlier screen wins.
      if (dx * dx + dy * dy < bestDist) {
        bestDist = dx * dx + dy * dy;
        best = s;
      }
    }
  }
  // With no screens at all, an empty rectangle is returned.
  if (best == nullptr) return {0, 0, 0, 0};
  const QRect g = best->geometry();
  // QRect's right() is inclusive, so left + width is used: a 1920-wide screen at 0 gives Right =
  // 1920.
  return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

QPoint cursorPosIn(const QWidget& control) { return control.mapFromGlobal(QCursor::pos()); }

bool windowFrameExtent(const QWidget& control, int32_t& width, int32_t& height) {
  const QWidget* w = control.window();
  if (w == nullptr || !w->isVisible()) return false;
  // The difference between the frame geometry and the client geometry is what the frame adds.
  width = w->frameGeometry().width() - w->geometry().width();
  height = w->frameGeometry().height() - w->geometry().height();
  return true;
}

QColor toQColor(TUiColor c) { return QColor(uiRed(c), uiGreen(c), uiBlue(c), uiAlpha(c)); }

void frame3D(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight, const QColor& fill) {
  if (r.width() <= 0 || r.height() <= 0) return;
  // right and bottom are inclusive pixel positions: a 3x3 rectangle at 0 gives 2 and 2.
  const int left = r.left(), top = r.top(), right = r.left() + r.width() - 1, bottom = r.top() + r.height() - 1;
  const QPen old = p.pen();
  // Each polyline stops short of its last point, so the bottom-left corner
  // keeps the top-left colour and the top-right corner takes the other.
  p.setPen(topLeft);
  p.drawLine(left, bottom, left, top);
  // The guards on the second line of each colour skip edges that have no length when the rectangle
  // is 1 px wide.
  if (right - 1 >= left) p.drawLine(left, top, right - 1, top);
  p.setPen(bottomRight);
  p.drawLine(right, top, right, bottom);
  if (left + 1 <= right) p.drawLine(right, bottom, left + 1, bottom);
  p.setPen(old);
  // A fill needs at least one interior pixel: a 3x3 rectangle fills only (1, 1).
  if (fill.isValid() && right - left > 1 && bottom - top > 1)
    p.fillRect(QRect(QPoint(left + 1, top + 1), QPoint(right - 1, bottom - 1)), fill);
}

void frame3DDouble(QPainter& p, const QRect& r, const QColor& outerTopLeft, const QColor& innerTopLeft,
                   const QColor& innerBottomRight, const QColor& outerBottomRight, const QColor& fill) {
  // The outer ring is drawn without a fill; the inner ring is inset by 1 px and takes the fill.
  frame3D(p, r, outerTopLeft, outerBottomRight, QColor());
  frame3D(p, r.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight, fill);
}

void frameSunken(QPainter& p, const QRect& r, const QColor& fill) {
  const TUiSysColors& c = uiSysColors();
  // Outside, button shadow lights the top-left edges and button highlight the bottom-right; the
  // window frame colour draws both inner edges.
  frame3DDouble(p, r, toQColor(c.btnShadow), toQColor(c.windowFrame), toQColor(c.windowFrame),
                toQColor(c.btnHighlight), fill);
}

void frameRaised(QPainter& p, const QRect& r, const QColor& fill) {
  const TUiSysColors& c = uiSysColors();
  frame3D(p, r, toQColor(c.btnHighlight), toQColor(c.btnShadow), fill);
}

}  // namespace pg
