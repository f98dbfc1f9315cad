#pragma once

class QLineEdit;
class QString;
class QWidget;

namespace calvex {

class PictureButton;

// Builds the column of picture buttons that the simplify window and the wizard share: Image1 and
// Image3 to Image13 at x 8160 from y 720, 360 twips apart, each appending its operator or function
// text to field and placing the caret; and Image14, the quick-help picture at 8205, 5040, which is
// returned for the caller to connect to its own help window.
PictureButton* BuildOperatorColumn(QWidget* window, QLineEdit* field);

// Appends text at the end of field wherever the caret was, leaving any selection in place, and
// puts the caret caret_back characters before the new end.
void AppendToField(QLineEdit* field, const QString& text, int caret_back = 0);

// Tells the signs that every equation field (the wizard's, its edit dialog's and the simplify
// window's) drops without a word: , ! @ # $ % & = and the backslash.
bool IsRefusedSign(char32_t key);

}  // namespace calvex
