#pragma once

#include <QPointer>
#include <map>
#include <typeindex>
#include <vector>

#include "engine/engine.h"
#include "ui/toolkit/window.h"

namespace calvex {

class MDIForm1;

// The one registry through which windows are loaded, shown, reached and unloaded. Reaching a
// window that is not loaded loads it first (its Load runs), and a child window then shows, as the
// windows rely on when they read one another's controls.
class Windows {
 public:
  Windows();
  ~Windows();
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  // The engine every window evaluates with; its message box is the standard one.
  Engine& engine() { return engine_; }

  // Creates the main frame (once) and returns it.
  MDIForm1& Frame();
  bool HasFrame() const { return !frame_.isNull(); }
  // The area of the frame below its strip that holds the child windows.
  QWidget& ClientArea();

  // Returns the window, loading it when it is not loaded.
  template <class W>
  W& Get() {
    if (auto* loaded = Find(typeid(W))) return static_cast<W&>(*loaded);
    auto* window = new W(*this);
    Adopt(typeid(W), window);
    return *window;
  }

  // Loads the window when needed, shows it and brings it to the front; the caller goes on at once.
  template <class W>
  W& Show() {
    W& window = Get<W>();
    Present(window);
    return window;
  }

  // Runs the window's unload handling and discards it; does nothing when it is not loaded.
  template <class W>
  void Unload() {
    Discard(typeid(W));
  }

  template <class W>
  bool IsLoaded() const {
    return Find(typeid(W)) != nullptr;
  }

  // Unloads every loaded window, children first, then the frame.
  void UnloadAll();

 private:
  CalvexWindow* Find(std::type_index type) const;
  void Adopt(std::type_index type, CalvexWindow* window);
  void Present(CalvexWindow& window);
  void Discard(std::type_index type);
  // Shows the child window in front and hides those it covers: a covered window takes no focus,
  // neither by Tab nor by typing, and a screen reader does not read it.
  void Uncover(CalvexWindow& front);

  Engine engine_;
  QPointer<MDIForm1> frame_;
  std::map<std::type_index, QPointer<CalvexWindow>> loaded_;
  // The child windows, the one in front last.
  std::vector<QPointer<CalvexWindow>> children_;
};

}  // namespace calvex
