/*
 * Builds the four help windows, each a tool window whose labels, rule and pictures come from a
 * constant table of control rows handed to BuildControls. A row gives a name, a kind, left, top,
 * width and height, the text or picture name, and a look. After building, each constructor gives
 * its pictures spoken descriptions through DescribePictures, and the library and simplify help
 * also carry an accessible description of their keys. Sentences shared between windows are single
 * constants, so they read the same wherever they appear.
 */
#include "ui/shell/help_windows.h"

#include <initializer_list>

#include "ui/toolkit/access.h"
#include "ui/toolkit/controls.h"

namespace calvex {

namespace {

// kCaptionRed colours only the library help's example line; kTipBlue reaches the operator tips
// through kTip.
constexpr QRgb kCaptionRed = qRgb(192, 0, 0);
constexpr QRgb kTipBlue = qRgb(17, 64, 98);

// Shared looks, each a font family, point size, two flags and a text colour; kLine is read only
// for the colour of the library help's Line row.
constexpr Look kBody{"Arial", 9, false, false, kBlack};
constexpr Look kNote{"Arial", 8.25, false, false, kBlack};
constexpr Look kNavy975{"Arial", 9.75, false, false, kNavy};
constexpr Look kNavyBold{"Arial", 9.75, true, false, kNavy};
constexpr Look kRed975{"Arial", 9.75, false, false, kDarkRed};
constexpr Look kTip{"Arial", 9, false, false, kTipBlue};
constexpr Look kLine{"Arial", 9, false, false, kBlack};

// Shown at the foot of the library, simplify and wizard help.
constexpr char kTrigonometryNote[] =
    "Note: This version of Calvex calculates trigonometry in degrees only.";
// Sits beside the bulb picture in the simplify and wizard help.
constexpr char kOperatorTip[] = "You may type in your operators or click on an operator button.";
// How the engine computes, one example a rule; a test evaluates every example.
constexpr char kRules[] =
    "How Calvex computes: every bracket group is kept to four decimals, so (1/3)*3 gives .9999.\n"
    "Angles are in degrees, so SIN(30) gives .5. Powers go left to right, so 2^3^2 gives 64.\n"
    "A leading minus belongs to its number, so -2^2 gives 4; after a number it subtracts, so "
    "10-3^2 gives 1.";

// Labels given a width and no height wrap at that width; the widths keep the text beside the
// pictures.
constexpr Control kHelp1[] = {
    {"Label7",
     Kind::Label,
     240,
     240,
     4000,
     0,
     "Equation Library",
     {"Verdana", 14.25, true, false, kBarGrey}},
    {"Label1", Kind::Label, 360, 720, 3615, 3015,
     "The Equation Library allows you to organize and catalog your equations.\n"
     "Equation titles appear on the left side-bar. Click on a title to reveal the data you "
     "entered.\n"
     "You may edit your data by clicking the Edit menu item.\n"
     "You may also delete titles. Click on the title you wish to delete and click the Delete menu "
     "item.",
     kBody},
    {"Line1", Kind::Line, 360, 3840, 4080, 3840, "", kLine},
    {"Label5", Kind::Label, 240, 3960, 4800, 0, "Using your equation.", kNavyBold},
    {"Label2", Kind::Label, 360, 4440, 4800, 0, "To calculate your equation, click on Compute.",
     kBody},
    {"Label3", Kind::Label, 360, 4800, 4800, 0,
     "A dialog will show displaying each of the variables that were entered for the equation. ",
     kBody},
    {"Label4", Kind::Label, 360, 5400, 4800, 0,
     "Enter your numerical data for the variable after the equal sign, or ? to find that "
     "variable from the result you want.",
     kBody},
    {"Label6",
     Kind::Label,
     960,
     6120,
     3000,
     0,
     "Example:  x = 24",
     {"Arial", 9, false, false, kCaptionRed}},
    {"Label8", Kind::Label, 360, 6600, 4800, 0,
     "After all the variables have been entered, the equation will be calculated.", kBody},
    {"Label10", Kind::Label, 360, 7320, 9000, 0, kTrigonometryNote, kNote},
    {"Label11", Kind::Label, 360, 7620, 9900, 0, kRules, kNote},
    {"Image1", Kind::Image, 4440, 360, 6000, 3210, "help_library.png"},
    {"Image2", Kind::Image, 5280, 3960, 3750, 3120, "help_variables.png"},
};

// Edit help: every label ends by 240 + 4680 = 4920, left of the pictures that start at 5040 and
// 5160; the example lines are indented to 480 or 1560 under "Example:".
constexpr Control kStart[] = {
    {"Label3", Kind::Label, 240, 480, 4680, 0,
     "The Edit window allows you to make changes to your entries .", kBody},
    {"Label1", Kind::Label, 240, 1320, 4680, 0,
     "This feature is available from the Library window and is also utilized when sending an "
     "equation to the Library from the New Equation window.",
     kBody},
    {"Label2", Kind::Label, 240, 2520, 4680, 0,
     "Review your data and make desired changes. Click the Continue menu item to save and send to "
     "the Library.",
     kBody},
    {"Label5", Kind::Label, 240, 4200, 4680, 0, "Example:", kNavyBold},
    {"Label4",
     Kind::Label,
     480,
     4680,
     4440,
     0,
     "In the example, the equation has 2 of the same variable.",
     {"Arial", 9, false, false, kNavy}},
    {"Label6", Kind::Label, 1560, 5280, 3360, 0, "a = Fortran Data", kRed975},
    {"Label7",
     Kind::Label,
     480,
     5640,
     4440,
     0,
     "Although Calvex will be able to handle the data effectively, the second variable should be "
     "removed.",
     {"Arial", 9, false, false, kNavy}},
    {"Label8",
     Kind::Label,
     480,
     6600,
     4440,
     0,
     "Highlight the variable and backspace over it to remove. Be sure the blank line is also "
     "removed.",
     {"Arial", 9, false, false, kDarkRed}},
    {"Image1", Kind::Image, 5040, 240, 5250, 3375, "help_review.png"},
    {"Image2", Kind::Image, 5160, 4080, 4845, 2895, "help_review_variables.png"},
};

// Simplify help: labels end by 240 + 3720 = 3960, left of the pictures at 4080. The bulb, 180 by
// 240 at (360, 2700), has no dot in its name and so loads bulb.svg; the tip beside it starts at
// 720 to clear it. The lower picture ends at 3720 + 3375 = 7095, so the two notes from 7320 can
// run full width beneath it.
constexpr Control kSimple[] = {
    {"Label2", Kind::Label, 240, 360, 3720, 0,
     "The Simplify Equation window will simplify and show steps involved in an equation.",
     kNavy975},
    {"Label1", Kind::Label, 240, 1440, 3720, 0, "Enter an equation into the text field.", kRed975},
    {"Label3", Kind::Label, 240, 2040, 3720, 0, "Click the Show Steps menu item.", kRed975},
    {"Label9", Kind::Label, 720, 2640, 3240, 0, kOperatorTip, kTip},
    {"Label4", Kind::Label, 240, 4080, 3720, 0,
     "Each step of the equation will be displayed along with the answer for that step.", kNavy975},
    {"Label5", Kind::Label, 240, 5400, 3720, 0,
     "To send an equation to Simplify, click the Compute menu item in the Library window. After "
     "variables are entered and the equation solved, click on Simplify in the lower left of "
     "dialog.",
     kNavy975},
    {"Label10", Kind::Label, 240, 7320, 9000, 0, kTrigonometryNote, kNote},
    {"Label11", Kind::Label, 240, 7620, 9150, 0, kRules, kNote},
    {"Image3", Kind::Image, 360, 2700, 180, 240, "bulb"},
    {"Image2", Kind::Image, 4080, 120, 5250, 3375, "help_simplify.png"},
    {"Image1", Kind::Image, 4080, 3720, 5250, 3375, "help_simplify_steps.png"},
};

// Wizard help: the tall picture at left 3840 runs from top 120 to 7140, so each label above that
// ends by 3720, left of it; only the trigonometry note, at top 7320, runs under the picture.
constexpr Control kWizard[] = {
    {"Label1",
     Kind::Label,
     120,
     120,
     3600,
     0,
     "This example will show the steps in building the equation;\n((12 * 11) + 18) / 14.",
     {"Arial", 9.75, false, false, kBlack}},
    {"Label7", Kind::Label, 240, 960, 3480, 0, "Enter the first step for your equation.", kRed975},
    {"Label2", Kind::Label, 240, 1440, 3480, 0,
     "In the example, 12 is multiplied with 11:     12 * 11", kNavy975},
    {"Label3", Kind::Label, 240, 2160, 3480, 0, "Click the Next button.", kRed975},
    {"Label9", Kind::Label, 720, 2640, 3000, 0, kOperatorTip, kTip},
    {"Label4", Kind::Label, 240, 3360, 3480, 0, "The first step is listed in the table.", kNavy975},
    {"Label5", Kind::Label, 240, 3840, 3480, 0, "Enter the next step for your equation.", kRed975},
    {"Label6", Kind::Label, 240, 4320, 3480, 0,
     "You may click on a step to insert it in the field as needed. In the example, 18 is added "
     "after the first step. Therefore, click on the first step, then enter + 18. If 18 was to be "
     "added before the first step, enter  18 +, then click on the first step.",
     kNavy975},
    {"Label8", Kind::Label, 240, 6000, 3480, 0,
     "When finished, click the Compute button to calculate the equation. Click Add to Library to "
     "add the equation to the Library database.",
     kRed975},
    {"Label10", Kind::Label, 240, 7320, 9000, 0, kTrigonometryNote, kNote},
    {"Image2", Kind::Image, 360, 2760, 180, 240, "bulb"},
    {"Image1", Kind::Image, 3840, 120, 6930, 7020, "help_wizard.png"},
};

// What a screen reader says for a picture of the program's windows.
struct PictureWords {
  // The name of an Image row in the window's table.
  const char* picture;
  // The words handed to DescribePicture for that picture.
  const char* words;
};

// Each name is looked up among the given window's children, so it must match an Image row of that
// window's own table; "Image1" recurs between windows without clashing because each lookup starts
// at its own window.
void DescribePictures(QWidget* window, std::initializer_list<PictureWords> pictures) {
  for (const PictureWords& picture : pictures) {
    DescribePicture(Child(window, QString::fromLatin1(picture.picture)),
                    QString::fromLatin1(picture.words));
  }
}

}  // namespace

// The library and simplify help are taller than the other two by the lines that tell how Calvex
// computes.
Help1::Help1(Windows& windows) : CalvexWindow(windows, WindowKind::Tool, "Help1", 10530, 8400) {
  setWindowTitle(QStringLiteral("Library Help"));
  // Line1 runs from (360, 3840) to (4080, 3840), a level rule between the opening text and "Using
  // your equation."
  BuildControls(this, kHelp1);
  // The keys beyond the pictures' mouse, for whoever does not see the pictures; nothing shown.
  setAccessibleDescription(QStringLiteral(
      "By keyboard: F10 reaches the strip, Left and Right move along it and along the library's "
      "bar, Tab walks the titles and fields."));
  // Image rows carry no tip, so until this call their accessible name is only the row name, such
  // as "Image1".
  DescribePictures(
      this, {{"Image1",
              "Picture of the library window, its parts named: the equation titles, the equation's "
              "name, description, equation and variables, and Quick Help"},
             {"Image2", "Picture of the variable dialog before and after the last value"}});
}

// Unlike Help1 and frmSimple, the edit help sets no keyboard description.
Start::Start(Windows& windows) : CalvexWindow(windows, WindowKind::Tool, "Start", 10530, 7710) {
  setWindowTitle(QStringLiteral("Edit Help"));
  BuildControls(this, kStart);
  DescribePictures(
      this, {{"Image1", "Picture of the Edit window with one variable line given twice"},
             {"Image2", "Picture of the variable lines with the second copy selected, then gone"}});
}

frmSimple::frmSimple(Windows& windows)
    : CalvexWindow(windows, WindowKind::Tool, "frmSimple", 9630, 8355) {
  setWindowTitle(QStringLiteral("Simplify Equation Help"));
  BuildControls(this, kSimple);
  setAccessibleDescription(QStringLiteral(
      "By keyboard: Enter in the text field shows the steps, and Tab from the field reads each step "
      "with its answer."));
  // Image2 is the upper picture, at top 120, and Image1 the lower one, so the names here follow
  // the table, not the order on screen.
  DescribePictures(this, {{"Image2",
                           "Picture of the Simplify Equation window, arrows pointing to its "
                           "ShowSteps item and its text field"},
                          {"Image1", "Picture of the Simplify Equation window showing the steps "
                                     "of an example"}});
}

WizHelp::WizHelp(Windows& windows)
    : CalvexWindow(windows, WindowKind::Tool, "WizHelp", 9075, 7680) {
  setWindowTitle(QStringLiteral("Equation Wizard Help"));
  BuildControls(this, kWizard);
  DescribePictures(this, {{"Image1",
                           "Picture of the Equation Wizard, first with the first step typed in, "
                           "then with two steps in its table"}});
}

// Of the four help windows only this one overrides Load, and it does nothing but call PlaceOnTop.
void WizHelp::Load() { PlaceOnTop(); }

}  // namespace calvex
