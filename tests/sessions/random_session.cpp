/*
 * Drives a random editing session against a drawing window and logs, after each operation, the
 * document's committed event count and a text fingerprint of the picture, so a replay can be
 * compared step by step. The constructor opens a new document. About one session in seven first
 * replays a random older recording into it, then adds a screen tone and logs step zero. run() then
 * draws weighted operation families, and each helper performs a random tool gesture, menu, layer,
 * transform, filter or edit action and returns a description and an applied flag. Merges pass
 * through checkedMerge, which compares the pixels shown below the merged run before and after. A
 * small mirror of the undo list tracks which recorded steps turned the selection on.
 */
#include "document/image_transform.h"
#include "document/layer_ops.h"
#include "sessions/random_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "brush/paint_param.h"
#include "brush/paint_param_kinds.h"
#include "brush/stroke_settings.h"
#include "brush/tone_list.h"
#include "canvas/pen_tools.h"
#include "core/blend_modes.h"
#include "core/planes.h"
#include "document/doc_compose.h"
#include "document/doc_recorder.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_fill.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/mask_ops.h"
#include "document/paper.h"
#include "document/paper_gradient.h"
#include "document/undo_kinds.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_table.h"
#include "io/thumbnail_document.h"
#include "record/event_store.h"
#include "io/legacy_document_fixture.h"
#include "replay/replay_fixture.h"
#include "sessions/older_document.h"

namespace pg::test {

// ---- generator ----------------------------------------------------------------------------------

uint32_t CSessionRng::next() {
  // The state moves by a fixed increment on each call, so one seed always yields the same
  // sequence. The shift-xor and multiply rounds below mix that counter into a well-spread 64-bit
  // value.
  uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // Only the upper 32 bits of the final mixed value are returned.
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// Returns a value in [lo, hi] inclusive. An empty or inverted range gives lo without drawing, so
// such a call consumes nothing from the stream and later draws stay where they were.
int32_t CSessionRng::range(int32_t lo, int32_t hi) {
  if (hi <= lo) return lo;
  // The span is computed in 64 bits so even the full int32 range, whose span is 2^32, cannot
  // overflow.
  const uint64_t span = uint64_t(int64_t{hi} - lo + 1);
  return static_cast<int32_t>(lo + int64_t(next() % span));
}

// Keeps the top 24 bits of a draw and divides by 2^24, giving a float in [0, 1) that is
// represented exactly. For example, a draw of 0xFFFFFFFF gives 16777215/16777216, never 1.
float CSessionRng::unit() { return float(next() >> 8) / float(1u << 24); }

// Maps a SessionOp to the label used in the session log. The table must follow the enum's order.
const char* sessionOpName(SessionOp op) {
  static const char* const names[] = {"tablet stroke", "mouse stroke", "gradient tool", "selection tool",
                                      "fill tool",     "seed tool",    "layer move tool", "menu command",
                                      "layer command", "transform",    "filter",          "undo",
                                      "redo",          "selection switch", "edit command",
                                      "merge command"};
  // Adding an operation to SessionOp without a name here fails to compile instead of reading past
  // the table.
  static_assert(std::size(names) == size_t(SessionOp::Count));
  return names[size_t(op)];
}

const std::vector<SKnownDivergence>& knownDivergences() {
  // Each row names what the session log calls the operation; the generator
  // leaves it out while `avoid` is on. Every operation replays alike now: a
  // row belongs here only while a divergence found is waiting for its fix.
  static const std::vector<SKnownDivergence> rows = {};
  // The table is static, so every caller gets the same rows.
  return rows;
}

// True only for a name matching a row of knownDivergences exactly whose `avoid` is set. It is
// never true when PIGMORA_REPLAY_ALL_OPS is exactly "1", which forces every operation.
bool avoidedOperation(const char* what) {
  // The environment variable is read once per process. Changing it later in the same run has no
  // effect.
  static const bool all = [] {
    const char* v = std::getenv("PIGMORA_REPLAY_ALL_OPS");
    return v != nullptr && std::strcmp(v, "1") == 0;
  }();
  if (all) return false;
  // With the table empty, this loop never matches and every operation is performed.
  for (const SKnownDivergence& row : knownDivergences())
    if (row.avoid && std::strcmp(row.what, what) == 0) return true;
  return false;
}

// ---- fingerprints -------------------------------------------------------------------------------

std::string sessionFingerprint(TPaper& doc) {
  // Starts from the text picture of the document. The composite hash line is added only for a
  // non-empty canvas with an allocated composite.
  std::string s = picture(doc);
  if (doc.width() > 0 && doc.height() > 0 && doc.composite().IsAllocated()) {
    // The whole canvas is recomposed first, so the hash reflects the current layers rather than
    // whatever was composed last.
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
    // Each pixel is folded into a 64-bit value by an xor and a multiply with a fixed constant, row
    // by row. Order matters, so two swapped pixels change the hash.
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < doc.composite().Height; ++y)
      for (int32_t x = 0; x < doc.composite().Width; ++x) h = (h ^ doc.composite().getPixel(x, y)) * 1099511628211ull;
    s += "composite " + std::to_string(h) + "\n";
  }
  return s;
}

// Walks both texts line by line and returns the first differing pair, formatted as expected then
// replayed. It returns an empty string when both end together with every line equal.
std::string firstDifference(const std::string& expected, const std::string& replayed) {
  std::istringstream a(expected), b(replayed);
  std::string la, lb;
  while (true) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    if (!ga && !gb) return {};
    // A text that ends early shows "(nothing)" for its missing line, so a replay with one extra
    // line is reported at that line.
    if (!ga) la = "(nothing)";
    if (!gb) lb = "(nothing)";
    // The !ga || !gb test makes a missing line a difference even if the other text literally holds
    // "(nothing)" there.
    if (la != lb || !ga || !gb) return "expected: " + la + "\n  replayed: " + lb;
  }
}

// ---- the tool window's gradient ---------------------------------------------------------------

CSessionGradientLink::CSessionGradientLink()
    : gradient_(CGradObj::CreateTwoColor(0x000000FFu, "session", 0x00FF8000u)) {}

// Replaces the tool window's gradient with a two-colour one of random colours and a random repeat:
// shape 0 to 3, mirror 0 or 1, count 1 to 3. If creation fails, the previous gradient stays and
// only the two colour draws were consumed.
void CSessionGradientLink::randomize(CSessionRng& rng) {
  std::unique_ptr<CGradObj> g = CGradObj::CreateTwoColor(rng.next() & 0xFFFFFFu, "session", rng.next() & 0xFFFFFFu);
  if (!g) return;
  SGradRepeat r;
  r.Shape = uint8_t(rng.range(0, 3));
  r.Mirror = uint8_t(rng.range(0, 1));
  r.Count = rng.range(1, 3);
  g->setRepeat(r);
  gradient_ = std::move(g);
}

// ---- the session ------------------------------------------------------------------------------

namespace {

// The families run() draws from, paired with kWeights. MergeCommand is absent, so it is reached
// only through the merge-heavy draw in run().
constexpr SessionOp kAllOps[] = {
    SessionOp::TabletStroke, SessionOp::MouseStroke, SessionOp::Gradient,      SessionOp::SelectShape,
    SessionOp::FillShape,    SessionOp::SeedTool,    SessionOp::LayerMoveTool, SessionOp::MenuCommand,
    SessionOp::LayerCommand, SessionOp::Transform,   SessionOp::Filter,        SessionOp::Undo,
    SessionOp::Redo,         SessionOp::SelectionSwitch, SessionOp::EditCommand};
// How often each family is drawn, in the order above.
constexpr int32_t kWeights[] = {10, 3, 2, 5, 3, 3, 1, 6, 6, 2, 4, 4, 2, 1, 2};
// The weights total 54, so TabletStroke (10) is drawn about 10 times in 54 and LayerMoveTool (1)
// about once in 54.
static_assert(std::size(kWeights) == std::size(kAllOps));

// The brush modes of the tool window (mode 3, the magic eraser, is a seed tool).
constexpr ToolMode kBrushModes[] = {ToolMode::Pencil,   ToolMode::PencilV3,   ToolMode::Eraser,
                                    ToolMode::EraserV3, ToolMode::Watercolour, ToolMode::WatercolourV3,
                                    ToolMode::Airbrush, ToolMode::AirbrushV3, ToolMode::Blur,
                                    ToolMode::Finger,   ToolMode::Stretch,    ToolMode::BlurV3,
                                    ToolMode::FingerV3, ToolMode::Burn,       ToolMode::Dodge,
                                    ToolMode::BurnV3,   ToolMode::DodgeV3};

// Builds the log suffix for the held keys in a fixed order. Shift with Alt gives "+shift+alt", and
// no keys give an empty string.
std::string keysName(uint32_t shift) {
  std::string s;
  if (shift & kShiftBit) s += "+shift";
  if (shift & kAltBit) s += "+alt";
  if (shift & kCtrlBit) s += "+ctrl";
  return s;
}

// -1 when the document has no mask manager, which the mask menu rows below must tolerate.
int32_t currentMask(TPaper& p) { return p.masks() ? p.masks()->current() : -1; }

}  // namespace

// Three generators come from one seed. rng_ drives the main choices, while penKinds_ and extra_
// use the seed xored with fixed values, so pen-kind and merge-heavy draws never shift the main
// stream of older seeds.
CRandomSession::CRandomSession(uint64_t seed, int32_t width, int32_t height)
    : seed_(seed), rng_(seed), penKinds_(seed ^ 0x9E4B1D5Eull), extra_(seed ^ 0x3E46F0ull) {
  // One session in three (a draw of 0 from 0 to 2) is merge-heavy. Such a session adds direct
  // merge commands in run() and biases new layers toward Normal mode.
  mergeHeavy_ = extra_.range(0, 2) == 0;
  // The shared services are wired before the window is built over them.
  shared_.useDocumentSeedFill();
  shared_.usePenRender(render_);
  shared_.docServices.gradients = &gradients_;
  window_ = std::make_unique<TDrawWindow>(shared_, &host_);
  window_->resize(SSize{360, 300});
  if (!window_->newDocument("session", width, height, 72)) std::abort();  // every session needs its document
  window_->activate();
  // The window is painted once so that the session starts from a drawn state.
  window_->paintPending();
  // Drawn apart from rng_, so that the sessions that start from a new
  // document stay what they were.
  CSessionRng older(seed ^ 0x01DE4D0Cull);
  // About one session in seven (a draw of 0 from 0 to 6) first replays an older recording. `older`
  // is a local stream, so this choice never consumes anything from rng_.
  if (older.range(0, 6) == 0) olderStart_ = continueOlderDocument(older, width, height);
  // A screen tone for the tone switch of strokes and fills.
  TChannel pattern;
  // An 8x8 pattern set to 255 where 3x + y is a multiple of 5 and to 30 elsewhere. For example,
  // (0,0) and (1,2) are 255 and (1,0) is 30.
  if (pattern.Resize(8, 8)) {
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) *pattern.pixelAt(x, y) = uint8_t((x * 3 + y) % 5 == 0 ? 255 : 30);
    // The tone is made current only when addTone returns 0, which the code takes as success.
    if (shared_.toolTones().addTone(pattern, 100, false, 1, 2) == 0) (void)shared_.toolTones().setCurrentIndex(0);
  }
  // Step zero records the starting events and picture, so the first operation has something to be
  // compared against. It always counts as applied.
  SSessionStep first;
  first.what = olderStart_ ? "older document" : "new document";
  first.applied = true;
  first.eventsAfter = eventsNow();
  first.pictureAfter = sessionFingerprint(doc());
  steps_.push_back(std::move(first));
}

CRandomSession::~CRandomSession() = default;

// Writes a legacy document holding one layer and the random recording, opens it as events and
// replays it to its end with the window active. It returns true only if saving, opening and replay
// all succeed, the last replay summary ends Normal and the window is then recording. In any other
// case the window is replaced by a fresh new document.
bool CRandomSession::continueOlderDocument(CSessionRng& rng, int32_t width, int32_t height) {
  const SOlderRecording recording = randomOlderRecording(rng, width, height);
  LegacyDocLayerData layer;
  // Every pixel of the single layer is 0xFFFFFF. The size_t product keeps large width x height
  // from overflowing int.
  layer.pixels.assign(size_t(width) * size_t(height), 0xFFFFFFu);
  const std::string path = files_.file("older.lgb");
  // An empty recording is refused before anything is written to disk.
  bool whole = !recording.bytes.empty() &&
               saveLegacyDocument(path, writeLegacyDocument(legacyHeader(width, height), {layer}, recording.bytes));
  // Event > Open, the window active while it plays, as a window just opened is.
  uint32_t now = 1000;
  whole = whole && window_->openLegacyDocumentEvents(path, now);
  if (whole) {
    window_->activate();
    // The guard caps the replay at a million steps so a replay that never ends cannot hang the
    // test. Such a replay still reports isReplaying and so is refused below.
    for (int guard = 0; guard < 1000000 && window_->isReplaying(); ++guard) (void)window_->replayStep(now += 8);
    whole = !window_->isReplaying() && !host_.summaries.empty() &&
            host_.summaries.back().kind == ReplayEndKind::Normal && window_->isRecording();
  }
  if (!whole) {
    // A window of its own, as the session would have had (every session
    // needs its document).
    window_ = std::make_unique<TDrawWindow>(shared_, &host_);
    window_->resize(SSize{360, 300});
    if (!window_->newDocument("session", width, height, 72)) std::abort();
    window_->activate();
  }
  window_->paintPending();
  // The log keeps the recording's description either way, and marks it when the recording was
  // refused.
  olderWhat_ = whole ? recording.what : "older document refused: " + recording.what;
  return whole;
}

namespace {

// The picture shown, every pixel.
std::vector<uint32_t> shownPicture(TPaper& doc) {
  // Composes the whole canvas and returns its pixels row by row, so index k is pixel (k % width, k
  // / width).
  CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.width(), doc.height()}, false);
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < doc.composite().Height; ++y)
    for (int32_t x = 0; x < doc.composite().Width; ++x) out.push_back(doc.composite().getPixel(x, y));
  return out;
}

// A Normal layer without dissolve. Only visible layers of this kind let a merged run be compared
// pixel for pixel.
bool plainNormal(const CLayerData& l) { return l.blendMode == lbmNormal && !l.dissolve; }

}  // namespace

// Runs `merge` and, when the run of `count` layers from `first` qualifies, compares the picture
// the layers up to the run show before and after. A channel moving by more than 2 adds a line to
// mergeFaults_. The merge's own result is returned, so the check never changes whether the step
// counts as applied.
bool CRandomSession::checkedMerge(const char* name, int32_t first, int32_t count, bool hiddenLeftOut,
                                  const std::function<bool()>& merge) {
  TPaper& p = doc();
  // Checked when the run's shown layers are Normal without dissolve: the
  // merged layer is then Normal too. The picture compared is the one the
  // layers up to the run show (the layers above it, whose modes may weigh
  // a difference up, are left out of both).
  bool checked = first >= 0 && count >= 1 && first + count <= p.layerCount();
  for (int32_t i = first; checked && i < first + count; ++i) {
    const CLayerData& l = *p.getLayer(i);
    // A hidden layer in the run disqualifies it unless hiddenLeftOut says the merge leaves hidden
    // layers out.
    if (!l.visible && !hiddenLeftOut) checked = false;
    if (l.visible && !plainNormal(l)) checked = false;
  }
  // The picture of the layers below `from`, the others hidden for the time.
  const auto shownBelow = [&p](int32_t from) {
    std::vector<bool> shown;
    for (int32_t i = from; i < p.layerCount(); ++i) {
      shown.push_back(p.getLayer(i)->visible);
      p.getLayer(i)->visible = false;
    }
    std::vector<uint32_t> picture = shownPicture(p);
    for (int32_t i = from; i < p.layerCount(); ++i) p.getLayer(i)->visible = shown[size_t(i - from)];
    return picture;
  };
  // Taken before the merge, with layers from just above the run hidden.
  const std::vector<uint32_t> before = checked ? shownBelow(first + count) : std::vector<uint32_t>{};
  const SSize size{p.width(), p.height()};
  const int32_t layersBefore = p.layerCount();
  const bool applied = merge();
  // A refused merge, an unchecked run or a changed canvas size skips the comparison, because the
  // two pixel arrays would not line up.
  if (!applied || !checked || SSize{p.width(), p.height()} != size) return applied;
  ++checkedMerges_;
  // The run became one layer at its bottom; the layers it left behind (the
  // hidden ones a merge of the visible layers keeps) are hidden.
  const int32_t above = first + 1 + (p.layerCount() - (layersBefore - count + 1));
  // Clamped so the first hidden index never passes the layer count.
  const std::vector<uint32_t> after = shownBelow(std::min(above, p.layerCount()));
  int32_t largest = 0, pixels = 0;
  size_t at = 0;
  for (size_t k = 0; k < before.size() && k < after.size(); ++k) {
    int32_t off = 0;
    // Takes the largest difference over the three low bytes of the pixel. The top byte is not
    // compared.
    for (int shift = 0; shift < 24; shift += 8)
      off = std::max(off, std::abs(int32_t(before[k] >> shift & 0xFF) - int32_t(after[k] >> shift & 0xFF)));
    // The tolerance of 2 absorbs rounding. A channel at 0x80 against 0x83 is counted, while 0x80
    // against 0x82 is not.
    if (off > 2) ++pixels;
    // Keeps the first pixel with the largest difference, whose position and colours go into the
    // message.
    if (off > largest) largest = off, at = k;
  }
  if (largest > 2) {
    std::ostringstream o;
    // The index is turned back into x,y through the canvas width, and both colours are printed in
    // hex.
    o << "seed " << seed_ << ", operation #" << steps_.size() << " '" << name << "' changed the picture by up to "
      << largest << " (" << pixels << " pixels; at " << at % size_t(size.W) << "," << at / size_t(size.W) << std::hex
      << " " << before[at] << " then " << after[at] << ")";
    mergeFaults_.push_back(o.str());
  }
  return applied;
}

// The committed event count, or 0 without an event store. Tool steps compare it before and after a
// gesture to decide whether they were applied.
uint32_t CRandomSession::eventsNow() {
  const CEventMngr* store = documentEventStore(doc());
  return store ? store->committedCount() : 0;
}

// Counts logged steps whose action was performed but not applied. Step zero always counts as
// applied.
int32_t CRandomSession::refused() const {
  return static_cast<int32_t>(std::count_if(steps_.begin(), steps_.end(), [](const SSessionStep& s) { return !s.applied; }));
}

// Attempts n steps. Each one that produces a description is logged with its applied flag, event
// count and fingerprint.
void CRandomSession::run(int32_t n) {
  int32_t total = 0;
  for (int32_t w : kWeights) total += w;
  for (int32_t i = 0; i < n; ++i) {
    std::string what;
    bool applied = false;
    const uint32_t eventsBefore = eventsNow();
    const bool selectionBefore = doc().selectionEnabled();
    SessionOp op = SessionOp::Count;
    // In merge-heavy sessions about 8% of steps go straight to a merge command. The decision is
    // drawn from extra_, so rng_ stays as in other sessions.
    if (mergeHeavy_ && extra_.chance(0.08f)) {
      op = SessionOp::MergeCommand;
      what = mergeCommand(applied);
    }
    // Up to 50 draws are tried until an operation returns a description. An empty one means it was
    // avoided or could not start.
    for (int guard = 0; guard < 50 && what.empty(); ++guard) {
      int32_t pick = rng_.range(0, total - 1);
      size_t k = 0;
      while (pick >= kWeights[k]) pick -= kWeights[k++];
      op = kAllOps[k];
      what = perform(op, applied);
    }
    // If all 50 draws come back empty the step is dropped from the log, so n counts attempts
    // rather than logged steps.
    if (what.empty()) continue;
    // The undo list as the session sees it: which recorded step turned the
    // selection on.
    if (op == SessionOp::Undo && applied && !undoMirror_.empty()) {
      redoMirror_.push_back(undoMirror_.back());
      undoMirror_.pop_back();
    } else if (op == SessionOp::Redo && applied && !redoMirror_.empty()) {
      undoMirror_.push_back(redoMirror_.back());
      redoMirror_.pop_back();
    } else if (op != SessionOp::Undo && op != SessionOp::Redo && eventsNow() > eventsBefore) {
      undoMirror_.push_back(!selectionBefore && doc().selectionEnabled());
      redoMirror_.clear();
    }
    SSessionStep step;
    step.what = what;
    step.applied = applied;
    step.eventsAfter = eventsNow();
    step.pictureAfter = sessionFingerprint(doc());
    steps_.push_back(std::move(step));
  }
}

// Dispatches one family. Each helper sets `applied` and returns its description, or an empty
// string to make run() draw again.
std::string CRandomSession::perform(SessionOp op, bool& applied) {
  applied = false;
  switch (op) {
    case SessionOp::TabletStroke: return tabletStroke(applied);
    case SessionOp::MouseStroke: return mouseStroke(applied);
    case SessionOp::Gradient: return gradient(applied);
    case SessionOp::SelectShape: return selectShape(applied);
    case SessionOp::FillShape: return fillShape(applied);
    case SessionOp::SeedTool: return seedTool(applied);
    case SessionOp::LayerMoveTool: return layerMoveTool(applied);
    case SessionOp::MenuCommand: return menuCommand(applied);
    case SessionOp::LayerCommand: return layerCommand(applied);
    case SessionOp::Transform: return transform(applied);
    case SessionOp::Filter: return filter(applied);
    case SessionOp::Undo:
      // An undo whose top entry turned the selection on is skipped while that operation is
      // avoided. undoMirror_ tells which recorded step is on top.
      if (!undoMirror_.empty() && undoMirror_.back() && avoidedOperation("undo of the first selection")) return {};
      applied = window_->undo();
      return "undo";
    // Redo is always attempted and logged, even with nothing to redo; `applied` then takes
    // whatever the window returns.
    case SessionOp::Redo: applied = window_->redo(); return "redo";
    case SessionOp::SelectionSwitch: return selectionSwitch(applied);
    case SessionOp::EditCommand: return editCommand(applied);
    case SessionOp::MergeCommand: return mergeCommand(applied);
    case SessionOp::Count: break;
  }
  return {};
}

TPoint CRandomSession::windowPoint(float x, float y) const {
  const TPointF p = window_->imageToClient(TPointF{x, y});
  return TPoint{static_cast<int32_t>(p.X + (p.X < 0 ? -0.5f : 0.5f)), static_cast<int32_t>(p.Y + (p.Y < 0 ? -0.5f : 0.5f))};
}

// Picks a point reaching an eighth of the size beyond each edge, so tools also work partly off the
// canvas. A width of 80 gives x in [-10, 91).
TPoint CRandomSession::randomPoint() {
  const int32_t w = doc().width(), h = doc().height();
  return windowPoint(float(rng_.range(-w / 8, w + w / 8)) + rng_.unit(), float(rng_.range(-h / 8, h + h / 8)) + rng_.unit());
}

// The left button bit is held through every move and dropped on release. The path must hold at
// least one point.
void CRandomSession::drag(const std::vector<TPoint>& path, uint32_t shift) {
  window_->mouseDown(PointerButton::Left, shift | kLeftBit, path.front(), false);
  for (size_t i = 1; i < path.size(); ++i) window_->mouseMove(shift | kLeftBit, path[i]);
  window_->mouseUp(PointerButton::Left, shift, path.back());
}

// For a double click, the double bit and flag go on the press only.
void CRandomSession::click(TPoint p, uint32_t shift, bool doubleClick) {
  window_->mouseDown(PointerButton::Left, shift | kLeftBit | (doubleClick ? kDoubleBit : 0u), p, doubleClick);
  window_->mouseUp(PointerButton::Left, shift, p);
}

// Sets a random aspect, angle and hard edge, and sometimes an image nib of 2 to 16 pixels each way
// filled with random bytes. It returns the log text for that nib, or an empty string. Every draw
// comes from penKinds_.
std::string CRandomSession::randomNib(TPaintParam& param) {
  std::ostringstream o;
  param.setAspect(0.2f + penKinds_.unit() * 0.8f);
  param.setAngle(penKinds_.unit() * 360.0f);
  param.setHardEdge(penKinds_.chance(0.2f));
  if (penKinds_.chance(0.4f) && !avoidedOperation("image nib")) {
    TChannel image;
    // A failed resize ends the nib without an image, but the aspect, angle and edge already set
    // stay on the parameters.
    if (!image.Resize(penKinds_.range(2, 16), penKinds_.range(2, 16))) return {};
    for (int32_t y = 0; y < image.Height; ++y)
      for (int32_t x = 0; x < image.Width; ++x) *image.pixelAt(x, y) = uint8_t(penKinds_.next());
    param.setNibImage(&image);
    param.setNibScale(0.05f + penKinds_.unit() * 3.0f);
    o << " image nib " << image.Width << "x" << image.Height;
  }
  return o.str();
}

// Selects a random brush mode, fills paint parameters from rng_ and applies them to the stroke
// through the pen tools, then sets colours and keep-alpha. It returns an empty string if the mode,
// kind, pen tools or engine can't be set, and the stroke helpers then return empty too.
std::string CRandomSession::randomBrush() {
  const ToolMode mode = kBrushModes[rng_.range(0, int32_t(std::size(kBrushModes)) - 1)];
  if (!shared_.selectMode(mode)) return {};
  TStroke& s = shared_.toolStroke();
  // The brush list's paint method of the mode's kind, as its editor sets
  // it; the tool window hands it to the stroke settings.
  uint8_t paintKind = 0;
  // The paint kind starts as the one matching the stroke's kind. A stroke kind without one ends
  // the brush.
  if (!paintKindOfStrokeKind(paintKind, s.kind)) return {};
  // At times a pen-method kind of the brush list instead, painted by the
  // document's pen engine.
  if (penKinds_.chance(0.3f) && !avoidedOperation("pen-method stroke"))
    paintKind = uint8_t(9 + penKinds_.range(0, 8));
  // After the pen-method draw above, paintKind is 9 to 17. Otherwise it is the stroke kind's own
  // paint kind.
  TPaintParam param(paintKind);
  param.setOpacity(0.1f + rng_.unit() * 0.9f);
  param.setSize(1.0f + rng_.unit() * 24.0f);
  param.setMinSize(rng_.unit());
  param.setGamma(0.2f + rng_.unit() * 3.0f);
  param.setEffect(rng_.unit() * 100.0f);
  param.setEnv(rng_.unit() * 100.0f);
  param.setSpeed(rng_.unit() * 100.0f);
  param.setSpacing(0.05f + rng_.unit());
  param.setFalloff(uint8_t(rng_.range(0, 4)));
  param.setPressureEdge(rng_.chance(0.3f));
  bool bySize = rng_.chance(0.5f);
  // Size-by-pressure is dropped for these four stroke kinds only while their row is avoided.
  const bool fixedRatioKind = s.kind == skWatercolor || s.kind == skBlur || s.kind == skEraser || s.kind == skBlur2;
  if (bySize && fixedRatioKind && avoidedOperation("size by pressure of watercolour, blur, eraser, blur 2"))
    bySize = false;
  param.setPressureSize(bySize);
  param.setPressureOpacity(rng_.chance(0.5f));
  param.setUseTone(rng_.chance(0.15f));
  param.setUseGradation(rng_.chance(0.15f) && !avoidedOperation("gradation stroke"));
  std::string nib;
  // Only paint kinds of family 2 get nib settings.
  if (paintKindFamily(paintKind) == 2) nib = randomNib(param);
  // The tool window hands the brush over and switches the engine by the
  // kind's family.
  CPenTools* tools = shared_.penTools();
  if (tools == nullptr) return {};
  // The engine level follows the family, 2 for family 2 and 1 for any other. It is selected before
  // the parameters are applied to the document's engine.
  shared_.penEngineLevel = paintKindFamily(paintKind) == 2 ? 2 : 1;
  if (!window_->selectPenEngine(shared_.penEngineLevel)) return {};
  tools->applyStrokeParams(param, s, doc().penEngine());
  // The tool panel: the colours and the keep-alpha switch.
  shared_.setMainColor(rng_.next() & 0xFFFFFFu);
  if (rng_.chance(0.3f)) shared_.setSecondColor(rng_.next() & 0xFFFFFFu);
  (void)s.setOpaqueMode(rng_.chance(0.2f), true);
  // The gradient is redrawn only when the stroke ended up using gradation.
  if (s.useGradation) gradients_.randomize(rng_);
  std::ostringstream o;
  // The log reads the stroke's resulting fields rather than the drawn values, so it shows what the
  // stroke settings took.
  o << "mode " << int(mode) << " paint kind " << int(paintKind) << nib << " kind " << int(s.kind) << " width " << s.WIDTH << (bySize ? " size-by-pressure" : "")
    << (s.ifTRANSPARENCY ? " opacity-by-pressure" : "") << (s.useTone ? " tone" : "")
    << (s.useGradation ? " gradation" : "") << (s.opaque ? " keep-alpha" : "");
  return o.str();
}

namespace {

// The current layer's rectangle in document coordinates.
TRect layerRect(TPaper& p) {
  // Offsets are subtracted: offsetX 10 on a 50-wide image gives Left -10 and Right 40. It returns
  // an empty rectangle without a layer or image.
  const CLayerData* l = p.currentLayer();
  if (l == nullptr || !l->image) return TRect{};
  return TRect{-l->offsetX, -l->offsetY, l->image->width() - l->offsetX, l->image->height() - l->offsetY};
}

}  // namespace

// Builds a random walk of 2 to 40 points that starts on a canvas pixel and moves up to about 12
// pixels a step. Pressure starts at 0.05 to 1 and drifts by less than 0.2 a step within [0.02, 1].
// The walk is sent as a press, moves and a zero-pressure release.
std::string CRandomSession::tabletStroke(bool& applied) {
  const std::string brush = randomBrush();
  if (brush.empty()) return {};
  const int32_t n = rng_.range(2, 40);
  float x = float(rng_.range(0, doc().width() - 1)), y = float(rng_.range(0, doc().height() - 1));
  float pressure = 0.05f + rng_.unit() * 0.95f;
  std::vector<TPointF> pts;
  std::vector<float> pressures;
  for (int32_t i = 0; i < n; ++i) {
    pts.push_back(TPointF{x, y});
    pressures.push_back(pressure);
    x += float(rng_.range(-12, 12)) + rng_.unit();
    y += float(rng_.range(-12, 12)) + rng_.unit();
    pressure = std::clamp(pressure + (rng_.unit() - 0.5f) * 0.4f, 0.02f, 1.0f);
  }
  const TRect lr = layerRect(doc());
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  for (const TPointF& p : pts) {
    minX = std::min(minX, p.X), minY = std::min(minY, p.Y), maxX = std::max(maxX, p.X), maxY = std::max(maxY, p.Y);
  }
  const float r = shared_.toolStroke().WIDTH;
  // The path's bounds, widened by the stroke width, must miss the layer rectangle on at least one
  // side. With layer Left 0, a path whose largest x is -30 and width 10 lies outside.
  const bool outside = maxX + r < float(lr.Left) || minX - r >= float(lr.Right) || maxY + r < float(lr.Top) ||
                       minY - r >= float(lr.Bottom);
  if (outside && avoidedOperation("stroke outside the layer")) return {};
  // Tilt reaches the pen switch of the main window, never the stroke: the
  // document window takes position and pressure.
  const uint32_t before = eventsNow();
  for (int32_t i = 0; i < n; ++i) {
    const TPoint wp = windowPoint(pts[size_t(i)].X, pts[size_t(i)].Y);
    window_->tabletInput(i == 0 ? TDrawWindow::TabletPhase::Press : TDrawWindow::TabletPhase::Move, float(wp.X),
                         float(wp.Y), pressures[size_t(i)], false, 0);
  }
  const TPoint last = windowPoint(pts.back().X, pts.back().Y);
  window_->tabletInput(TDrawWindow::TabletPhase::Release, float(last.X), float(last.Y), 0.0f, false, 0);
  // The stroke counts as applied only when it committed events.
  applied = eventsNow() != before;
  return "tablet stroke " + std::to_string(n) + " points, " + brush;
}

// A mouse drag of 2 to 12 points that starts on a canvas pixel and moves up to 30 client pixels a
// step, with no modifier keys or pressure.
std::string CRandomSession::mouseStroke(bool& applied) {
  const std::string brush = randomBrush();
  if (brush.empty()) return {};
  std::vector<TPoint> path;
  const int32_t n = rng_.range(2, 12);
  TPoint p = windowPoint(float(rng_.range(0, doc().width() - 1)), float(rng_.range(0, doc().height() - 1)));
  for (int32_t i = 0; i < n; ++i) {
    path.push_back(p);
    p.X += rng_.range(-30, 30);
    p.Y += rng_.range(-30, 30);
  }
  const uint32_t before = eventsNow();
  drag(path, 0);
  applied = eventsNow() != before;
  return "mouse stroke " + std::to_string(n) + " points, " + brush;
}

// Presses at the first point, moves to the second and releases at the third.
std::string CRandomSession::gradient(bool& applied) {
  if (avoidedOperation("gradient tool")) return {};
  if (!shared_.selectMode(ToolMode::Gradation)) return {};
  gradients_.randomize(rng_);
  const uint32_t before = eventsNow();
  drag({randomPoint(), randomPoint(), randomPoint()}, 0);
  applied = eventsNow() != before;
  return "gradient tool";
}

std::string CRandomSession::selectShape(bool& applied) {
  static constexpr ToolMode modes[] = {ToolMode::SelectRectangle, ToolMode::SelectEllipse, ToolMode::SelectPolygon,
                                       ToolMode::SelectFreehand};
  const ToolMode mode = modes[rng_.range(0, 3)];
  if (!shared_.selectMode(mode)) return {};
  // The combine mode comes from the held keys: none replaces, Shift adds,
  // Alt subtracts, both intersect.
  static constexpr uint32_t keys[] = {0, kShiftBit, kAltBit, kShiftBit | kAltBit};
  const uint32_t shift = keys[rng_.range(0, 3)];
  const uint32_t before = eventsNow();
  // n - 1 random vertices are clicked, then the last point is clicked and double-clicked to close.
  // For n = 3 that is clicks on two random points, then a click and a double click on a third.
  if (mode == ToolMode::SelectPolygon) {
    const int32_t n = rng_.range(3, 6);
    for (int32_t i = 0; i + 1 < n; ++i) click(randomPoint(), shift);
    const TPoint last = randomPoint();
    click(last, shift);
    click(last, shift, true);
  } else {
    std::vector<TPoint> path;
    // A rectangle or ellipse is a two-point drag, while freehand takes 3 to 10 points.
    const int32_t n = mode == ToolMode::SelectFreehand ? rng_.range(3, 10) : 2;
    for (int32_t i = 0; i < n; ++i) path.push_back(randomPoint());
    drag(path, shift);
  }
  applied = eventsNow() != before;
  return "selection tool " + std::to_string(int(mode)) + keysName(shift);
}

// Uses the same gestures as the selection shapes but without modifier keys, after setting a random
// colour, opacity 0.2 to 1, tone and keep-alpha.
std::string CRandomSession::fillShape(bool& applied) {
  static constexpr ToolMode modes[] = {ToolMode::FillRectangle, ToolMode::FillEllipse, ToolMode::FillPolygon,
                                       ToolMode::FillFreehand};
  const ToolMode mode = modes[rng_.range(0, 3)];
  if (!shared_.selectMode(mode)) return {};
  shared_.setMainColor(rng_.next() & 0xFFFFFFu);
  TStroke& s = shared_.toolStroke();
  s.setOpacity(0.2f + rng_.unit() * 0.8f);
  (void)s.setUseTone(rng_.chance(0.2f), true);
  (void)s.setOpaqueMode(rng_.chance(0.2f), true);
  const uint32_t before = eventsNow();
  if (mode == ToolMode::FillPolygon) {
    const int32_t n = rng_.range(3, 6);
    for (int32_t i = 0; i + 1 < n; ++i) click(randomPoint(), 0);
    const TPoint last = randomPoint();
    click(last, 0);
    click(last, 0, true);
  } else {
    std::vector<TPoint> path;
    const int32_t n = mode == ToolMode::FillFreehand ? rng_.range(3, 10) : 2;
    for (int32_t i = 0; i < n; ++i) path.push_back(randomPoint());
    drag(path, 0);
  }
  applied = eventsNow() != before;
  return "fill tool " + std::to_string(int(mode)) + (s.useTone ? " tone" : "") + (s.opaque ? " keep-alpha" : "");
}

// Clicks once on a canvas pixel with bucket fill, magic eraser or auto select. The seed settings
// go to the wand preferences for auto select and to the fill preferences otherwise, and only auto
// select draws combine keys.
std::string CRandomSession::seedTool(bool& applied) {
  static constexpr ToolMode modes[] = {ToolMode::BucketFill, ToolMode::MagicEraser, ToolMode::AutoSelect};
  const ToolMode mode = modes[rng_.range(0, 2)];
  if (mode == ToolMode::BucketFill && avoidedOperation("bucket fill")) return {};
  if (!shared_.selectMode(mode)) return {};
  SSeedSettings seed;
  seed.limit = rng_.range(0, 120);
  seed.visible = rng_.chance(0.3f);
  seed.antiAlias = rng_.chance(0.5f);
  (mode == ToolMode::AutoSelect ? shared_.prefs.wandSeed : shared_.prefs.fillSeed) = seed;
  shared_.setMainColor(rng_.next() & 0xFFFFFFu);
  static constexpr uint32_t keys[] = {0, kShiftBit, kAltBit, kShiftBit | kAltBit};
  const uint32_t shift = mode == ToolMode::AutoSelect ? keys[rng_.range(0, 3)] : 0;
  const uint32_t before = eventsNow();
  click(windowPoint(float(rng_.range(0, doc().width() - 1)), float(rng_.range(0, doc().height() - 1))), shift);
  applied = eventsNow() != before;
  return "seed tool " + std::to_string(int(mode)) + " limit " + std::to_string(seed.limit) +
         (seed.visible ? " visible" : "") + (seed.antiAlias ? " aa" : "") + keysName(shift);
}

// Drags the layer, or the layer with its selection, by up to 20 client pixels each way from a
// random point.
std::string CRandomSession::layerMoveTool(bool& applied) {
  if (avoidedOperation("layer move tool")) return {};
  const ToolMode mode = rng_.chance(0.5f) ? ToolMode::LayerMove : ToolMode::LayerMoveWithSelection;
  if (!shared_.selectMode(mode)) return {};
  const uint32_t before = eventsNow();
  const TPoint a = randomPoint();
  drag({a, TPoint{a.X + rng_.range(-20, 20), a.Y + rng_.range(-20, 20)}}, 0);
  applied = eventsNow() != before;
  return "layer move tool " + std::to_string(int(mode));
}

// Runs one random menu row on the current layer and mask indexes, which are read before the row is
// drawn. Rows that need more, such as a second layer to delete or an oversized layer to trim,
// return false instead of running. The row name is returned even when nothing was applied.
std::string CRandomSession::menuCommand(bool& applied) {
  TPaper& p = doc();
  TFlowImage& f = window_->flow();
  const int32_t layer = p.currentLayerIndex();
  const int32_t mask = currentMask(p);
  // `merge`: 1 merges down, 2 merges the visible layers (checkedMerge).
  struct SRow {
    const char* name;
    bool (*run)(TPaper&, TFlowImage&, int32_t layer, int32_t mask);
    int merge = 0;
  };
  static constexpr SRow rows[] = {
      {"ActImgFlipH", [](TPaper& p, TFlowImage& f, int32_t, int32_t) { return CImageTransform(p).transformAllInPlace(f, kUndoMirrorAll, true); }},
      {"ActImgFlipV", [](TPaper& p, TFlowImage& f, int32_t, int32_t) { return CImageTransform(p).transformAllInPlace(f, kUndoFlipAll, true); }},
      {"ActImgInvert", [](TPaper& p, TFlowImage& f, int32_t, int32_t) { return CImageTransform(p).transformAllInPlace(f, kUndoInvertAll, true); }},
      {"ActImgRot180", [](TPaper& p, TFlowImage& f, int32_t, int32_t) { return CImageTransform(p).transformAllInPlace(f, kUndoRotate180All, true); }},
      {"ActImgRot90", [](TPaper& p, TFlowImage& f, int32_t, int32_t) { return CImageTransform(p).rotateImage90(f, true, true); }},
      {"ActImgRot270", [](TPaper& p, TFlowImage& f, int32_t, int32_t) { return CImageTransform(p).rotateImage90(f, false, true); }},
      {"actLyrFlipLR", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CImageTransform(p).mirrorLayer(f, l, true); }},
      {"actLyrFlipTB", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CImageTransform(p).flipLayer(f, l, true); }},
      {"actLyrRot180", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CImageTransform(p).halfTurnLayer(f, l, true); }},
      {"ActLyrRot90", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CImageTransform(p).rotateLayer90(f, l, true, true); }},
      {"ActLyrRot270", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CImageTransform(p).rotateLayer90(f, l, true, false); }},
      {"ActLyrTrimOut",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t) {
         const CLayerData* d = p.getLayer(l);
         // Trim runs only when the layer reaches beyond the image.
         return d != nullptr && d->exceedsImage() && CLayerOps(p).cropLayer(&f, l, true);
       }},
      {"ActLyrDup", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CLayerOps(p).duplicateLayer(&f, l, true); }},
      {"ActLyrDel",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return p.layerCount() > 1 && CLayerOps(p).deleteLayerCmd(&f, l, true); }},
      {"ActLyrMergeD",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CLayerOps(p).canMergeDown(l) && CLayerOps(p).mergeDown(&f, l, true); },
       1},
      {"ActSelAll", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CMaskOps(p).maskFillAll(f, l, true); }},
      {"ActSelCancel", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CMaskOps(p).maskFillNone(f, l, true); }},
      {"ActSelInvert", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CMaskOps(p).maskInvert(f, l, true); }},
      {"ActSelExp1", [](TPaper& p, TFlowImage&, int32_t l, int32_t m) { return CMaskOps(p).inflateMask(l, true, m, true); }},
      {"ActSelCol1", [](TPaper& p, TFlowImage&, int32_t l, int32_t m) { return CMaskOps(p).inflateMask(l, false, m, true); }},
      {"ActMaskNew", [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) { return CMaskOps(p).newMask(f, l, m, true); }},
      {"ActMaskDup", [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) { return CMaskOps(p).duplicateMask(f, l, m, true); }},
      {"ActMaskDel",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) {
         // A mask is deleted only while more than one exists.
         return p.masks() && p.masks()->count() > 1 && CMaskOps(p).deleteMask(f, l, m, true);
       }},
      {"ActLyrClearA", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CLayerFill(p).fillLayerAlpha(f, l, 0, true); }},
      {"ActLyrFillA", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CLayerFill(p).fillLayerAlpha(f, l, 255, true); }},
      {"ActLyrInvertA", [](TPaper& p, TFlowImage& f, int32_t l, int32_t) { return CLayerFill(p).invertLayerAlpha(f, l, true); }},
      {"ActLyrSel2A", [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) { return CLayerFill(p).layerAlphaFromMask(f, l, m, true); }},
      {"ActLyrMergeV",
       [](TPaper& p, TFlowImage& f, int32_t, int32_t) {
         return CLayerOps(p).canMergeVisible(true, false) && CLayerOps(p).mergeVisible(&f, true, false, true);
       },
       2},
      {"ActLyrSelDup",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) {
         return CLayerFill(p).canLayerFromSelection() && CLayerFill(p).newLayerFromSelection(f, l, 0, true, m, true);
       }},
      {"ActLyrSelNew",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) {
         return CLayerFill(p).canLayerFromSelection() && CLayerFill(p).newLayerFromSelection(f, l, 0, false, m, true);
       }},
      {"ActMaskNewFromLyrD",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) { return CMaskOps(p).newMaskFromLayer(f, l, 0, 0, m, true); }},
      {"ActMaskNewFromLyrA",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) { return CMaskOps(p).newMaskFromLayer(f, l, 1, 0, m, true); }},
      {"ActMaskTrimOut",
       [](TPaper& p, TFlowImage& f, int32_t l, int32_t m) {
         // Needs a current mask that reaches beyond the canvas.
         return m >= 0 && p.masks()->exceedsCanvas(m) && CMaskOps(p).cropMask(f, l, m, true);
       }},
      {"ActViewCurLyr", [](TPaper& p, TFlowImage&, int32_t l, int32_t) { return CLayerOps(p).showOnlyLayer(l, true); }},
      {"ActViewAllLyr", [](TPaper& p, TFlowImage&, int32_t l, int32_t) { return CLayerOps(p).showAllLayers(l, true, true); }},
      {"ActViewNoLyr", [](TPaper& p, TFlowImage&, int32_t l, int32_t) { return CLayerOps(p).showAllLayers(l, false, true); }},
      {"ActViewFlipLyr", [](TPaper& p, TFlowImage&, int32_t l, int32_t) { return CLayerOps(p).flipLayerVisibility(l, true); }},
      {"ActLyrProtectA", [](TPaper& p, TFlowImage&, int32_t l, int32_t) { return CLayerOps(p).setProtectAlpha(l, -1, true); }},
  };
  // The row is drawn before canEdit, so a refused edit still consumes the same draw.
  const SRow& row = rows[rng_.range(0, int32_t(std::size(rows)) - 1)];
  if (!window_->canEdit(false, false, false)) return {};
  const auto run = [&] { return row.run(p, f, layer, mask); };
  // Merge down is checked over the current layer and the one below it. Merge visible is checked
  // over all layers, with hidden ones left out.
  if (row.merge == 1)
    applied = checkedMerge(row.name, layer - 1, 2, false, run);
  else if (row.merge == 2)
    applied = checkedMerge(row.name, 0, p.layerCount(), true, run);
  else
    applied = run();
  // Menu actions that applied report a layout change to the window.
  if (applied) window_->documentLayoutChanged(true);
  return row.name;
}

// Performs merge commands for merge-heavy sessions. The kind comes from extra_, and every kind
// goes through checkedMerge except the opaque one over non-white paper.
std::string CRandomSession::mergeCommand(bool& applied) {
  TPaper& p = doc();
  TFlowImage& f = window_->flow();
  const int32_t layer = p.currentLayerIndex();
  if (!window_->canEdit(false, false, false)) return {};
  CLayerOps ops(p);
  const int32_t kind = extra_.range(0, 3);
  switch (kind) {
    case 0:
      applied = checkedMerge("merge down", layer - 1, 2, false,
                             [&] { return ops.canMergeDown(layer) && ops.mergeDown(&f, layer, true); });
      break;
    case 1:
      applied = checkedMerge("merge visible", 0, p.layerCount(), true,
                             [&] { return ops.canMergeVisible(true, false) && ops.mergeVisible(&f, true, false, true); });
      break;
    case 2: {
      // Opaque over the bottom layer's neutral colour: over another paper
      // the picture changes, as it should.
      const auto merge = [&] { return ops.canMergeVisible(false, false) && ops.mergeVisible(&f, false, false, true); };
      // True when the paper colour's low 24 bits are all set.
      const bool whitePaper = (p.paperColor().pixel() & 0xFFFFFFu) == 0xFFFFFFu;
      applied = whitePaper ? checkedMerge("merge visible opaque", 0, p.layerCount(), true, merge) : merge();
      break;
    }
    default: {
      // The checked run is `layer` plus the linkGroupLength count. A count of 0 makes the merge
      // refuse.
      const int32_t linked = p.layers()->linkGroupLength(layer);
      applied = checkedMerge("merge link group", layer, linked + 1, true,
                             [&] { return linked > 0 && ops.mergeLinkGroup(&f, layer, linked + 1, true); });
      break;
    }
  }
  if (applied) window_->documentLayoutChanged(true);
  static const char* const names[] = {"merge down", "merge visible", "merge visible opaque", "merge link group"};
  // The names follow kind 0 to 3, and are returned whether or not the merge applied.
  return names[kind];
}

// Picks one of eleven layer actions with range(0, 10), and the default case covers 10. A layout
// change is reported only when the action applied.
std::string CRandomSession::layerCommand(bool& applied) {
  TPaper& p = doc();
  TFlowImage& f = window_->flow();
  const int32_t layer = p.currentLayerIndex();
  const int32_t count = p.layerCount();
  std::ostringstream o;
  switch (rng_.range(0, 10)) {
    case 0: {
      int32_t kind = rng_.range(0, 3);
      // In merge-heavy sessions half the new layers get lbmNormal as their kind.
      if (mergeHeavy_ && extra_.chance(0.5f)) kind = lbmNormal;
      applied = CLayerOps(p).newLayerCmd(&f, kind, true);
      o << "new layer kind " << kind;
      break;
    }
    case 1: {
      // Layer > New with its dialog's values.
      int32_t mode = rng_.range(0, int32_t(kLayerBlendModeCount) - 1);
      const int32_t opacity = rng_.range(0, 255);
      uint32_t colour = rng_.next() & 0xFFFFFFu;
      if (mergeHeavy_ && extra_.chance(0.5f)) mode = lbmNormal;
      // Merge-heavy sessions also draw the top byte of the colour from extra_, while other
      // sessions leave it zero.
      if (mergeHeavy_) colour |= extra_.next() & 0xFF000000u;
      applied = CLayerOps(p).newLayer(&f, layer + 1, true, p.layers()->nextLayerName(), colour, opacity, mode,
                           p.height(), p.width(), true);
      o << "new layer mode " << mode << " opacity " << opacity;
      break;
    }
    case 2: {
      int32_t opacity = rng_.range(0, 255);
      // Merge-heavy sessions sometimes set opacity to 0, giving merges layers that show nothing.
      if (mergeHeavy_ && extra_.chance(0.15f)) opacity = 0;
      applied = CLayerOps(p).setLayerOpacity(layer, opacity, true);
      o << "layer opacity " << opacity;
      break;
    }
    case 3: {
      // Every blend mode of the table.
      const int32_t mode = rng_.range(0, int32_t(kLayerBlendModeCount) - 1);
      applied = CLayerOps(p).setLayerBlendMode(layer, mode, true);
      o << "layer blend mode " << mode;
      break;
    }
    case 4: {
      const bool visible = rng_.chance(0.7f);
      applied = CLayerOps(p).setLayerVisible(layer, visible, true);
      o << "layer visible " << visible;
      break;
    }
    case 5: {
      const std::string name = "層" + std::to_string(rng_.range(0, 99));
      applied = CLayerOps(p).setLayerName(layer, name, true);
      o << "layer name";
      break;
    }
    case 6: {
      if (avoidedOperation("dissolve")) return {};
      const uint8_t amount = uint8_t(rng_.range(0, 255));
      applied = CLayerOps(p).setLayerEffect(layer, rng_.chance(0.7f), amount, true);
      o << "dissolve " << int(amount);
      break;
    }
    case 7: {
      // The layer list: a drag to another place.
      const int32_t to = rng_.range(0, count - 1);
      // A move to the layer's own place is not attempted and counts as not applied.
      applied = to != layer && CLayerOps(p).moveLayer(&f, layer, to, true);
      o << "move layer " << layer << " to " << to;
      break;
    }
    case 8: {
      // The layer list: a click on another layer.
      const int32_t to = rng_.range(0, count - 1);
      const uint32_t before = eventsNow();
      (void)CLayerOps(p).setCurrentLayer(&f, to);
      // The call's result is discarded, so committed events decide whether the click applied.
      applied = eventsNow() != before;
      o << "current layer " << to;
      break;
    }
    case 9: {
      // Layer > Link and Unlink: the layer with its group one level in or out.
      const bool in = rng_.chance(0.7f);
      // Linking is attempted only when the layer list allows the indent or outdent.
      applied = (in ? p.layers()->canIndent(layer) : p.layers()->canOutdent(layer)) && CLayerOps(p).linkLayer(&f, layer, in, true);
      o << (in ? "link layer " : "unlink layer ") << layer;
      break;
    }
    default: {
      // The mask list: a click on another mask.
      const int32_t masks = p.masks() ? p.masks()->count() : 0;
      // Without masks the case returns empty and run() draws again.
      if (masks < 1) return {};
      const int32_t to = rng_.range(0, masks - 1);
      applied = CMaskOps(p).activateMask(f, layer, to, true);
      o << "current mask " << to;
      break;
    }
  }
  if (applied) window_->documentLayoutChanged(false);
  return o.str();
}

std::string CRandomSession::transform(bool& applied) {
  TPaper& p = doc();
  TFlowImage& f = window_->flow();
  const int32_t layer = p.currentLayerIndex();
  std::ostringstream o;
  // `beyond` is false while "layer beyond the image" is avoided. Rotation is then skipped and
  // scaling stays at or below 100%.
  const bool beyond = !avoidedOperation("layer beyond the image");
  switch (rng_.range(0, 4)) {
    case 0: {
      if (!beyond) return {};
      const float angle = float(rng_.range(-179, 179)) + rng_.unit();
      applied = CImageTransform(p).rotateLayer(f, layer, true, angle);
      o << "rotate layer " << angle;
      break;
    }
    case 1: {
      const CLayerData* l = p.getLayer(layer);
      if (l == nullptr || !l->image) return {};
      // The scale is 30% to 180% of the layer's size (to 100% when not beyond), never below 1. A
      // 60-wide layer at 150 becomes 90.
      int32_t w = std::max(1, l->imageWidth() * rng_.range(30, beyond ? 180 : 100) / 100);
      int32_t h = std::max(1, l->imageHeight() * rng_.range(30, beyond ? 180 : 100) / 100);
      applied = CImageTransform(p).scaleLayer(f, layer, true, w, h);
      o << "scale layer " << w << "x" << h;
      break;
    }
    case 2: {
      const int32_t w = rng_.range(48, 120), h = rng_.range(40, 100);
      // Image sizes range from 48x40 to 120x100.
      applied = CImageTransform(p).scaleImage(f, w, h, 2, true);
      o << "image size " << w << "x" << h;
      break;
    }
    case 3: {
      const int32_t w = rng_.range(48, 120), h = rng_.range(40, 100), anchor = rng_.range(0, 8);
      // The anchor is one of nine positions, 0 to 8.
      applied = CImageTransform(p).resizeCanvas(f, w, h, anchor, true);
      o << "canvas size " << w << "x" << h << " anchor " << anchor;
      break;
    }
    default: {
      const uint32_t colour = rng_.next() & 0xFFFFFFu;
      // Only the low 24 bits of the paper colour are drawn.
      applied = p.setPaperColor(PaperColor::fromPixel(colour), true);
      o << "paper colour";
      break;
    }
  }
  if (applied) window_->documentLayoutChanged(true);
  return o.str();
}

namespace {

// The filters of the Filter menu whose dialog this session can fill: the
// table-driven dialogs and the filters without parameters.
std::vector<const SFilterEntry*> menuFilters() {
  // Keeps entries with a command, action and kernel. Entries with parameter bytes also need a
  // dialog definition the model can fill.
  std::vector<const SFilterEntry*> out;
  for (const SFilterEntry& e : filterTable()) {
    if (e.command == nullptr || e.action == nullptr || e.kernel == nullptr) continue;
    if (e.bytes != 0 && filterDialogFor(e.command) == nullptr) continue;
    out.push_back(&e);
  }
  return out;
}

}  // namespace

std::string CRandomSession::filter(bool& applied) {
  // The list is built once per process.
  static const std::vector<const SFilterEntry*> filters = menuFilters();
  if (filters.empty()) return {};
  const SFilterEntry& e = *filters[size_t(rng_.range(0, int32_t(filters.size()) - 1))];
  // A filter that can't run now returns empty, so run() draws again.
  if (!filterCanRunNow(e, doc().services())) return {};
  TPaper& p = doc();
  const CLayerData* layer = p.currentLayer();
  std::string values;
  // The dialog: every control set at random within its range, then OK.
  const FilterDialog dialog = [&](const SFilterEntry& entry, CFlt4Core&, std::vector<uint8_t>& params) {
    const SFilterDialogDef* def = filterDialogFor(entry.command);
    if (def == nullptr) return true;
    SFilterOpenInfo info;
    info.width = info.areaWidth = p.width();
    info.height = info.areaHeight = p.height();
    CFilterDialogModel model(*def, layer != nullptr ? uint8_t(layer->protectAlpha) : 0, rng_.next(), info);
    for (size_t i = 0; i < model.valueCount(); ++i) {
      const SFilterValueDef& v = def->values[i];
      // Picks a value in [minimum, maximum), truncated toward zero when the step is at least 1.
      // For example, -10..10 with unit 0.26 gives -4.8, which becomes -4.
      float x = v.minimum + rng_.unit() * (v.maximum - v.minimum);
      if (v.step >= 1.0f) x = float(int32_t(x));
      model.num(i).setValue(x);
      (void)model.controlChanged(kSenderValue + int32_t(i));
      // Logs the model's value after controlChanged, which may differ from x.
      values += " " + std::to_string(model.value(i));
    }
    for (size_t i = 0; i < def->checks.size(); ++i) {
      model.setCheck(i, rng_.chance(0.5f));
      (void)model.controlChanged(kSenderCheck + int32_t(i));
    }
    if (!def->choiceItems.empty()) {
      model.setChoice(rng_.range(0, int32_t(def->choiceItems.size()) - 1));
      (void)model.controlChanged(kSenderChoice);
    }
    // Colours get all alpha bits set, so each is opaque.
    for (size_t i = 0; i < model.colourCount(); ++i) model.setColour(i, 0xFF000000u | (rng_.next() & 0xFFFFFFu));
    params = model.record();
    return true;
  };
  const uint32_t before = eventsNow();
  const FilterResult r = filterCommand(p, window_->flow(), p.currentLayerIndex(), e, false, dialog);
  // The filter counts as applied only when it finished Done and committed events.
  applied = r == FilterResult::Done && eventsNow() != before;
  if (applied) window_->documentLayoutChanged(false);
  return std::string("filter ") + e.command + values;
}

// Toggles the selection's enabled state. The log reads the state afterwards, so a refused toggle
// logs the state that stayed.
std::string CRandomSession::selectionSwitch(bool& applied) {
  if (avoidedOperation("selection switch")) return {};
  TPaper& p = doc();
  applied = CMaskOps(p).enableMask(!p.selectionEnabled(), true);
  return std::string("selection switch ") + (p.selectionEnabled() ? "on" : "off");
}

// Half the time fills the current layer within the selection with a new drawing colour. Otherwise
// it deletes the selection using the paper colour, or clears the whole layer when no selection can
// be deleted.
std::string CRandomSession::editCommand(bool& applied) {
  TPaper& p = doc();
  TFlowImage& f = window_->flow();
  const int32_t layer = p.currentLayerIndex();
  if (rng_.chance(0.5f)) {
    // Edit > Fill (Insert) with the drawing colour within the selection.
    shared_.setMainColor(rng_.next() & 0xFFFFFFu);
    applied = CLayerFill(p).fillLayerColor(f, layer, shared_.mainColor(), shared_.toolStroke(), true, true);
    return "edit fill";
  }
  // Edit > Delete: the selected area, or the whole layer without a selection.
  if (CLayerFill(p).canDeleteSelection()) {
    applied = CLayerFill(p).deleteSelection(f, layer, p.paperColor().pixel(), shared_.toolStroke(), true, true);
    return "edit delete selection";
  }
  applied = CLayerFill(p).clearLayer(f, layer, true);
  return "edit clear layer";
}

}  // namespace pg::test
