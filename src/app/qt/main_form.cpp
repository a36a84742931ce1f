#include "app/qt/main_form.h"

#include "app/document_dialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QPointer>
#include <QMdiArea>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "app/action_table.h"
#include "app/app_profile.h"
#include "app/memory_trim.h"
#include "app/picture_read_ahead.h"
#include "document/doc_compose.h"
#include "platform/debug_output.h"
#include "app/mru_file_list.h"
#include "app/profile_text_settings.h"
#include "app/profile_preset_prefs.h"
#include "app/profile_view_prefs.h"
#include "app/preference_model.h"
#include "document/paper_view.h"
#include "canvas/draw_window.h"
#include "app/qt/mru_menu.h"
#include "app/qt/new_document_dialog.h"
#include "app/qt/panel_shortcut_keys.h"
#include "toolwin/qt/tool_form.h"
#include "toolwin/qt/tool_options_panel.h"
#include "platform/settings_store.h"
#include "app/qt/main_actions.h"
#include "app/qt/status_panels.h"
#include "app/qt/tool_target_adapter.h"
#include "brush/pen_render.h"
#include "app/qt/widget_dock_view.h"
#include "app/qt/window_document_dialogs.h"
#include "ui/qt/dock_float_form.h"
#include "ui/qt/dock_float_manager.h"
#include "app/qt/when_input_free.h"
#include "ui/qt/modal_focus_return.h"
#include "ui/qt/res_text.h"
#include "canvas/canvas_shared.h"
#include "canvas/qt/draw_window_widget.h"
#include "canvas/qt/text_tool_window.h"
#include "canvas/qt/qt_tablet.h"
#include "document/paper.h"
#include "canvas/tablet_input.h"
#include "platform/message_service.h"
#include "platform/qt/qt_window_placement.h"
#include "platform/string_table.h"

namespace pg {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  mdi_ = new QMdiArea(this);
  mdi_->setObjectName(QStringLiteral("DocumentArea"));
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  // A double click on the empty document area opens a file.
  mdi_->viewport()->installEventFilter(this);

  penRender_ = std::make_unique<CPenRender>();
  canvas_ = std::make_unique<CCanvasShared>();
  canvas_->setHost(static_cast<ICanvasHost*>(this));
  canvas_->usePenRender(*penRender_);
  canvas_->useDocumentSeedFill();
  actions_ = new TMainActions(this);
  actions_->buildMenus(*menuBar());
  dialogs_ = std::make_unique<TWindowDocumentDialogs>(*this);
  status_ = new TStatusPanels(this);
  setStatusBar(status_);
  connect(status_, &TStatusPanels::panelClicked, this, &TMainForm::onStatusPanelClicked);

  setTitle(QString::fromUtf8(kProductName.data(), qsizetype(kProductName.size())));
  bindWindowCommands();

  tabletService_ = std::make_unique<TQtTabletService>(tabletDevices());
  tablet_ = std::make_unique<TWinTab32>(tabletService_.get(), true, true);
  tabletFilter_ = new TTabletEventFilter(*tablet_, [this](bool isPacket) { tabletReport(isPacket); }, this);
  qApp->installEventFilter(tabletFilter_);
  // Every modal dialog gives the focus back to where it was opened from.
  new CModalFocusReturn(this);
  canvas_->tablet = tablet_.get();
  reopenTablet();
  // The tablet's context is the active program's: it closes when another
  // program takes the activation (its packets are not ours, those queued
  // go) and opens afresh when this one has it again, taking the screen and
  // the device as they are then; not while the tablet rests (a scan).
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) {
      reopenTablet();
    } else {
      tablet_->close();
      updateTabletPanels();
    }
  });
  connect(mdi_, &QMdiArea::subWindowActivated, this, &TMainForm::documentActivated);
  bindDocumentCommands();
  bindDocumentCommandsMore();
  bindMenuCommands();
  createToolWindowAndPanels();
  panelKeys_ = std::make_unique<TPanelShortcutKeys>(*this);

  buildStatusPopups();
  applyPreferences();
  bindFileCommands();
  bindReplayCommands();
  bindFilterCommands();
  updateTabletPanels();

  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, &TMainForm::onTick);
  timer_.start();
}

TMainForm::~TMainForm() {
  timer_.stop();
  if (appProfile().saveWindowHook) appProfile().saveWindowHook = nullptr;
  // The menu adapter holds the list: it goes first.
  delete fileMruMenu_;
  fileMruMenu_ = nullptr;
  // Document windows (closed ones waiting for deletion too) go before the
  // shared state they point into; deleting one must not activate another.
  disconnect(mdi_, nullptr, this, nullptr);
  // The tool window lets go of them first: it asks its target for the window.
  if (toolForm_) {
    bindViewCommands(nullptr);
    toolForm_->setGrabberHost(nullptr);
    for (auto& t : toolTargets_) toolForm_->releaseDocWindow(t.get());
  }
  toolTargets_.clear();
  for (QMdiSubWindow* w : mdi_->findChildren<QMdiSubWindow*>()) {
    disconnect(w, nullptr, this, nullptr);
    delete w;
  }
  destroyToolWindowAndPanels();
  if (tabletFilter_) qApp->removeEventFilter(tabletFilter_);
  tablet_->close();
}

void TMainForm::applyPreferences() {
  CAppProfile& prefs = appProfile();
  prefs.migrate();
  applyBounds({prefs.mainWinMax, prefs.mainWinX, prefs.mainWinY, prefs.mainWinW, prefs.mainWinH});
  childWinMax_ = prefs.childWinMax;
  tabletDisabled_ = prefs.ignoreTablet;
  tabletType_ = prefs.tabletType;
  drawToolMode_ = prefs.DrawToolMode;
  reopenTablet();

  // The text tool keeps its settings in the preferences; the canvas reports
  // hints to the status bar and failures in a message box.
  textSettings_ = std::make_unique<CProfileTextSettings>(prefs);
  canvas_->textSettings = textSettings_.get();

  // The documents read the grid, the caption and the undo limit from the
  // preferences; the windows' mouse and scroll settings are copied.
  docPrefs_ = std::make_unique<CProfileDocPrefs>(prefs);
  canvas_->docServices.prefs = docPrefs_.get();
  canvas_->docServices.view = docPrefs_.get();
  SCanvasPrefs& c = canvas_->prefs;
  canvasPrefsFromProfile(prefs, c);
  // The fill tools' range settings: the options panel edits them in place.
  c.fillSeed = {prefs.fillLimit, prefs.fillTarget != 0, prefs.fillAntiAlias};
  c.wandSeed = {prefs.wandLimit, prefs.wandTarget != 0, prefs.wandAntiAlias};
  toolForm_->toolOptions().bindSeeds(&c.fillSeed, &c.wandSeed);
  toolForm_->model().setPreferences({prefs.ToolFindNext, prefs.AutoFreeHand, prefs.CellExchange});
  applyToolPreferences();
  // Stored colours are 0x00BBGGRR; the tool window keeps pixels.
  auto pixelOf = [](uint32_t ref) {
    return 0xFF000000u | ((ref & 0xFFu) << 16) | (ref & 0xFF00u) | ((ref >> 16) & 0xFFu);
  };
  toolForm_->model().setFgColor(pixelOf(prefs.fgCol));
  toolForm_->model().setBgColor(pixelOf(prefs.bgCol));
  toolForm_->colourPanel()->applySamplerPreferences(static_cast<uint32_t>(prefs.ColorSampler), prefs.rgbPalBarFixed);
  toolForm_->navigatorPanel()->setCounterRotation(prefs.PreviewCounterRotate);
  // A record that is missing or cannot be read keeps its defaults.
  (void)toolForm_->penSettings().readPenSettings(appSettingsStore(), kProfileRoot);
  presetPrefs_ = std::make_unique<CProfilePresetPrefs>(prefs);
  toolForm_->setPresetPreferences(presetPrefs_.get(), {&prefs.EdtBrushListType, &prefs.EdtPenNibListType,
                                                       &prefs.EdtGradListType, &prefs.OptionListDblClick});
  toolForm_->setPresetPopupPreferences(
      {{&prefs.PopBrushListType, &prefs.PopBrushListWidth, &prefs.PopBrushListHeight, nullptr},
       {&prefs.PopPenNibListType, &prefs.PopPenNibListWidth, &prefs.PopPenNibListHeight, nullptr},
       {&prefs.PopGradListType, &prefs.PopGradListWidth, &prefs.PopGradListHeight, &prefs.PopGradPrevType}});
  toolForm_->loadPresetSets();
  // The variants chosen before the last exit and the lists' display styles.
  toolForm_->model().applyToolSubMode(prefs.ToolSubMode);
  toolForm_->setListStyles({prefs.SwathListType, prefs.BrushListType, prefs.LayerListType, prefs.MaskListType});
  restorePanelLayout(QByteArray::fromStdString(prefs.DockLayout));

  fileMru_ = std::make_unique<TMRUFileList>(makeFileMRUList());
  (void)fileMru_->load(appSettingsStore());  // false only for an unnamed list; a missing section leaves it empty
  fileMruMenu_ = new TMRUMenu(*fileMru_, this);
  fileMruMenu_->setFileMenu(actions_->recentFilesParent(), actions_->recentFilesMarker());
  connect(fileMruMenu_, &TMRUMenu::mruItemClicked, this, &TMainForm::handOverFile);

  prefs.saveWindowHook = [this](CAppProfile&) { storePreferences(); };
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick && watched == mdi_->viewport() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    actions_->updateAll();
    QAction* open = actions_->action(EAction::ActFileOpen);
    if (open != nullptr && open->isEnabled()) open->trigger();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::applyPreferenceEffects(uint32_t effects) {
  canvasPrefsFromProfile(appProfile(), canvas_->prefs);
  if ((effects & kEffectTools) != 0) applyToolPreferences();
  for (TDrawWindowWidget* w : drawWindows()) {
    TDrawWindow& window = w->window();
    TPaper& p = window.paper();
    if ((effects & kEffectGrid) != 0 && p.view().showGrid()) CDocCompose(p).setGridSize(true, docPrefs_->gridW(), docPrefs_->gridH(), true);
    if ((effects & kEffectUndo) != 0) (void)p.setUndoCount();  // a failure is reported by the document
    if ((effects & kEffectTitle) != 0) window.updateTitle();
    if ((effects & kEffectLayout) != 0) window.documentLayoutChanged(true);
    window.invalidateView();
    w->viewport()->update();
  }
}

void TMainForm::storePreferences() {
  CAppProfile& prefs = appProfile();
  // A maximised window keeps the place and size it is restored to, not
  // those of an earlier exit: unmaximised after the next start, it goes
  // back where the user had it.
  SMainWindowBounds b = currentBounds();
  prefs.mainWinMax = b.maximised;
  prefs.mainWinX = b.x;
  prefs.mainWinY = b.y;
  prefs.mainWinW = b.width;
  prefs.mainWinH = b.height;
  prefs.tabletType = tabletType_;
  prefs.DrawToolMode = drawToolMode_;
  auto refOf = [](uint32_t pixel) { return ((pixel >> 16) & 0xFFu) | (pixel & 0xFF00u) | ((pixel & 0xFFu) << 16); };
  prefs.fgCol = refOf(toolForm_->model().fgColor());
  prefs.bgCol = refOf(toolForm_->model().bgColor());
  prefs.ToolSubMode = toolForm_->model().toolSubMode();
  const TToolForm::SListStyles styles = toolForm_->listStyles();
  prefs.SwathListType = styles.swatches;
  prefs.BrushListType = styles.brushSet;
  prefs.LayerListType = styles.layers;
  prefs.MaskListType = styles.masks;
  prefs.ColorSampler = static_cast<int32_t>(toolForm_->colourPanel()->colorSamplerPreference());
  prefs.rgbPalBarFixed = toolForm_->colourPanel()->barsFixedPreference();
  prefs.PreviewCounterRotate = toolForm_->navigatorPanel()->counterRotation();
  const SCanvasPrefs& c = canvas_->prefs;
  prefs.fillLimit = c.fillSeed.limit;
  prefs.fillTarget = c.fillSeed.visible ? 1 : 0;
  prefs.fillAntiAlias = c.fillSeed.antiAlias;
  prefs.wandLimit = c.wandSeed.limit;
  prefs.wandTarget = c.wandSeed.visible ? 1 : 0;
  prefs.wandAntiAlias = c.wandSeed.antiAlias;
  if (!toolForm_->penSettings().writePenSettings(appSettingsStore(), kProfileRoot))
    debugOutput("the pen settings could not all be stored");
  // The start-up files chosen in the preferences stay unless the files in
  // use at exit are to become them.
  if (prefs.UseLastFile) toolForm_->storePresetFiles();
  QByteArray layout = panelLayout();
  prefs.DockLayout = layout.size() <= qsizetype(kMaxProfileText) ? layout.toStdString() : std::string();
  // The recent files go into the same write as the preferences: that one
  // write is over before the program lets a next start take its place.
  if (!fileMru_->save(appSettingsStore())) debugOutput("recent files: the list could not be saved");
}

std::function<QList<const QInputDevice*>()>& TMainForm::tabletDevices() {
  static std::function<QList<const QInputDevice*>()> devices;
  return devices;
}

void TMainForm::reopenTablet() {
  tablet_->close();
  // Without a tablet context the pointer's own events paint, without pressure.
  if (!tabletDisabled_ && tablet_->isLoaded()) (void)tablet_->open(this);
  updateTabletPanels();
}

void TMainForm::updateTabletPanels() {
  setStatusText(4, resText(tablet_->isOpen() ? kResStatusOn : kResStatusOff));
  setStatusText(5, QString::fromStdString(formatRes(kResStatusTablet, {int64_t(tabletType_) + 1})));
  setStatusText(6, resText(drawToolMode_ ? kResStatusTabletCoords : kResStatusOsCoords));
}

QMenu* TMainForm::statusPopup(int panel) const {
  switch (panel) {
    case 0: return popZoom_;
    case 1: return popRotate_;
    case 2: return popReso_;
    case 5: return popTabletType_;
    case 6: return popTabletMode_;
    default: return nullptr;
  }
}

void TMainForm::buildStatusPopups() {
  popZoom_ = new QMenu(this);
  for (const SZoomStep& step : kZoomMenuSteps) {
    QAction* a = popZoom_->addAction(QString::fromStdString(formatZoomStatus(float(step.ratio() * 100.0))));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, step] {
      TDrawWindowWidget* w = activeDrawWindow();
      if (!w || !w->window().isIdle()) return;
      if (step.num == step.den) {
        w->window().setZoomCentred(1, 1);
      } else {
        const TPaper& paper = w->window().paper();
        w->window().setZoomRatio(step.num, step.den, TPointF{paper.width() / 2.0f, paper.height() / 2.0f});
      }
    });
  }
  connect(popZoom_, &QMenu::aboutToShow, this, [this] {
    TDrawWindowWidget* w = activeDrawWindow();
    auto checked = w ? zoomMenuEntryFor(w->window().paper().view().zoomValue()) : std::nullopt;
    auto list = popZoom_->actions();
    for (int i = 0; i < list.size(); ++i) {
      list[i]->setEnabled(w && w->window().isIdle());
      list[i]->setChecked(checked && *checked == i);
    }
  });
  popRotate_ = new QMenu(this);
  for (float angle : kRotateMenuAngles) {
    QAction* a = popRotate_->addAction(QString::fromStdString(formatText("%d°", {int64_t(-angle)})));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, angle] {
      if (TDrawWindowWidget* w = activeDrawWindow()) w->window().setViewRotation(false, angle);
    });
  }
  connect(popRotate_, &QMenu::aboutToShow, this, [this] {
    TDrawWindowWidget* w = activeDrawWindow();
    auto list = popRotate_->actions();
    for (int i = 0; i < list.size(); ++i) {
      list[i]->setEnabled(w != nullptr);
      list[i]->setChecked(w && w->window().paper().view().angleDeg() == kRotateMenuAngles[size_t(i)]);
    }
  });
  popReso_ = new QMenu(this);
  auto* resoGroup = new QActionGroup(popReso_);
  for (uint32_t id : {kResPopResoSize, kResPopResoTotal, kResPopResoLayer, kResPopResoUndo}) {
    QAction* a = popReso_->addAction(resText(id));
    a->setCheckable(true);
    resoGroup->addAction(a);
    auto choice = SizePanelChoice(id - kResPopResoSize);
    a->setChecked(choice == sizeChoice_);
    connect(a, &QAction::triggered, this, [this, choice] { setSizePanelChoice(choice); });
  }
  popTabletType_ = new QMenu(this);
  for (int type : {0, 1}) {
    QAction* a = popTabletType_->addAction(resText(type == 0 ? kResPopTabletType1 : kResPopTabletType2));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, type] {
      if (!tablet_->isOpen()) return;
      tabletType_ = type;
      reopenTablet();
    });
  }
  popTabletMode_ = new QMenu(this);
  for (bool mode : {false, true}) {
    QAction* a = popTabletMode_->addAction(resText(mode ? kResPopTabletModeTablet : kResPopTabletModeOs));
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, mode] {
      if (!tablet_->isOpen()) return;
      drawToolMode_ = mode;
      reopenTablet();
    });
  }
  // Checks and enabled states follow the current settings each time one opens.
  connect(popTabletType_, &QMenu::aboutToShow, this, [this] {
    auto list = popTabletType_->actions();
    for (int i = 0; i < list.size(); ++i) {
      list[i]->setEnabled(tablet_->isLoaded());
      list[i]->setChecked(i == tabletType_);
    }
  });
  connect(popTabletMode_, &QMenu::aboutToShow, this, [this] {
    auto list = popTabletMode_->actions();
    for (int i = 0; i < list.size(); ++i) {
      list[i]->setEnabled(tablet_->isLoaded());
      list[i]->setChecked((i == 1) == drawToolMode_);
    }
  });
}

void TMainForm::handOverFile(const QString& absolutePath) {
  // Opened once the hand-over is answered: a message about the file must not
  // hold up the instance that handed it over. A modal window up is answered
  // first, and the text window closed: the file's window and messages never
  // come over them, nor take the input from the text window's loop.
  QTimer::singleShot(0, this, [this, absolutePath] {
    whenInputFree(this, [this, absolutePath] {
      if (openFile(absolutePath) == nullptr) return;
      dock_->bringToFront();
    });
  });
}

int TMainForm::showModalDialog(QDialog& dialog) {
  int result = QDialog::Rejected;
  if (!runModal([&] { result = dialog.exec(); })) return kMrCancel;
  // Qt answers Accepted (1) and Rejected (0); callers test for OK.
  return result == QDialog::Accepted ? kMrOk : kMrCancel;
}

bool TMainForm::runModal(const std::function<void()>& show) {
  if (modalDialogOpen_ || canvas_->textLoopRunning) return false;
  modalDialogOpen_ = true;
  canvas_->modalRunning = true;
  show();
  canvas_->modalRunning = false;
  modalDialogOpen_ = false;
  return true;
}

void TMainForm::newDocumentCommand() {
  SNewDocumentSettings settings;
  settings.fileName = canvas_->untitledName();
  // The dialog keeps five user presets; the preferences store them from the
  // second slot on.
  CAppProfile& prefs = appProfile();
  std::array<SPaperPreset, kUserPaperPresetCount> presets{};
  for (size_t i = 0; i < presets.size(); ++i) presets[i] = prefs.paper[i + 1];
  bool ok = false;
  if (!runModal([&] { ok = showNewDocumentDialog(this, settings, presets); })) return;
  for (size_t i = 0; i < presets.size(); ++i) prefs.paper[i + 1] = presets[i];
  if (!ok) return;
  if (!newDrawWindow(QString::fromStdString(settings.fileName), settings.width, settings.height, settings.resolution,
                     settings.transparent))
    showWarning(resString(66542));
}

void TMainForm::setStatusText(int panel, const QString& text) { status_->setPanelText(panel, text); }

void TMainForm::showZoomStatus(float percent) { setStatusText(0, QString::fromStdString(formatZoomStatus(percent))); }

void TMainForm::showAngleStatus(float degrees) {
  setStatusText(1, QString::fromStdString(formatAngleStatus(degrees)));
}

void TMainForm::showSizeStatus() {
  TDrawWindowWidget* w = activeDrawWindow();
  if (!w) return setStatusText(2, QString());
  const TPaper& paper = w->window().paper();
  if (sizeChoice_ == SizePanelChoice::ImageSize)
    return setStatusText(2, QString::fromStdString(formatImageSizeStatus(paper.width(), paper.height())));
  uint64_t layerBytes = 0, undoBytes = 0;
  uint64_t total = paper.memoryUsage(layerBytes, undoBytes);
  static constexpr uint32_t kLabels[] = {0, kResStatusMemory, kResStatusLayerMemory, kResStatusUndoMemory};
  uint64_t bytes = sizeChoice_ == SizePanelChoice::TotalMemory   ? total
                   : sizeChoice_ == SizePanelChoice::LayerMemory ? layerBytes
                                                                  : undoBytes;
  setStatusText(2, QString::fromStdString(formatMemoryStatus(resString(kLabels[size_t(sizeChoice_)]), bytes)));
}

void TMainForm::setSizePanelChoice(SizePanelChoice choice) {
  sizeChoice_ = choice;
  showSizeStatus();
}

void TMainForm::setTitle(const QString& title) {
  setWindowTitle(title);
  QGuiApplication::setApplicationDisplayName(QString());
}

void TMainForm::applyBounds(const SMainWindowBounds& b) {
  QRect g = geometry();
  // Without a stored size the window opens at three quarters of its screen.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect avail = screen->availableGeometry();
    if (b.width < 0) g.setWidth(avail.width() * 3 / 4);
    if (b.height < 0) g.setHeight(avail.height() * 3 / 4);
    if (b.x < 0 && b.y < 0) g.moveCenter(avail.center());
  }
  if (b.x >= 0) g.moveLeft(b.x);
  if (b.y >= 0) g.moveTop(b.y);
  if (b.width >= 0) g.setWidth(std::max(b.width, 200));
  if (b.height >= 0) g.setHeight(std::max(b.height, 150));
  setGeometry(g);
  keepControlOnScreen(*this);
  if (b.maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

SMainWindowBounds TMainForm::currentBounds() const {
  SMainWindowBounds b;
  b.maximised = isMaximized();
  QRect g = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  b.x = g.x();
  b.y = g.y();
  b.width = g.width();
  b.height = g.height();
  return b;
}

void TMainForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange) {
    // Told against what was told last, not against the event's old state:
    // the window manager's changes may come faster than their events, so an
    // event's old state can be the state before one already told, and the
    // last change would then go untold (the panels left hidden beside a
    // restored window).
    const bool now = windowState() & Qt::WindowMinimized;
    if (now != toldMinimised_) {
      toldMinimised_ = now;
      emit minimisedChanged(now);
    }
  }
  QMainWindow::changeEvent(event);
  // Minimised, the area lets its active window go; the document the user
  // worked in stays the one in front, as it does through any switch to
  // another window, and its commands and keys stay with it.
  if ((event->type() == QEvent::WindowStateChange || event->type() == QEvent::ActivationChange) &&
      !isMinimized() && isActiveWindow())
    reactivateFrontDocument();
}

void TMainForm::reactivateFrontDocument() {
  if (mdi_->activeSubWindow() != nullptr || frontDocument_.isNull()) return;
  if (!mdi_->subWindowList().contains(frontDocument_.data()) || !frontDocument_->isVisible()) return;
  mdi_->setActiveSubWindow(frontDocument_.data());
}

void TMainForm::setDocumentDialogs(std::unique_ptr<IDocumentDialogs> dialogs) {
  if (dialogs) dialogs_ = std::move(dialogs);
}

void TMainForm::setBatchMode(bool on) {
  // A batch run edits nothing by hand: every gated command stays shut.
  batchMode_ = on;
  canvas_->renderMode = on;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The text window's loop takes the input of every other window, a save
  // question's too: the text window closes first, as Cancel closes it, and
  // the close comes again once its loop has returned.
  if (runningTextWindow() != nullptr) {
    event->ignore();
    cancelTextWindow();
    afterTextWindowLoop(this, [this] { (void)close(); });  // a question may keep the program
    return;
  }
  if (!batchMode_) {
    // A replay step that lets the user in holds its window open, and so does
    // a scan under way: the replays stop as a stop request stops them, and
    // the close comes again once the step or the scan has returned.
    bool busy = scanning_;
    for (TDrawWindowWidget* w : drawWindows()) busy = busy || w->window().insideReplayStep();
    if (busy) {
      event->ignore();
      requestStop(std::exchange(stopClosed_, nullptr));
      return;
    }
    // Every question comes before anything closes: each modified document
    // (saved on Yes), then the modified preset sets, in order. Cancel at any
    // of them keeps the program and every document open.
    // The replays wait under the questions: a Cancel lets each go on as it
    // was, running or paused (one whose document was saved on Yes has
    // ended, as a save ends it).
    const QList<QMdiSubWindow*> subs = mdi_->subWindowList();
    std::vector<std::pair<QPointer<TDrawWindowWidget>, bool>> replays;
    for (QMdiSubWindow* sub : subs)
      if (auto* w = dynamic_cast<TDrawWindowWidget*>(sub->widget()); w != nullptr && w->window().isReplaying()) {
        replays.emplace_back(w, w->window().isReplayPaused());
        w->window().setReplayPause(true);
      }
    const auto keep = [&] {
      event->ignore();
      for (auto& [w, paused] : replays)
        if (w && w->window().isReplaying()) w->window().setReplayPause(paused);
    };
    for (QMdiSubWindow* sub : subs) {
      auto* w = dynamic_cast<TDrawWindowWidget*>(sub->widget());
      if (w == nullptr) continue;
      mdi_->setActiveSubWindow(sub);
      if (!w->window().closeQuery(TDrawWindow::ReplayOnNo::Pause)) return keep();
    }
    if (toolForm_ && !toolForm_->querySavePresets(appProfile().PresetSaveAsQuit)) return keep();
    // Every question answered: the replays left waiting end, reporting nothing.
    stopReplaysForQuit();
    for (QMdiSubWindow* sub : subs) {
      // Answered already: a No gives the changes up, so the window does not ask again.
      if (auto* w = dynamic_cast<TDrawWindowWidget*>(sub->widget())) w->window().setModified(false);
      if (!sub->close()) {
        event->ignore();
        return;
      }
    }
  }
  timer_.stop();
  event->accept();
}

void TMainForm::onTick() {
  // Whatever event the area let its active window go on (they come in no
  // fixed order as the window manager restores the main window), the
  // document in front is active again by the next tick.
  if (isActiveWindow() && !isMinimized()) reactivateFrontDocument();
  setStatusText(4, resText(tablet_->isOpen() ? kResStatusOn : kResStatusOff));
  showSizeStatus();
  emit ticked();
}

TDrawWindowWidget* TMainForm::activeDrawWindow() const {
  QMdiSubWindow* sub = mdi_->activeSubWindow();
  return sub ? dynamic_cast<TDrawWindowWidget*>(sub->widget()) : nullptr;
}

TDrawWindowWidget* TMainForm::frontDrawWindow() const {
  QMdiSubWindow* sub = mdi_->currentSubWindow();
  return sub ? dynamic_cast<TDrawWindowWidget*>(sub->widget()) : nullptr;
}

QList<TDrawWindowWidget*> TMainForm::drawWindows() const {
  QList<TDrawWindowWidget*> list;
  for (QMdiSubWindow* sub : mdi_->subWindowList())
    if (auto* w = dynamic_cast<TDrawWindowWidget*>(sub->widget())) list.push_back(w);
  return list;
}

TDrawWindowWidget* TMainForm::newDrawWindow(const QString& name, int width, int height, int dpi, bool transparent,
                                            FirstComposite first) {
  // A picture still read ahead holds the tile pool, which one thread uses
  // at a time: its read ends before a window's tiles are made.
  if (readAhead_ != nullptr) readAhead_->wait();
  TDrawWindowWidget* w = TDrawWindowWidget::createNew(*canvas_, name, width, height, dpi, transparent, nullptr, first);
  if (!w) return nullptr;
  w->saveDocument = [this](TDrawWindowWidget& window) { return saveDrawWindowInPlace(window); };
  bindReplayHost(*w);
  w->onZoomAndAngle = [this, w](float zoom, float degrees) {
    if (w != activeDrawWindow()) return;
    showZoomStatus(zoom);
    showAngleStatus(degrees);
  };
  QMdiSubWindow* sub = w->addToArea(*mdi_);
  // File > Close takes Ctrl+F4 and Ctrl+W: the sub-window's own menu keeps
  // its items but no keys, or Qt would find each key claimed twice and run
  // neither.
  if (QMenu* own = sub->systemMenu())
    for (QAction* item : own->actions()) item->setShortcuts({});
  connect(sub, &QObject::destroyed, this, [this, w] {
    forgetToolTarget(w);
    // Once the area has let the window go.
    QTimer::singleShot(0, this, [this] {
      if (!mdi_->subWindowList().isEmpty()) return;
      setStatusText(3, QString());
      // What the closed documents needed is not held for a next one beyond
      // a small reserve.
      releaseReusableMemory();
      emit lastDocumentClosed();
    });
  });
  // The window opens around its picture at 100 %, as far as the area allows.
  static const QIcon noIcon = [] {
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
  }();
  sub->setWindowIcon(noIcon);
  sub->show();
  // Beside a maximised window the area shows the new one maximised as well:
  // it keeps the whole area, as its neighbour did. Otherwise it goes to the
  // cascade of the free area, clear of the floating panels.
  if (!sub->isMaximized()) {
    const QRect free = freeDocumentRect();
    const TPoint at = cascade_.next(static_cast<int32_t>(mdi_->subWindowList().size()),
                                    TRect{free.left(), free.top(), free.right() + 1, free.bottom() + 1});
    sub->move(at.X, at.Y);
  }
  fitDrawWindow(*w, width, height);
  if (childWinMax_ && mdi_->subWindowList().size() == 1) sub->showMaximized();
  documentActivated();
  return w;
}

void TMainForm::fitDrawWindow(TDrawWindowWidget& w, int width, int height) {
  auto* sub = qobject_cast<QMdiSubWindow*>(w.parentWidget());
  if (sub == nullptr || sub->isMaximized()) return;
  // A replay fits its zoom to the window it starts in, which was made before
  // the picture's size was known: the window is sized for the picture at
  // 100 % first, and the zoom fitted again to what the window then is.
  const bool replay = w.window().isReplaying();
  if (replay) (void)w.window().setZoomCentred(1, 1);  // the view's zoom, nothing recorded
  // The picture at the view's zoom with a 40-pixel strip of the view
  // background around it, so that its edges can be seen and reached.
  constexpr int kViewMargin = 80;
  const double zoom = w.window().paper().view().zoomValue();
  const QSize shown(int(std::lround(width * zoom)) + kViewMargin, int(std::lround(height * zoom)) + kViewMargin);
  const QSize frame = sub->size() - w.viewport()->size();
  // As far as the free area reaches; a window the user moved over a panel
  // may still use the whole area.
  const QRect free = freeDocumentRect();
  QSize room(free.right() + 1 - sub->x(), mdi_->viewport()->height() - sub->y());
  if (sub->x() >= free.right()) room.setWidth(mdi_->viewport()->width() - sub->x());
  sub->resize(shown.grownBy(QMargins(0, 0, frame.width(), frame.height())).boundedTo(room));
  if (QLayout* layout = sub->layout()) layout->activate();  // the view takes its new size now
  // The preference fits every new or opened picture to its window.
  if (w.window().autoFitEnabled()) {
    w.window().zoomToFit(w.window().autoFitMayEnlarge());
    return;
  }
  // Otherwise the picture opens at the view's zoom, unless the room the
  // window has cannot show it there: then it is zoomed out to show all of
  // it, never left cut with no way to see the rest.
  const QSize view = w.viewport()->size();
  if (std::lround(width * zoom) > view.width() || std::lround(height * zoom) > view.height()) w.window().zoomToFit(false);
}

QRect TMainForm::freeDocumentRect() const {
  QWidget* area = mdi_->viewport();
  std::vector<TRect> panels;
  if (dock_) {
    for (int i = 0; i < dock_->count(); ++i) {
      const QWidget* f = dock_->floatForm(i);
      if (f == nullptr || !f->isVisible()) continue;
      const QRect g = f->frameGeometry();
      const QPoint tl = area->mapFromGlobal(g.topLeft());
      panels.push_back(TRect{tl.x(), tl.y(), tl.x() + g.width(), tl.y() + g.height()});
    }
  }
  const TRect r = freeDocumentArea(TRect{0, 0, area->width(), area->height()}, panels);
  return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
}

void TMainForm::arrangeDocumentWindows(EArrange how) {
  // The cascade keeps the windows' stacking, the active one in front in the
  // last place, where all of it shows, and every caption behind it in view;
  // the tiles follow the order the windows opened in.
  QList<QMdiSubWindow*> list;
  const auto order = how == EArrange::Cascade ? QMdiArea::StackingOrder : QMdiArea::CreationOrder;
  for (QMdiSubWindow* s : mdi_->subWindowList(order))
    if (!s->isMinimized()) list << s;
  if (list.isEmpty()) return;
  QMdiSubWindow* active = mdi_->activeSubWindow();
  if (how == EArrange::Cascade && active != nullptr && list.removeOne(active)) list << active;
  const QRect free = freeDocumentRect();
  const TRect area{free.left(), free.top(), free.right() + 1, free.bottom() + 1};
  const int32_t count = static_cast<int32_t>(list.size());
  // A step of at least a caption's height leaves each caption above the next window.
  const int32_t step = std::max(CWindowCascade::kStep, list.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, list.first()));
  const std::vector<TRect> places = how == EArrange::Cascade ? cascadeWindows(area, count, step)
                                                             : tileWindows(area, count, how == EArrange::TileHorizontally);
  for (int i = 0; i < list.size(); ++i) {
    const TRect& r = places[size_t(i)];
    list[i]->showNormal();
    list[i]->setGeometry(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    if (how == EArrange::Cascade) list[i]->raise();
  }
  if (active != nullptr && mdi_->activeSubWindow() != active) mdi_->setActiveSubWindow(active);
}

void TMainForm::lineUpMinimisedWindows() {
  // The minimised windows line up along the bottom of the area.
  int x = 0;
  const int bottom = mdi_->viewport()->height();
  for (QMdiSubWindow* s : mdi_->subWindowList()) {
    if (!s->isMinimized()) continue;
    s->move(x, bottom - s->height());
    x += s->width();
  }
}

void TMainForm::documentActivated() {
  if (QMdiSubWindow* sub = mdi_->activeSubWindow()) frontDocument_ = sub;
  TDrawWindowWidget* w = activeDrawWindow();
  bindToolTarget(w);
  // A message such as "Saved as ..." told of the document that was in front.
  if (w != nullptr && w != messageDocument_) {
    if (!messageDocument_.isNull()) setStatusText(3, QString());
    messageDocument_ = w;
  }
  if (w) {
    showZoomStatus(w->window().paper().view().zoomValue() * 100.0f);
    showAngleStatus(w->window().paper().view().angleDeg());
  } else {
    setStatusText(0, QString());
    setStatusText(1, QString());
  }
  showSizeStatus();
  actions_->updateAll();
}

void TMainForm::bindDocumentCommands() {
  TMainActions& a = *actions_;
  auto withWindow = [this](auto f) {
    return [this, f] {
      if (TDrawWindowWidget* w = activeDrawWindow()) f(*w);
    };
  };
  auto when = [this](auto pred) {
    return [this, pred] {
      TDrawWindowWidget* w = activeDrawWindow();
      return SActionState{w != nullptr && pred(*w)};
    };
  };
  auto idle = when([](TDrawWindowWidget& w) { return w.window().isIdle(); });
  a.bind(EAction::ActFileNew, [this] { newDocumentCommand(); }, [this] {
    TDrawWindowWidget* w = activeDrawWindow();
    return SActionState{!w || w->window().isIdle()};
  });
  // Undo and redo are enabled only when a step exists; a step that cannot
  // be taken leaves the picture as it was, and the document warns of a
  // recording that cannot follow. Clearing asks first and may be declined.
  a.bind(EAction::ActEditUndo, withWindow([](TDrawWindowWidget& w) { (void)w.undo(); }),
         when([](TDrawWindowWidget& w) { return w.canUndo(); }));
  a.bind(EAction::ActEditRedo, withWindow([](TDrawWindowWidget& w) { (void)w.redo(); }),
         when([](TDrawWindowWidget& w) { return w.canRedo(); }));
  a.bind(EAction::ActEditUndoClear, withWindow([](TDrawWindowWidget& w) {
           if (w.window().isIdle()) (void)w.clearUndo();
         }),
         when([](TDrawWindowWidget& w) { return w.canUndo() || w.canRedo(); }));
  a.bind(EAction::ActFileClose, [this] {
    if (QMdiSubWindow* sub = mdi_->activeSubWindow()) sub->close();
  }, idle);
  if (QAction* close = a.action(EAction::ActFileClose))
    close->setShortcuts({close->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W)});
  a.bind(EAction::ActViewZoomI, withWindow([](TDrawWindowWidget& w) { w.window().zoomAtClientCentre(true); }), idle);
  a.bind(EAction::ActViewZoomO, withWindow([](TDrawWindowWidget& w) { w.window().zoomAtClientCentre(false); }), idle);
  a.bind(EAction::ActViewZoomCancel, withWindow([](TDrawWindowWidget& w) {
           if (w.window().isIdle() && w.window().paper().view().zoomValue() != 1.0f) w.window().setZoomCentred(1, 1);
         }),
         when([](TDrawWindowWidget& w) { return w.window().isIdle() && w.window().paper().view().zoomValue() != 1.0f; }));
  a.bind(EAction::ActViewAtcualPixel, withWindow([](TDrawWindowWidget& w) {
           if (w.window().isIdle()) w.window().zoomToFit(true);
         }),
         when([](TDrawWindowWidget& w) { return w.window().canFitWindow(); }));
  const std::pair<EAction, float> rotations[] = {
      {EAction::ActViewRot0, 0.0f}, {EAction::ActViewRot90, -90.0f}, {EAction::ActViewRot180, -180.0f}, {EAction::ActViewRot270, -270.0f}};
  for (auto [name, angle] : rotations)
    a.bind(name, withWindow([angle = angle](TDrawWindowWidget& w) { w.window().setViewRotation(false, angle); }),
           when([](TDrawWindowWidget&) { return true; }));
}

void TMainForm::onStatusPanelClicked(int panel, QPoint at) {
  if (panel == 4) {
    // The tablet starts afresh: the tool window takes the active document
    // again and hands it the stroke parameters anew.
    reopenTablet();
    bindToolTarget(activeDrawWindow());
    if (toolForm_) toolForm_->model().pushStrokeParams();
    return;
  }
  // The zoom, rotation and size pop-ups need a document window.
  bool needsDocument = panel <= 2;
  bool haveDocument = mdi_->activeSubWindow() != nullptr;
  QMenu* menu = statusPopup(panel);
  if (!menu || (needsDocument && !haveDocument)) return;
  menu->popup(at);
}

void TMainForm::bindWindowCommands() {
  TMainActions& a = *actions_;
  a.bind(EAction::ActFileExit, [this] { close(); });
  // The arrangements move every document window: only while the active one
  // is idle (no drag, key move or tool's end under way in it), and, but for
  // minimising them all, with two windows or more.
  const struct {
    EAction name;
    qsizetype least;
    std::function<void()> run;
  } arrangements[] = {
      {EAction::WindowCascade1, 2, [this] { arrangeDocumentWindows(EArrange::Cascade); }},
      {EAction::WindowTileHorizontal1, 2, [this] { arrangeDocumentWindows(EArrange::TileHorizontally); }},
      {EAction::WindowTileVertical1, 2, [this] { arrangeDocumentWindows(EArrange::TileVertically); }},
      {EAction::WindowArrange1, 2, [this] { lineUpMinimisedWindows(); }},
      {EAction::WindowMinimizeAll1, 1,
       [this] {
         for (QMdiSubWindow* w : mdi_->subWindowList()) w->showMinimized();
       }},
  };
  for (const auto& c : arrangements) {
    auto allowed = [this, least = c.least] {
      const TDrawWindowWidget* w = activeDrawWindow();
      return w != nullptr && w->window().isIdle() && mdi_->subWindowList().size() >= least;
    };
    a.bind(c.name, [allowed, run = c.run] {
      if (allowed()) run();
    }, [allowed] { return SActionState{allowed()}; });
  }
  if (QMenu* docs = a.documentListMenu()) connect(docs, &QMenu::aboutToShow, this, &TMainForm::rebuildDocumentList);
}

void TMainForm::rebuildDocumentList() {
  QMenu* menu = actions_->documentListMenu();
  if (!menu) return;
  menu->clear();
  auto* group = new QActionGroup(menu);
  int n = 0;
  for (QMdiSubWindow* w : mdi_->subWindowList()) {
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
    a->setCheckable(true);
    a->setChecked(w == mdi_->activeSubWindow());
    group->addAction(a);
    connect(a, &QAction::triggered, this, [this, w] {
      if (w->isMinimized()) w->showNormal();
      mdi_->setActiveSubWindow(w);
    });
  }
  if (n == 0) menu->addAction(QStringLiteral("-"))->setEnabled(false);
}

}  // namespace pg
