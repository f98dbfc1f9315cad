#pragma once

// The maker's notice shown in the about window, kept in one place.
namespace calvex::maker {

inline constexpr char kCreditLine[] = "by the Calvex developers";
inline constexpr char kRightsNotice[] =
    "Copyright \u00a9 2026 the Calvex developers. Calvex is free to use and to pass on.";
inline constexpr char kWebAddress[] = "https://calvex.example.org/";

}  // namespace calvex::maker
