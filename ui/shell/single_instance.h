#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace calvex {

// Keeps one running Calvex per data folder: two copies could each store a new entry at the same
// free number and overwrite each other's work. The first copy holds a lock on a file naming its
// process; a later one asks it to come to the front (a signal to that process) and ends.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // key names the data folder (its path); copies with the same key exclude each other.
  explicit SingleInstance(const QString& key);
  ~SingleInstance() override;

  // Takes the lock and starts listening; returns false when another copy holds it, or when the
  // lock file cannot be used. The system drops the lock of a copy that ends in any way, so a
  // killed copy leaves nothing to take over.
  bool Acquire();
  // Asks the copy that holds the lock to come to the front; returns false when none could be
  // asked.
  bool AskRunningToShow() const;
  // Runs when a later copy asks this one to come to the front.
  void OnShowRequest(std::function<void()> handler) { on_show_ = std::move(handler); }

 private:
  QString path_;
  int lock_ = -1;  // the lock file, open and locked while this copy holds the lock
  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> on_show_;
};

}  // namespace calvex
