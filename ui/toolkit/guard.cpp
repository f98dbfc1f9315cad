#include "ui/toolkit/guard.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdlib>

#include "engine/engine.h"
#include "store/store.h"

namespace calvex {

namespace {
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
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok);
  box.exec();
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }
void SetStopHook(StopHook hook) { Stop() = std::move(hook); }

QString Describe(const std::exception& failure) {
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

bool RunSilently(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace calvex
