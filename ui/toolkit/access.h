#pragma once

#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace calvex {

class LabelButton;

// What a screen reader and a keyboard user get beyond the focus, names and buttons: windows that
// say what they are, text boxes read whole, results told as they appear, pictures that either say
// what they show or stay out of the way, and arrow keys along a bar. None of it changes what a
// window shows to a user who has neither.

// Installs the accessible interfaces of the program's windows and text boxes (once; the windows
// and the control builder call it).
void InstallScreenReaderSupport();

// Tells a screen reader's user what has just appeared without the focus moving to it (a result,
// the steps shown), through a notification of the window that never shows on the screen. A text
// told again is told again.
void Announce(QWidget* window, const QString& text);

// Takes a control that says nothing to a screen reader's user (a picture that only decorates, a
// label that only holds state) out of what the reader finds in its window.
void HideFromScreenReaders(QWidget* control);
// Gives a picture that shows something the words a screen reader speaks for it.
void DescribePicture(QWidget* picture, const QString& words);

// A line of a window that a screen reader reads as one (e.g. a step row of labels): the keyboard
// reaches it by Tab, a dotted mark shows it while it has the focus, and it is invisible otherwise;
// clicks pass through it to what lies under it. rect is in twips.
QWidget* MakeReadingLine(QWidget* window, const QString& name, const QRect& twips);

// Lets Left and Right move the focus along a bar of buttons, round from either end, as in a menu
// bar; buttons hidden, disabled or out of the Tab order are passed over.
void WalkWithArrows(const std::vector<LabelButton*>& bar);

}  // namespace calvex
