#pragma once

#include <QColor>
#include <QRgb>

namespace calvex {

// Colours of the program, red, green, blue.
inline constexpr QRgb kBarGrey = qRgb(64, 64, 64);
inline constexpr QRgb kSlateBlue = qRgb(37, 64, 80);
inline constexpr QRgb kDialogBlue = qRgb(51, 88, 111);
inline constexpr QRgb kWhite = qRgb(255, 255, 255);
inline constexpr QRgb kBlack = qRgb(0, 0, 0);
inline constexpr QRgb kNavy = qRgb(0, 0, 64);
inline constexpr QRgb kDarkRed = qRgb(128, 0, 0);
inline constexpr QRgb kDarkGreen = qRgb(0, 64, 0);
inline constexpr QRgb kTeal = qRgb(0, 128, 128);
inline constexpr QRgb kStepBlue = qRgb(40, 58, 132);
inline constexpr QRgb kGreyedText = qRgb(160, 160, 160);

// Navigation-label colours of the main frame, also set by other windows.
inline constexpr QRgb MenuActiveColor = qRgb(255, 255, 128);
inline constexpr QRgb MenuIdleColor = qRgb(255, 255, 255);

// A sentinel for "no fill": the control shows what lies behind it.
inline constexpr QRgb kTransparent = 0x00000000u;

enum Align : int { kLeft = 0, kCentre = 1, kRight = 2 };

// How a control looks: font, colours, alignment and frame.
struct Look {
  const char* family = "Arial";
  double points = 8.25;
  bool bold = false;
  bool underline = false;
  QRgb text = kBlack;
  QRgb back = kTransparent;
  Align align = kLeft;
  bool border = false;
};

// The white bold Arial 9.75 labels that act as buttons on the windows' dark top bars.
inline constexpr Look kBarLook{"Arial", 9.75, true, false, kWhite, kTransparent, kCentre, false};
// The white Arial 9.75 texts of the borderless dialogs: titles on their strips and their messages.
inline constexpr Look kDialogTextLook{"Arial", 9.75,         false, false,
                                      kWhite,  kTransparent, kLeft, false};
// The bordered labels used as buttons in dialogs and beside input fields: black on white, the
// window colours the program was drawn with, whatever colours the desktop's theme gives (a dark
// theme's light text would vanish on the white face).
inline constexpr Look kButtonLook{"Arial", 9.75, false, false, kBlack, kWhite, kCentre, true};

}  // namespace calvex
