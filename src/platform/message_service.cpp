/*
 * Every message routine resolves its service through target(): the fallback while the batch flag
 * is set, otherwise the installed service or, when none is installed, the fallback. formatText
 * walks the format text once, handing each placeholder to parseFormatSpec. It rebuilds a printf
 * spec holding only the flags defined for that conversion, then writes the next value through
 * snprintf into a local buffer (%s is padded by hand instead). RecordingMessageService stores
 * every message and answers questions from its queue.
 */
#include "platform/message_service.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/debug_output.h"
#include "platform/format_directives.h"
#include "platform/string_table.h"

namespace pg {

namespace {

// Message texts break lines with carriage returns; a terminal wants line feeds.
std::string asLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A carriage return followed by a line feed is dropped and the line feed is kept; a lone one
    // becomes a line feed, so "a\rb\r\nc" gives "a\nb\nc".
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 == text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

// Used while no service is installed and in batch mode: nobody can answer.
class FallbackMessageService final : public MessageService {
 public:
  void warning(const std::string& text) override { debugOutput("warning: " + asLines(text)); }
  void information(const std::string& text) override { debugOutput("information: " + asLines(text)); }
  int question(const std::string& text, MessageButtons buttons) override {
    debugOutput("question (answered by default): " + asLines(text));
    return refusingAnswer(buttons);
  }
};

FallbackMessageService& fallback() {
  // Function-local statics are created on first use, so the routines work even before start-up
  // installs anything.
  static FallbackMessageService service;
  return service;
}

MessageService*& installed() {
  static MessageService* service = nullptr;
  return service;
}

bool& batchFlag() {
  static bool batch = false;
  return batch;
}

// The service the routines use right now.
MessageService& target() {
  // The flag is read on every call, so batch mode overrides an installed service without
  // uninstalling it.
  if (batchFlag()) return fallback();
  return messageService();
}

// A floating-point value for an integer conversion: truncated, clamped to the
// 64-bit range, NaN as 0 (the plain cast is undefined outside the range).
long long doubleToInteger(double d) {
  // Only NaN compares unequal to itself.
  if (!(d == d)) return 0;
  // 9.2233720368547758e18 is the edge of the long long range; at or beyond it the cast would be
  // undefined, so the limit is returned instead.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<long long>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(d);
}

}  // namespace

MessageService* setMessageService(MessageService* service) {
  // The previous service is returned so a caller can put it back, as ScopedMessageService does.
  MessageService* previous = installed();
  installed() = service;
  return previous;
}

MessageService& messageService() {
  MessageService* service = installed();
  return service ? *service : fallback();
}

void setMessageBatchMode(bool batch) { batchFlag() = batch; }

// Yes/No and Yes/No/Cancel both get kMrNo.
int refusingAnswer(MessageButtons buttons) { return buttons == MessageButtons::OkCancel ? kMrCancel : kMrNo; }

std::string warningCaption() { return formatText("%s (%s)", {resString(kResWarningCaption), kProductName}); }

void showWarning(const std::string& text) { target().warning(text); }
void showWarning(const std::string& text, const std::string& caption) { target().captionedWarning(text, caption); }
void showMessageBox(const std::string& text) { showWarning(text); }
void showInfo(const std::string& text) { target().information(text); }
int askYesNoCancel(const std::string& text) { return target().question(text, MessageButtons::YesNoCancel); }
int askConfirm(const std::string& text, MessageButtons buttons) { return target().question(text, buttons); }

std::string formatText(std::string_view format, const std::vector<FormatArg>& args) {
  std::string out;
  out.reserve(format.size() + 16);
  // next is the index of the value for the next placeholder.
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // "%%" writes a single percent sign and takes no value.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    const FormatSpec parsed = parseFormatSpec(format, i);
    const std::string_view written = parsed.written;
    const char conv = parsed.conversion;
    const std::string& flags = parsed.flags;
    const int width = parsed.width, precision = parsed.precision;
    // With no conversion character, the written rest is copied and formatting stops.
    if (conv == 0) {
      out.append(written);
      break;
    }
    // An unknown conversion, or one with no value left, stays as written without taking a value,
    // so that value goes to the following placeholder.
    if (std::string_view("diuxXceEfgGs").find(conv) == std::string_view::npos || next >= args.size()) {
      out.append(written);
      continue;
    }
    const auto& value = args[next].value();
    // Only what the C library defines for the conversion reaches snprintf:
    // '#' is undefined for d, i, u and c, '0' and a precision for c.
    const bool isChar = conv == 'c';
    const bool isDecimal = conv == 'd' || conv == 'i' || conv == 'u';
    std::string spec = "%";
    // The flags are tested in a fixed order; "#0" with d gives "%0", and with c only '-' is kept.
    for (char f : std::string_view("-+ #0")) {
      if (flags.find(f) == std::string::npos) continue;
      if (f == '#' && (isChar || isDecimal)) continue;
      if (isChar && f != '-') continue;
      spec += f;
    }
    if (width >= 0) spec += std::to_string(width);
    if (precision >= 0 && !isChar) spec += "." + std::to_string(precision);

    char buf[2 * kMaxFormatField + 64];
    int n = -1;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X':
      case 'c': {
        long long v;
        if (auto p = std::get_if<int64_t>(&value)) {
          v = *p;
        } else if (auto d = std::get_if<double>(&value)) {
          v = doubleToInteger(*d);
        } else {
          // A text given to a numeric conversion stays as written, but it still uses up its value.
          out.append(written);
          ++next;
          continue;
        }
        if (conv == 'c') {
          spec += 'c';
          // Only the low byte is printed: 321 gives 65, the character 'A'.
          n = std::snprintf(buf, sizeof buf, spec.c_str(), int(static_cast<unsigned char>(v)));
        } else if (conv == 'd' || conv == 'i') {
          spec += "lld";
          n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        } else {
          // u, x and X print the bits as unsigned, so -1 with %x gives ffffffffffffffff.
          spec += "ll";
          spec += conv;
          n = std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<unsigned long long>(v));
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': {
        double v;
        if (auto p = std::get_if<double>(&value)) {
          v = *p;
        } else if (auto q = std::get_if<int64_t>(&value)) {
          v = double(*q);
        } else {
          out.append(written);
          ++next;
          continue;
        }
        spec += conv;
        n = std::snprintf(buf, sizeof buf, spec.c_str(), v);
        break;
      }
      case 's': {
        // %s is built by hand instead of through snprintf, so a number given to %s is first turned
        // into text and the same precision and width rules apply to it.
        std::string text;
        if (auto p = std::get_if<std::string>(&value)) {
          text = *p;
        } else if (auto q = std::get_if<int64_t>(&value)) {
          text = std::to_string(*q);
        } else {
          std::snprintf(buf, sizeof buf, "%g", std::get<double>(value));
          text = buf;
        }
        // Precision cuts and width pads with spaces, on the right when '-' is set: "%5.2s" of
        // "abc" gives "   ab".
        if (precision >= 0 && size_t(precision) < text.size()) text.resize(size_t(precision));
        if (width >= 0 && text.size() < size_t(width)) {
          std::string pad(size_t(width) - text.size(), ' ');
          text = flags.find('-') != std::string::npos ? text + pad : pad + text;
        }
        out += text;
        ++next;
        continue;
      }
    }
    ++next;
    // snprintf returns the length it would have written, so the copy is limited to what fit in buf
    // before its terminating null.
    if (n > 0) out.append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
  }
  return out;
}

std::string formatRes(uint32_t id, const std::vector<FormatArg>& args) { return formatText(resString(id), args); }

void RecordingMessageService::warning(const std::string& text) {
  // A warning has no buttons; YesNo only fills the field.
  shown_.push_back({MessageKind::Warning, text, MessageButtons::YesNo, {}});
}

void RecordingMessageService::captionedWarning(const std::string& text, const std::string& caption) {
  shown_.push_back({MessageKind::Warning, text, MessageButtons::YesNo, caption});
}

void RecordingMessageService::information(const std::string& text) {
  shown_.push_back({MessageKind::Information, text, MessageButtons::YesNo, {}});
}

int RecordingMessageService::question(const std::string& text, MessageButtons buttons) {
  shown_.push_back({MessageKind::Question, text, buttons, {}});
  // Queued answers come first, in order; after that the set default is used, or the refusing
  // answer when the default is 0.
  if (!answers_.empty()) {
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  return defaultAnswer_ ? defaultAnswer_ : refusingAnswer(buttons);
}

}  // namespace pg
