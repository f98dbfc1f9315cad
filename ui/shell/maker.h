#pragma once

// The maker's notice shown in the about window, kept in one place. The build reads the web address
// from here for the desktop metainfo and the package (cmake/ProjectAddress.cmake), so the window,
// the software centre and the package name the same site; the notice states the licence of the
// LICENSE file.
namespace calvex::maker {

inline constexpr char kCreditLine[] = "by the Calvex developers";
inline constexpr char kRightsNotice[] =
    "Copyright \u00a9 2026 the Calvex developers. Calvex is free software under the MIT License.";
inline constexpr char kWebAddress[] = "https://calvex.github.io/";

}  // namespace calvex::maker
