/*
 * Runs handlers and reports their failures. ShowMessage shows a modal box, unless a message hook
 * set through SetMessageHook takes the text. Describe turns an exception into the text shown.
 * RunOrStop ends the program on failure unless a stop hook is set, while RunOrTell reports the
 * failure and goes on. RunKeepingUnsynced turns a FolderNotSynced failure into warning text for
 * TellUnsynced, and RunSilently drops any failure.
 */
#include "ui/toolkit/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <cstdlib>

#include "engine/engine.h"
#include "store/store.h"
#include "ui/toolkit/window.h"

namespace calvex {

namespace {
// Function-local statics, so each hook is built on its first use.
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
StopHook& Stop() {
  static StopHook hook;
  return hook;
}
}  // namespace

void ShowMessage(const QString& text, const QString& title) {
  if (Hook()) {
    Hook()(text, title);
    return;
  }
  // The box belongs to the window the user is in, stays in front of it, and gives the keyboard
  // back to it, to the control that had it, when it closes.
  QWidget* opener = QApplication::activeWindow();
  // QPointer, because the window or the focused control may be destroyed while the box runs, in
  // which case ReturnKeyboard receives null.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  const QPointer<QWidget> owner = opener;
  auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, opener);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The keyboard starts on the button, not on the box around it.
  box->setDefaultButton(QMessageBox::Ok);
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  ok->setFocus(Qt::OtherFocusReason);
  // exec waits until the box closes, and WA_DeleteOnClose then deletes it.
  box->exec();
  ReturnKeyboard(owner, focus);
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }
void SetStopHook(StopHook hook) { Stop() = std::move(hook); }

QString Describe(const std::exception& failure) {
  // Known error types come first; any other exception shows its what() text, read as local 8-bit.
  if (const auto* store = dynamic_cast<const StoreError*>(&failure)) return store->Description();
  if (dynamic_cast<const OverflowError*>(&failure)) return QStringLiteral("Overflow");
  if (dynamic_cast<const ConversionError*>(&failure)) return QStringLiteral("Type mismatch");
  return QString::fromLocal8Bit(failure.what());
}

void RunOrStop(const std::function<void()>& handler) {
  QString description;
  try {
    handler();
    return;
  } catch (const std::exception& failure) {
    description = Describe(failure);
  } catch (...) {
    description = QStringLiteral("Unexpected failure");
  }
  // With a stop hook set, the hook gets the description and the program goes on; without one, the
  // error box is shown and the process exits with a failure status.
  if (Stop()) {
    Stop()(description);
    return;
  }
  QMessageBox::critical(nullptr, QStringLiteral("Calvex"), description);
  std::exit(EXIT_FAILURE);
}

bool RunOrTell(const std::function<void()>& handler, const QString& what_failed) {
  QString description;
  try {
    handler();
    return true;
  } catch (const std::exception& failure) {
    description = Describe(failure);
  } catch (...) {
    description = QStringLiteral("Unexpected failure");
  }
  ShowMessage(what_failed + QLatin1Char('\n') + description, QStringLiteral("Calvex"));
  return false;
}

// Only FolderNotSynced is caught, so other exceptions reach the caller. An empty result means the
// change raised no exception.
QString RunKeepingUnsynced(const std::function<void()>& change, const QString& what_was_done) {
  try {
    change();
    return {};
  } catch (const FolderNotSynced& unsynced) {
    return what_was_done +
           QStringLiteral(
               ", but this may not survive a power loss: the system could not confirm "
               "that it reached the disk.\n") +
           unsynced.Description();
  }
}

void TellUnsynced(const QString& told) {
  if (!told.isEmpty()) ShowMessage(told, QStringLiteral("Calvex"));
}

// Swallows every exception, including ones not derived from std::exception, and reports only
// success or failure.
bool RunSilently(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace calvex
