#pragma once

class QLineEdit;
class QWidget;

namespace calvex {

class PictureButton;

// Builds the column of picture buttons that the simplify window and the wizard share: Image1 and
// Image3 to Image13 at x 8160 from y 720, 360 twips apart, each appending its operator or function
// text to field and placing the caret; and Image14, the quick-help picture at 8205, 5040, which is
// returned for the caller to connect to its own help window.
PictureButton* BuildOperatorColumn(QWidget* window, QLineEdit* field);

}  // namespace calvex
