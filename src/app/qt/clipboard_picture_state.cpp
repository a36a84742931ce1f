/*
 * Caches whether the clipboard offers a picture. The first question after a change calls
 * canPasteImage once, and later questions return the stored answer until the clipboard's change
 * signal clears it. Without a GUI application or a clipboard, every question goes straight to
 * canPasteImage.
 */
#include "app/qt/clipboard_picture_state.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

#include "io/clipboard_image.h"

namespace pg {

namespace {

struct SPictureState {
  // The clipboard whose change signal clears `known` (a new application
  // object brings a new one).
  QPointer<QClipboard> watched;
  bool known = false;
  bool offers = false;
};

SPictureState& pictureState() {
  static SPictureState state;
  return state;
}

}  // namespace

bool clipboardOffersPicture() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return canPasteImage();
  SPictureState& state = pictureState();
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return canPasteImage();
  // A clipboard object other than the watched one is connected anew, and any answer stored for the
  // old one no longer counts.
  if (state.watched != clipboard) {
    state.watched = clipboard;
    state.known = false;
    QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { pictureState().known = false; });
  }
  if (!state.known) {
    state.offers = canPasteImage();
    state.known = true;
  }
  return state.offers;
}

}  // namespace pg
