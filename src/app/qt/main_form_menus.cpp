// The menu commands that open the document dialogs (sizes, rotation, layer
// and mask properties, new layer, preferences, about), printing, scanning
// and the view switches of the document.

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QProgressDialog>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "app/app_profile.h"
#include "app/command_boundary.h"
#include "app/color_range_command.h"
#include "app/dialog_texts.h"
#include "app/document_commands.h"
#include "app/document_dialogs.h"
#include "app/document_files.h"
#include "app/help_file.h"
#include "app/new_layer_model.h"
#include "app/print_file_name.h"
#include "app/preference_model.h"
#include "app/print_placement.h"
#include "app/qt/command_gate_inputs.h"
#include "app/qt/about_dialog.h"
#include "app/qt/image_size_dialog.h"
#include "app/qt/layer_option_dialog.h"
#include "app/qt/main_actions.h"
#include "app/qt/main_form.h"
#include "app/qt/new_layer_dialog.h"
#include "app/qt/scan_options_dialog.h"
#include "app/qt/print_dialog.h"
#include "app/qt/select_extent_dialog.h"
#include "app/qt/help_window.h"
#include "app/qt/shell_open.h"
#include "app/scanner.h"
#include "canvas/canvas_shared.h"
#include "canvas/draw_window.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/tablet_input.h"
#include "core/blend_modes.h"
#include "core/planes.h"
#include "document/doc_compose.h"
#include "document/image_transform.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_mngr.h"
#include "document/layer_ops.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/select_extent.h"
#include "platform/kept_float_environment.h"
#include "platform/message_service.h"
#include "platform/string_table.h"
#include "ui/qt/res_text.h"

namespace pg {

namespace {

// The composite as the printer sees it: transparent parts on white paper.
QImage printableComposite(TPaper& p) {
  const CWholeCompositeScope whole(p);
  const QImage source = planeImage(p.composite());
  QImage out(source.size(), QImage::Format_RGB32);
  out.fill(Qt::white);
  QPainter g(&out);
  g.drawImage(0, 0, source);
  return out;
}

// A window's print settings before its first print: centred at 100 %.
constexpr SPrintRecord kWindowPrintDefaults{1, 1, false, true, 0, 0, 1};

// Each window keeps where its image went on the page the last time.
SPrintRecord windowPrintRecord(const QObject& w) {
  QVariantList v = w.property("pigmoraPrintRecord").toList();
  if (v.size() != 7) return kWindowPrintDefaults;
  return SPrintRecord{v[0].toInt(), v[1].toInt(), v[2].toBool(), v[3].toBool(), v[4].toFloat(), v[5].toFloat(),
                      v[6].toFloat()};
}

// A window that has not printed yet starts centred at its own size, and
// fitted to the page when at that size it would reach beyond the printable area.
SPrintRecord firstPrintRecord(QPrinter& printer, const SPrintImage& image) {
  SPrintRecord r = kWindowPrintDefaults;
  const CPrintPlacement m(readPrinterInfo(printer), image, r);
  if (image.valid() && m.printer().usable() && !m.withinPrintableArea()) r.fit = true;
  return r;
}

bool hasPrintRecord(const QObject& w) { return w.property("pigmoraPrintRecord").isValid(); }

void keepPrintRecord(QObject& w, const SPrintRecord& r) {
  w.setProperty("pigmoraPrintRecord",
                QVariantList{r.repeatX, r.repeatY, r.fit, r.fitOrCentre, r.xMm, r.yMm, r.scale});
}

}  // namespace

QPrinter& TMainForm::printer() {
  if (!printer_) {
    printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
    // Without a printer the page goes to a PDF file, named anew for each print.
    if (!hasPrinter()) {
      printer_->setOutputFormat(QPrinter::PdfFormat);
      printToFile_ = true;
    }
  }
  return *printer_;
}

bool TMainForm::acquireFromScanner() {
  // One session at a time: the read lets events through, and a second
  // command then (a key, a click in a panel) finds this one under way.
  if (scanning_) return false;
  // A stop request that came meanwhile goes on once the scan has returned,
  // its document (if any) open to be asked about.
  struct SScanning {
    TMainForm& form;
    explicit SScanning(TMainForm& f) : form(f) { form.scanning_ = true; }
    ~SScanning() {
      form.scanning_ = false;
      if (!form.stopWaiting_) return;
      QTimer::singleShot(0, &form, [f = QPointer<TMainForm>(&form)] {
        if (f && f->stopWaiting_) f->requestStop(std::exchange(f->stopClosed_, nullptr));
      });
    }
  } scanning(*this);
  // The tablet rests while the scanner has the user's attention; a tablet
  // the preferences ignore stays off afterwards.
  tablet_->close();
  const bool tabletWasDisabled = tabletDisabled_;
  tabletDisabled_ = true;
  // The driver runs in this thread, from its start to its end (the source's
  // end included): what it leaves of the floating-point environment goes
  // with it.
  std::optional<CKeptFloatEnvironment> keptFloats(std::in_place);
  std::unique_ptr<IScanSource> source = makeScanSource ? makeScanSource() : makeSaneScanSource();
  auto chooseDevice = [this](const std::vector<IScanSource::SDevice>& list) {
    QStringList names;
    for (const IScanSource::SDevice& d : list)
      names << QStringLiteral("%1 (%2)").arg(QString::fromStdString(d.description), QString::fromStdString(d.name));
    QInputDialog chooser(this);
    chooser.setObjectName(QStringLiteral("ScanDevices"));
    chooser.setWindowTitle(resText(kResScanChoose));
    chooser.setLabelText(resText(kResScanDevice));
    chooser.setComboBoxItems(names);
    chooser.setComboBoxEditable(false);
    if (showModalDialog(chooser) != kMrOk) return -1;
    return static_cast<int>(names.indexOf(chooser.textValue()));
  };
  // The device's mode, resolution and area, as the user sets them.
  ScanSettingsFn chooseSettings = chooseScanSettings;
  if (!chooseSettings) {
    chooseSettings = [this](SScanOptions& options, const ScanOptionsForMode& forMode) {
      TFormScanOptions dialog(options, forMode, this);
      if (showModalDialog(dialog) != kMrOk) return false;
      options = dialog.chosen();
      return true;
    };
  }
  // The read shows how far it came and stops when the user cancels. Its
  // window comes up once the device and its settings are chosen, when the
  // pages are read: over the dialogs before, it would take their clicks.
  std::unique_ptr<QProgressDialog> progress;
  auto showProgress = [this, &progress] {
    if (progress) return;
    progress = std::make_unique<QProgressDialog>(resText(kResScanReading), resText(66507), 0, 0, this);
    progress->setObjectName(QStringLiteral("ScanProgress"));
    // It keeps the other windows' input away while the read lets events through.
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->show();
  };
  const ScanSettingsFn settings = [&chooseSettings, &showProgress](SScanOptions& options,
                                                                  const ScanOptionsForMode& forMode) {
    if (!chooseSettings(options, forMode)) return false;
    showProgress();
    return true;
  };
  const ScanProgressFn tell = [&progress, &showProgress](int64_t done, int64_t total) {
    showProgress();
    // A page is far below the range's limit; an unknown size shows as busy.
    constexpr int64_t kUnit = 1024;
    const int maximum = total > 0 ? static_cast<int>(std::min<int64_t>(total / kUnit + 1, INT32_MAX)) : 0;
    if (progress->maximum() != maximum) progress->setMaximum(maximum);
    progress->setValue(static_cast<int>(std::min<int64_t>(done / kUnit, maximum > 0 ? maximum : 0)));
    QCoreApplication::processEvents();
    return !progress->wasCanceled();
  };
  SScanResult scan = scanToImage(*source, chooseDevice, settings, tell);
  progress.reset();
  source.reset();
  keptFloats.reset();
  tabletDisabled_ = tabletWasDisabled;
  reopenTablet();
  if (!scan.image) {
    if (!scan.message.empty()) showWarning(scan.message, kScanErrorCaption);
    return false;
  }
  TDrawWindowWidget* w = newDrawWindow(QString::fromStdString(canvas_->untitledName()), scan.image->Width,
                                       scan.image->Height, scan.resolution);
  if (w == nullptr) {
    showWarning(resString(66542));
    return false;
  }
  if (!takePictureIntoDocument(w->window().paper(), *scan.image)) {
    showWarning(resString(kResNoMemory));
    discardNewWindow(*w);
    return false;
  }
  w->window().documentLayoutChanged(true);
  // The scanned picture lives nowhere else until it is saved: closing it,
  // or the program, asks first.
  w->window().setModified(true);
  return true;
}

void TMainForm::bindMenuCommands() {
  TMainActions& a = *actions_;
  auto open = [this](ECommandGate gate, TDrawWindowWidget& w) {
    return commandGateOpen(gate, gateInputs(w.window(), batchMode_));
  };
  // A command on the active window under its gate; the gate is asked again
  // when it runs. `more` adds a further condition.
  auto bindGated = [this, &a, open](EAction name, ECommandGate gate, std::function<bool(TDrawWindowWidget&)> run,
                                    std::function<bool(TDrawWindowWidget&)> more = {},
                                    std::function<bool(TDrawWindowWidget&)> checked = {}) {
    auto allowed = [open, gate, more](TDrawWindowWidget& w) { return open(gate, w) && (!more || more(w)); };
    a.bind(
        name,
        [this, allowed, run] {
          TDrawWindowWidget* w = activeDrawWindow();
          if (w == nullptr || !allowed(*w) || !runTellingShortage([&] { return run(*w); })) return;
          w->window().setModified(true);
          w->update();
        },
        [this, allowed, checked] {
          TDrawWindowWidget* w = activeDrawWindow();
          if (w == nullptr) return SActionState{false};
          return SActionState{allowed(*w), checked && checked(*w)};
        },
        static_cast<bool>(checked));
  };
  auto layer = [](TDrawWindowWidget& w) { return w.window().paper().getLayer(w.window().paper().currentLayerIndex()); };

  // ---- image
  bindGated(EAction::ActImgSize, ECommandGate::Edit, [this](TDrawWindowWidget& w) {
    TPaper& p = w.window().paper();
    SImageSizeRecord r{p.width(), p.height(), 4};
    if (!dialogs_->imageSize(r, p.resolution()) || !applyCanvasSize(p, w.window().flow(), r)) return false;
    w.window().documentLayoutChanged(true);
    return true;
  });
  bindGated(EAction::ActImgReso, ECommandGate::Edit, [this](TDrawWindowWidget& w) {
    TPaper& p = w.window().paper();
    SResolutionRecord r{p.width(), p.height(), p.resolution()};
    if (!dialogs_->resolution(r, false) || !applyResolution(p, w.window().flow(), r)) return false;
    w.window().documentLayoutChanged(true);
    return true;
  });
  bindGated(
      EAction::ActImgCanvasCol, ECommandGate::Edit,
      [this](TDrawWindowWidget& w) {
        if (!w.window().paper().setPaperColor(PaperColor::fromPixel(canvas_->mainColor()), true)) return false;
        w.window().invalidateView();
        return true;
      },
      [](TDrawWindowWidget& w) { return w.window().paper().showCanvasColor(); });

  // ---- layer
  auto newLayerState = [this] {
    TDrawWindowWidget* w = activeDrawWindow();
    if (w == nullptr) return SActionState{false};
    return SActionState{!w->window().isReplaying() && w->window().paper().layers()->canAddLayer()};
  };
  a.bind(
      EAction::ActLyrNew,
      [this, newLayerState] {
        TDrawWindowWidget* w = activeDrawWindow();
        if (w == nullptr) return;
        if (!newLayerState().enabled) return;
        TPaper& p = w->window().paper();
        SNewLayerRecord r;
        r.name = p.layers()->nextLayerName();
        if (!dialogs_->newLayer(r) || !addNewLayer(p, w->window().flow(), r)) return;
        w->window().setModified(true);
        w->window().documentLayoutChanged(false);
      },
      newLayerState);
  // A new layer of a kind (its blend mode) above the current one, without a
  // dialog: the layer panel's button and Ctrl+Shift+Alt+N in a document.
  constexpr std::pair<EAction, int32_t> kNewLayerKinds[] = {
      {EAction::actLyrNewStd, lbmNormal}, {EAction::actLyrNewMul, lbmMultiply}, {EAction::actLyrNewAdd, lbmAdd}, {EAction::actLyrNewSub, lbmSubtract}};
  for (const auto& [name, mode] : kNewLayerKinds)
    a.bind(
        name,
        [this, newLayerState, mode = mode] {
          TDrawWindowWidget* w = activeDrawWindow();
          if (w == nullptr || !newLayerState().enabled) return;
          if (!CLayerOps(w->window().paper()).newLayerCmd(&w->window().flow(), mode, true)) return;
          w->window().setModified(true);
          w->window().documentLayoutChanged(false);
        },
        newLayerState);
  bindGated(
      EAction::ActLyrProtectA, ECommandGate::EditAnyPlayState,
      [](TDrawWindowWidget& w) {
        TPaper& p = w.window().paper();
        return CLayerOps(p).setProtectAlpha(p.currentLayerIndex(), -1, true);
      },
      [](TDrawWindowWidget& w) { return w.window().paper().isStandardMode(); },
      [layer](TDrawWindowWidget& w) {
        const CLayerData* l = layer(w);
        return l != nullptr && l->protectAlpha;
      });
  bindGated(EAction::ActLyrRot, ECommandGate::EditAnyPlayState, [this](TDrawWindowWidget& w) {
    float angle = 0;
    if (!dialogs_->rotation(angle) || angle == 0) return false;
    TPaper& p = w.window().paper();
    if (!CImageTransform(p).rotateLayer(w.window().flow(), p.currentLayerIndex(), true, angle)) return false;
    w.window().documentLayoutChanged(false);
    return true;
  });
  bindGated(EAction::ActLyrScale, ECommandGate::EditAnyPlayState, [this, layer](TDrawWindowWidget& w) {
    TPaper& p = w.window().paper();
    const CLayerData* l = layer(w);
    if (l == nullptr) return false;
    SResolutionRecord r{l->imageWidth(), l->imageHeight(), p.resolution()};
    if (!dialogs_->resolution(r, true)) return false;
    if (!CImageTransform(p).scaleLayer(w.window().flow(), p.currentLayerIndex(), true, r.width, r.height)) return false;
    w.window().documentLayoutChanged(false);
    return true;
  });
  bindGated(EAction::ActLyrOpt, ECommandGate::Edit, [this, layer](TDrawWindowWidget& w) {
    TPaper& p = w.window().paper();
    const CLayerData* l = layer(w);
    if (l == nullptr) return false;
    const TLayerOptionValue before = layerOptionRecord(*l);
    TLayerOptionValue r = before;
    if (!dialogs_->layerOptions(r, *l, p.width(), p.height())) return false;
    const bool changed = applyLayerOptions(p, w.window().flow(), p.currentLayerIndex(), before, r);
    if (changed) w.window().documentLayoutChanged(false);
    return changed;
  });

  // ---- masks
  bindGated(
      EAction::ActMaskOption, ECommandGate::Edit,
      [this](TDrawWindowWidget& w) {
        TPaper& p = w.window().paper();
        CMaskData* m = p.masks()->currentMask();
        if (m == nullptr) return false;
        const TLayerOptionValue before = maskOptionRecord(*m);
        TLayerOptionValue r = before;
        if (!dialogs_->maskOptions(r, m->image != nullptr ? m : nullptr, p.width(), p.height())) return false;
        const bool changed = applyMaskOptions(p, w.window().flow(), before, r);
        if (changed) w.window().invalidateView();
        return changed;
      },
      [](TDrawWindowWidget& w) { return w.window().paper().masks() && w.window().paper().masks()->currentMask(); });

  // ---- select: the dialogs that shape the selection
  // The current selection grown or shrunk by the pixels the dialog gives.
  auto selectExtent = [this](TDrawWindowWidget& w, bool expand) {
    int32_t n = 1;
    if (!dialogs_->selectExtent(n, expand)) return false;
    CSelectExtent extent(w.window().paper());
    if (!(expand ? extent.applySelectExpand(-1, true, 0, n) : extent.applySelectContract(-1, true, 0, n))) return false;
    w.window().invalidateView();
    return true;
  };
  bindGated(EAction::ActSelExp, ECommandGate::SelectionAnyPlayState,
            [selectExtent](TDrawWindowWidget& w) { return selectExtent(w, true); });
  bindGated(EAction::ActSelCol2, ECommandGate::SelectionAnyPlayState,
            [selectExtent](TDrawWindowWidget& w) { return selectExtent(w, false); });
  bindGated(EAction::ActSelColorRange, ECommandGate::EditAnyPlayState, [this](TDrawWindowWidget& w) {
    return colorRangeSelectCmd(w.window(), *dialogs_, w.window().paper().currentLayerIndex());
  });

  // ---- edit
  bindGated(EAction::ActEditFill, ECommandGate::EditAnyPlayState, [this](TDrawWindowWidget& w) {
    TPaper& p = w.window().paper();
    if (!CLayerFill(p).fillLayerColor(w.window().flow(), p.currentLayerIndex(), canvas_->mainColor(),
                                      canvas_->toolStroke(), true, true))
      return false;
    w.window().invalidateView();
    return true;
  });
  bindGated(EAction::ActEditDelete, ECommandGate::EditAnyPlayState, [this](TDrawWindowWidget& w) {
    switch (deleteSelectionOrLayer(w.window().paper(), w.window().flow(), canvas_->toolStroke())) {
      case DeleteResult::Nothing:
        return false;
      case DeleteResult::SelectionErased:
        w.window().invalidateView();
        return true;
      case DeleteResult::LayerCleared:
        w.window().documentLayoutChanged(false);
        return true;
    }
    return false;
  });
  // Both erase keys delete; Insert fills. Text fields keep these keys: Qt
  // offers them to a focused editor before any shortcut.
  a.action(EAction::ActEditDelete)->setShortcuts({QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete)});
  a.action(EAction::ActEditFill)->setShortcut(QKeySequence(Qt::Key_Insert));
  a.bind(EAction::ActEditOpt, [this] {
    // OK writes the values back and applies the effects of what changed.
    SPreferenceValues values = SPreferenceValues::load(appProfile());
    if (dialogs_->preferences(values)) applyPreferenceEffects(values.store(appProfile()));
  });

  // ---- view switches
  auto exists = [](TDrawWindowWidget&) { return true; };
  auto bindSwitch = [this, &a](EAction name, std::function<bool(TDrawWindowWidget&)> enabled,
                               std::function<bool(TDrawWindowWidget&)> checked,
                               std::function<void(TDrawWindowWidget&)> toggle) {
    a.bind(
        name,
        [this, enabled, toggle] {
          TDrawWindowWidget* w = activeDrawWindow();
          if (w == nullptr || !enabled(*w)) return;
          toggle(*w);
          w->window().invalidateView();
          w->update();
        },
        [this, enabled, checked] {
          TDrawWindowWidget* w = activeDrawWindow();
          if (w == nullptr) return SActionState{false};
          return SActionState{enabled(*w), checked(*w)};
        },
        true);
  };
  // The view switches answer whether anything changed; the menu reads the
  // state again when it opens.
  bindSwitch(
      EAction::ActViewCanvasCol,
      [exists](TDrawWindowWidget& w) { return exists(w) && w.window().paper().paperColor().isWhite(); },
      [](TDrawWindowWidget& w) { return w.window().paper().showCanvasColor(); },
      [](TDrawWindowWidget& w) { (void)CDocCompose(w.window().paper()).toggleCanvasColor(!w.window().paper().showCanvasColor()); });
  bindSwitch(
      EAction::ActViewBGPat, [](TDrawWindowWidget& w) { return !w.window().paper().showCanvasColor(); },
      [](TDrawWindowWidget& w) { return w.window().paper().showBgPattern(); },
      [](TDrawWindowWidget& w) { (void)CDocCompose(w.window().paper()).toggleBgPattern(!w.window().paper().showBgPattern()); });
  bindSwitch(
      EAction::ActViewSel, [open](TDrawWindowWidget& w) { return open(ECommandGate::Selection, w); },
      [](TDrawWindowWidget& w) { return w.window().paper().antsShown(); },
      [](TDrawWindowWidget& w) {
        (void)CMaskOps(w.window().paper()).showWalkAnts(!w.window().paper().antsShown(), true);
      });
  bindSwitch(
      EAction::ActViewGrid, [](TDrawWindowWidget& w) { return w.window().isIdle(); },
      [](TDrawWindowWidget& w) { return w.window().paper().view().showGrid(); },
      [](TDrawWindowWidget& w) {
        const CAppProfile& prefs = appProfile();
        CDocCompose(w.window().paper()).setGridSize(!w.window().paper().view().showGrid(), prefs.gridW, prefs.gridH, true);
        w.window().documentLayoutChanged(false);
      });
  a.bind(
      EAction::ActViewSizeFit,
      [this] {
        QMdiSubWindow* sub = mdi_->activeSubWindow();
        TDrawWindowWidget* w = activeDrawWindow();
        if (sub == nullptr || w == nullptr || !w->window().isIdle() || sub->isMaximized()) return;
        if (sub->isMinimized()) sub->showNormal();
        // The window takes the size of the image at the present zoom.
        const TPaper& p = w->window().paper();
        QSize frame = sub->size() - w->viewport()->size();
        QSize image(static_cast<int>(std::ceil(p.width() * p.view().zoomValue())),
                    static_cast<int>(std::ceil(p.height() * p.view().zoomValue())));
        QSize room = mdi_->viewport()->size() - QSize(sub->x(), sub->y());
        sub->resize(image.grownBy(QMargins(0, 0, frame.width(), frame.height())).boundedTo(room));
      },
      [this] {
        QMdiSubWindow* sub = mdi_->activeSubWindow();
        TDrawWindowWidget* w = activeDrawWindow();
        return SActionState{w != nullptr && sub != nullptr && !sub->isMaximized() && w->window().isIdle()};
      });

  // ---- printing and scanning
  a.bind(EAction::ActFilePrinterSetup, [this] {
    QPageSetupDialog dialog(&printer(), this);
    // Another dialog open refuses the setup; either way the printer keeps what it has.
    (void)runModal([&] { (void)dialog.exec(); });
  });
  // The picture as it goes on paper, without the grid, and the placement
  // the window kept from its last print.
  struct SPrintJob {
    QImage picture;
    int32_t resolution = 72;
    SPrintRecord record;
  };
  auto printJob = [this](TDrawWindowWidget& w) {
    TPaper& p = w.window().paper();
    const bool grid = p.view().showGrid();
    if (grid) CDocCompose(p).setGridSize(false, p.view().gridX(), p.view().gridY(), true);
    SPrintJob job{printableComposite(p), std::clamp(p.resolution() > 0 ? p.resolution() : 72, 72, 600),
                  windowPrintRecord(w)};
    if (grid) CDocCompose(p).setGridSize(true, p.view().gridX(), p.view().gridY(), true);
    if (!hasPrintRecord(w))
      job.record = firstPrintRecord(printer(), {job.picture.width(), job.picture.height(), job.resolution});
    return job;
  };
  auto print = [this, printJob](TDrawWindowWidget& w) {
    QPrinter& out = printer();
    SPrintJob job = printJob(w);
    // The preview draws the picture that prints: without the grid, on white.
    TMTC picture(job.picture.width(), job.picture.height());
    if (isPlaneReady(&picture))
      for (int32_t y = 0; y < picture.Height; ++y)
        std::memcpy(picture.PixelAddress(0, y), job.picture.constScanLine(y), static_cast<size_t>(picture.Width) * 4);
    int result = printWithDialog(*this, out, job.record, {job.picture.width(), job.picture.height(), job.resolution},
                                 [&picture](TMTC& target, const TRect& rect, int32_t n) {
                                   if (isPlaneReady(&picture)) sampleImageInto(picture, target, rect, n);
                                 });
    // Printing to a file: each print asks for its file, proposing a name no
    // file has yet, and an existing file is replaced only when the user says so.
    if (result == 1 && out.outputFormat() == QPrinter::PdfFormat && (printToFile_ || out.outputFileName().isEmpty())) {
      // The printed file is one more file the program writes: it starts
      // where the save dialogs start, and its folder is theirs next time.
      const std::string folder = saveFolderFor(w);
      const QString suggestion = QString::fromStdString(
          freePrintFileName(folder.empty() ? QDir::homePath().toStdString() : folder, w.window().paper().name()));
      QString path;
      if (choosePrintFile) {
        path = choosePrintFile(suggestion);
      } else {
        // Refused while another dialog is open: the path stays empty, as on a cancel.
        (void)runModal([&] {
          path = QFileDialog::getSaveFileName(this, QString(), suggestion, QStringLiteral("PDF (*.pdf)"), nullptr,
                                              QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
        });
      }
      if (!path.isEmpty() && QFileInfo::exists(path) &&
          askConfirm(formatRes(kResPrintOverwrite, {QDir::toNativeSeparators(path).toStdString()}),
                     MessageButtons::YesNo) != kMrYes)
        path.clear();
      if (path.isEmpty()) result = 2;
      out.setOutputFileName(path);
      if (!path.isEmpty()) appProfile().savePath = QFileInfo(path).absolutePath().toStdString();
    }
    if (result == 1) {
      keepPrintRecord(w, job.record);
      if (!printImage(out, job.record, job.picture, job.resolution)) showWarning(resString(kResPrintNoPrinter));
    }
    // The next print names its file again.
    if (printToFile_) out.setOutputFileName(QString());
    return false;  // printing changes nothing in the document
  };
  // The preview shows the page as the window's last placement puts it; the
  // placement and the printing itself are the print command's.
  auto preview = [this, printJob](TDrawWindowWidget& w) {
    SPrintJob job = printJob(w);
    QPrintPreviewDialog dialog(&printer(), this);
    dialog.setObjectName(QStringLiteral("PrintPreview"));
    dialog.setWindowTitle(resText(kResPrintCaption));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [job](QPrinter* target) {
      if (!printImage(*target, job.record, job.picture, job.resolution))
        showWarning(resString(kResPrintNoPrinter));
    });
    (void)showModalDialog(dialog);  // the preview only shows
    // A file named from the preview's own print button is not reused.
    if (printToFile_) printer().setOutputFileName(QString());
  };
  const std::pair<EAction, std::function<void(TDrawWindowWidget&)>> printCommands[] = {
      {EAction::ActFilePrint, [print](TDrawWindowWidget& w) { (void)print(w); }},  // a failed print was shown
      {EAction::ActFilePrintPreview, preview}};
  for (const auto& [name, run] : printCommands)
    a.bind(
        name,
        [this, run = run, open] {
          TDrawWindowWidget* w = activeDrawWindow();
          if (w != nullptr && open(ECommandGate::Edit, *w)) run(*w);
        },
        [this, open] {
          TDrawWindowWidget* w = activeDrawWindow();
          return SActionState{w != nullptr && open(ECommandGate::Edit, *w)};
        });
  a.bind(
      EAction::ActFileNewFromTwain32, [this] { (void)acquireFromScanner(); },  // failures are reported there
      [this] { return SActionState{!scanning_}; });

  // ---- help
  a.bind(EAction::actAboutBox, [this] { (void)showAbout(*this); });  // the box only informs
  a.bind(EAction::actOpenHtmlHelp, [this] {
    // The help pages open in the desktop's browser, or in a window of ours where there is none.
    const QString path = QString::fromStdString(helpFilePath(appProfile().programFolder));
    if (!QFileInfo::exists(path) || (!shellOpen(path) && !showHelpWindow(path, this)))
      showWarning(formatRes(kResHelpFailed, {QDir::toNativeSeparators(path).toStdString()}));
  });
}

}  // namespace pg
