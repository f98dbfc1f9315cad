/*
 * Intercepts key presses on a text box through a Qt event filter that the box owns. Each typed
 * character, or Enter, goes to a handler, and whatever character it returns is inserted. Refuse
 * rings the bell, or calls the hook set by SetBeepHook, and returns 0 so a handler can drop a key.
 */
#include "ui/toolkit/key_filter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace calvex {

namespace {

class KeyFilter : public QObject {
 public:
  KeyFilter(QWidget* box, KeyHandler handler)
      : QObject(box), box_(box), handler_(std::move(handler)) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    char32_t typed = 0;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      typed = kEnterKey;
    } else {
      const QString text = key->text();
      if (text.isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
      const auto code = text.toUcs4();
      // Control characters below 32 and DEL come from editing keys such as Backspace, so they
      // reach the box unfiltered.
      if (code.size() != 1 || code[0] < 32 || code[0] == 127) return false;  // editing keys
      typed = code[0];
    }
    char32_t answer = 0;
    try {
      answer = handler_(typed);
    } catch (...) {
      // A failing key handler drops the key; the window's own handler decides what else happens.
      return true;
    }
    // An unchanged ordinary character goes on to the box; Enter is always consumed, so the box
    // never sees it.
    if (answer == typed && typed != kEnterKey) return false;
    // An answer of 0 or kEnterKey inserts nothing but still swallows the key.
    if (answer != 0 && answer != kEnterKey) {
      const QString replacement = QString::fromUcs4(&answer, 1);
      if (auto* line = qobject_cast<QLineEdit*>(box_)) line->insert(replacement);
      if (auto* multi = qobject_cast<QPlainTextEdit*>(box_)) multi->insertPlainText(replacement);
    }
    return true;
  }

 private:
  QWidget* box_;
  KeyHandler handler_;
};

}  // namespace

namespace {
// A function-local static, so the hook exists before any caller sets it.
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

char32_t Refuse() {
  if (BeepHook()) {
    BeepHook()();
  } else {
    QApplication::beep();
  }
  return 0;
}

void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

char32_t UpperCase(char32_t key) { return QChar::toUpper(key); }

void FilterKeys(QWidget* box, KeyHandler handler) {
  box->installEventFilter(new KeyFilter(box, std::move(handler)));
}

}  // namespace calvex
