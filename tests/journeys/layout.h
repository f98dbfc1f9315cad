#pragma once

#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QSize>

// Where the journeys look and press: the controls of each window they drive, in twips from that
// window's top-left (a child window's from the top-left of the frame's area below its strip), as
// the windows lay them out. Named after the controls, so a failure names what was pressed.
namespace journeys {

struct Spot {
  int left;
  int top;
  int width;
  int height;
};

inline constexpr int kTwipsPerPixel = 15;
inline constexpr QSize kScreen{1280, 1024};

// The rectangle in pixels, at a window's top-left on the screen.
QRect PixelRect(QPoint window, const Spot& spot);
// The pixel a person aims at: the middle of the control.
QPoint Aim(QPoint window, const Spot& spot);

// Colours the journeys look for.
inline constexpr QRgb kMenuActive = qRgb(255, 255, 128);
inline constexpr QRgb kMenuIdle = qRgb(255, 255, 255);
inline constexpr QRgb kBarGrey = qRgb(64, 64, 64);
inline constexpr QRgb kNavy = qRgb(0, 0, 64);
inline constexpr QRgb kDarkRed = qRgb(128, 0, 0);
inline constexpr QRgb kDarkGreen = qRgb(0, 64, 0);
inline constexpr QRgb kStepBlue = qRgb(40, 58, 132);

// The main frame: 9300 x 6060, a 495-high strip above the child windows.
namespace frame {
inline constexpr int kWidth = 9300;
inline constexpr int kHeight = 6060;
inline constexpr int kStripHeight = 495;
inline constexpr Spot kLibrary{240, 180, 735, 255};            // newer
inline constexpr Spot kNewEquation{1200, 180, 1455, 255};      // Label3
inline constexpr Spot kSimplifyEquation{3000, 180, 1695, 255};  // lblSimple
inline constexpr Spot kMinimise{8060, 200, 255, 255};          // lblMin
inline constexpr Spot kClose{8550, 180, 375, 255};             // closeme "X"
// Bare strip between "About" and the minimise glyph: handle, no label.
inline constexpr Spot kBareStrip{6000, 60, 1900, 375};
// The child area, below the strip.
inline constexpr Spot kChildArea{0, kStripHeight, kWidth, kHeight - kStripHeight};
}  // namespace frame

// The equation wizard (child window).
namespace wizard {
inline constexpr Spot kCompute{240, 120, 855, 345};        // lblDone
inline constexpr Spot kAddToLibrary{1440, 120, 1455, 345};  // lbl10
inline constexpr Spot kQuestion{1560, 720, 4815, 375};     // Label7
// The start of the question, left of where the simplify window's own heading begins.
inline constexpr Spot kQuestionStart{1560, 720, 900, 375};
inline constexpr Spot kField{1560, 1245, 4215, 420};       // Text1
inline constexpr Spot kNext{6000, 1320, 855, 345};         // lblNext
inline constexpr int kRowTops[] = {2535, 3045, 3540, 4065, 4575};
// The step text of row n, 1 to 5 (Label1 to Label5).
inline constexpr Spot Row(int n) { return {1440, kRowTops[n - 1], 4215, 375}; }
inline constexpr Spot kResult{6120, 5160, 1575, 375};  // Text2
}  // namespace wizard

// The wizard's message box (MessBox), a dialog of 4560 x 2040.
namespace message {
inline constexpr int kWidth = 4560;
inline constexpr int kHeight = 2040;
inline constexpr Spot kStrip{1000, 0, 3500, 495};  // lblTop, right of the title
inline constexpr Spot kText{240, 960, 4095, 255};  // lblMessage
inline constexpr Spot kClose{3480, 1560, 855, 345};
}  // namespace message

// The naming dialog (tims), 4560 x 2040 at first and 3360 high from its third screen on.
namespace naming {
inline constexpr int kWidth = 4560;
inline constexpr int kHeight = 2040;
inline constexpr int kTallHeight = 3360;
inline constexpr Spot kPrompt{240, 120, 3255, 375};  // lblStuff, also a drag handle
inline constexpr Spot kField{240, 840, 4095, 405};   // Text1, screens 1 and 2
inline constexpr Spot kLowField{240, 1300, 4095, 405};  // Text1, screen 3
inline constexpr Spot kNext{3480, 1560, 855, 345};      // lblClear, screens 1 and 2
inline constexpr Spot kLowNext{3480, 2880, 855, 345};   // lblClear, screens 3 and 4
inline constexpr Spot kLines{480, 1300, 3495, 1470};    // Text2, screen 4
}  // namespace naming

// The review window (Form2, child window).
namespace review {
inline constexpr Spot kContinueNew{240, 120, 1095, 345};   // cont1
inline constexpr Spot kContinueEdit{560, 120, 1095, 345};  // cont2 in the editing state
inline constexpr Spot kName{4200, 720, 2175, 375};         // Text1
inline constexpr Spot kDescription{4200, 1240, 3615, 375};  // Text6
inline constexpr Spot kEquation{4200, 1800, 4575, 375};    // Text2
inline constexpr Spot kVariables{5520, 2520, 3255, 1935};  // Text3
}  // namespace review

// The library window (Form1, child window).
namespace library {
inline constexpr Spot kSideBar{0, 480, 2055, 5085};  // Picture1, down to the frame's bottom
inline constexpr QRgb kSideBarColour = qRgb(37, 64, 80);
inline constexpr Spot kEdit{240, 120, 735, 255};       // Label3
inline constexpr Spot kDelete{1130, 120, 735, 255};    // deleteme
inline constexpr Spot kCompute{2160, 120, 975, 255};   // newer
// The title label of record k, 1 to 15 (lbl1 to lbl15), on the side bar that starts at 480.
inline constexpr Spot Title(int k) { return {240, 480 + 300 * k, 1695, 255}; }
inline constexpr Spot kSelectedTitle{2880, 720, 4575, 375};  // nLbl
inline constexpr Spot kEquation{2880, 1920, 4695, 450};      // bormula
inline constexpr Spot kVariables{4035, 3240, 3375, 1815};    // ident1
inline constexpr Spot kQuickHelp{8640, 5160, 285, 270};      // Image14
}  // namespace library

// The variable-entry dialog (MessBox2), 4560 x 2250.
namespace variables {
inline constexpr int kWidth = 4560;
inline constexpr int kHeight = 2250;
inline constexpr Spot kTitle{240, 120, 3240, 495};     // lblMessage, also a drag handle
inline constexpr Spot kEquation{240, 780, 4095, 375};  // Label2
inline constexpr Spot kEntry{1440, 1320, 1815, 375};   // Text2, later the result box Text4
inline constexpr Spot kNext{3360, 1800, 975, 345};     // Label1 "Next", later "Done"
inline constexpr Spot kSimplify{270, 1880, 855, 255};  // send
inline constexpr QRgb kEquationColour = qRgb(255, 128, 128);
}  // namespace variables

// The simplify window (Hlib, child window).
namespace simplify {
inline constexpr Spot kShowSteps{240, 120, 1095, 255};  // newer
inline constexpr Spot kField{2640, 1245, 4215, 420};    // Text1
inline constexpr int kRowTops[] = {1990, 2510, 3010, 3520, 4040, 4550};
// Row i, 0 to 5: its caption, group and answer (lblStep, lblFormula, lblAnswer).
inline constexpr Spot StepCaption(int i) { return {1800, kRowTops[i], 735, 255}; }
inline constexpr Spot Group(int i) { return {3000, kRowTops[i], 2055, 375}; }
inline constexpr Spot Answer(int i) { return {5400, kRowTops[i], 2055, 375}; }
}  // namespace simplify

// The delete confirmation (Form3), 4470 x 2025.
namespace confirm {
inline constexpr int kWidth = 4470;
inline constexpr int kHeight = 2025;
inline constexpr Spot kStrip{1000, 0, 3400, 495};  // Picture2, right of the title
inline constexpr Spot kDelete{1440, 1560, 1095, 345};
inline constexpr Spot kCancel{2880, 1560, 1095, 345};
}  // namespace confirm

}  // namespace journeys
