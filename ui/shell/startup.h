#pragma once

namespace calvex {

class Windows;

// Runs the start-up sequence: on the first run creates the data folder with its marker, then shows
// the library window when a library exists, else the wizard. A failure is shown in a standard
// message box and no window opens; returns false then.
bool StartUp(Windows& windows);

}  // namespace calvex
