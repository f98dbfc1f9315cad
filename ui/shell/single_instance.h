#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace calvex {

// Keeps one running Calvex per data folder: two copies could each store a new entry at the same
// free number and overwrite each other's work. The first copy holds a lock; a later one asks it
// to come to the front (a signal to the lock's owner) and ends.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // key names the data folder (its path); copies with the same key exclude each other.
  explicit SingleInstance(const QString& key);
  ~SingleInstance() override;

  // Takes the lock (a lock left by a killed copy is taken over) and starts listening; returns
  // false when another copy holds it.
  bool Acquire();
  // Asks the copy that holds the lock to come to the front; returns false when none could be
  // asked.
  bool AskRunningToShow() const;
  // Runs when a later copy asks this one to come to the front.
  void OnShowRequest(std::function<void()> handler) { on_show_ = std::move(handler); }

 private:
  QLockFile lock_;
  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> on_show_;
};

}  // namespace calvex
