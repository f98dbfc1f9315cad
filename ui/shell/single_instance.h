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
  enum class Outcome {
    Acquired,     // this copy holds the lock and listens for requests
    AnotherRuns,  // another copy holds it: ask that one to show itself, and end
    Failed,       // the lock could not be used at all; Failure() says why
  };

  // data_folder is the data folder's path in any spelling: copies whose paths lead to the same
  // folder, symbolic links followed, exclude each other. The lock file is ".calvex.lock" in the
  // data folder itself, whatever the environment.
  explicit SingleInstance(const QString& data_folder);
  ~SingleInstance() override;

  // Takes the lock and starts listening before it makes this copy known, so that no request can
  // arrive unhandled. The system drops the lock of a copy that ends in any way; the file of a
  // killed copy is taken over by the next, under the same name.
  Outcome Acquire();
  // Why Acquire failed, for the user: names the lock file and the cause.
  const QString& Failure() const { return failure_; }
  // The lock file's path.
  const QString& LockPath() const { return path_; }
  // Asks the copy that holds the lock to come to the front; returns false when none could be
  // asked.
  bool AskRunningToShow() const;
  // Runs when a later copy asks this one to come to the front.
  void OnShowRequest(std::function<void()> handler) { on_show_ = std::move(handler); }

 private:
  Outcome Fail(const QString& cause);
  void Listen();

  QString folder_;  // the folder the lock file lies in
  QString path_;
  QString failure_;
  int lock_ = -1;  // the lock file, open and locked while this copy holds the lock
  QSocketNotifier* notifier_ = nullptr;
  std::function<void()> on_show_;
};

}  // namespace calvex
