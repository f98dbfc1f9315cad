#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace calvex {

// Shows a standard modal message box with one OK button and waits for it.
void ShowMessage(const QString& text, const QString& title);

// Replaces the message box, e.g. by a recorder in tests; an empty hook restores the real box.
using MessageHook = std::function<void(const QString& text, const QString& title)>;
void SetMessageHook(MessageHook hook);

// Replaces what stopping the program does (tests record instead of ending the process).
using StopHook = std::function<void(const QString& description)>;
void SetStopHook(StopHook hook);

// The description a user is shown for a failure.
QString Describe(const std::exception& failure);

// Runs a handler that has no failure handling of its own: a failure shows its description in a
// standard message box and ends the program with a non-zero status.
void RunOrStop(const std::function<void()>& handler);

// Runs a handler that stops at its first failing step and tells the user in a message box titled
// "Calvex": what failed, then the failure's description. Returns false when the handler failed.
bool RunOrTell(const std::function<void()>& handler, const QString& what_failed);

// Runs a change of the library and returns "" when it is safely on disk. A change that is in place
// but whose folder could not be synced (FolderNotSynced) is no failure: the returned text tells
// the user, after what_was_done, that it may not survive a power loss. Other failures pass on.
QString RunKeepingUnsynced(const std::function<void()>& change, const QString& what_was_done);
// Tells the user the text RunKeepingUnsynced returned, if any.
void TellUnsynced(const QString& told);

// Runs a handler that ends silently at its first failing step; the steps already done stay done.
// Returns false when the handler failed.
bool RunSilently(const std::function<void()>& handler);

}  // namespace calvex
