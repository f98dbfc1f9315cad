#include "ui/toolkit/operator_column.h"

#include <QLineEdit>
#include <string_view>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/guard.h"

namespace calvex {

namespace {

// What a button puts into the field; caret_back counts characters from the end of the field.
struct Insertion {
  const char* text;
  int caret_back;
};

struct OperatorButton {
  Control picture;
  Insertion insertion;
};

constexpr int kColumnLeft = 8160;
constexpr int kColumnTop = 720;
constexpr int kColumnStep = 360;
constexpr int kButtonWidth = 375;
constexpr int kButtonHeight = 300;

constexpr Control Button(const char* name, int k, const char* picture, const char* tip) {
  return {name,         Kind::Picture, kColumnLeft, kColumnTop + kColumnStep * k,
          kButtonWidth, kButtonHeight, picture,     {},
          tip};
}

// The functions come wrapped in brackets of their own, because the engine's function letter
// discards any number standing right before it; the caret goes between the inner brackets, where
// the argument is typed. Square root is written after its number, so it needs no brackets.
constexpr OperatorButton kColumn[] = {
    {Button("Image1", 0, "add", "Add"), {" + ", 0}},
    {Button("Image3", 1, "subtract", "Subtract"), {" - ", 0}},
    {Button("Image4", 2, "multiply", "Multiply"), {" * ", 0}},
    {Button("Image5", 3, "divide", "Divide"), {" / ", 0}},
    {Button("Image6", 4, "exponent", "Exponent"), {"^", 0}},
    {Button("Image7", 5, "square_root", "Square Root"), {"R ", 0}},
    {Button("Image8", 6, "cosine", "Cosine"), {"(COS())", 2}},
    {Button("Image9", 7, "sine", "Sine"), {"(SIN())", 2}},
    {Button("Image10", 8, "tangent", "Tangent"), {"(TAN())", 2}},
    {Button("Image11", 9, "inverse_cosine", "Inverse Cosine"), {"(ACOS())", 2}},
    {Button("Image12", 10, "inverse_sine", "Inverse Sine"), {"(ASIN())", 2}},
    {Button("Image13", 11, "inverse_tangent", "Inverse Tangent"), {"(ATAN())", 2}},
};

constexpr Control kHelp = {"Image14", Kind::Picture, 8205, 5040,        285,
                           270,       "help",        {},   "Quick Help"};

constexpr std::u32string_view kRefusedSigns = U",!@#$%&=\\";

}  // namespace

void AppendToField(QLineEdit* field, const QString& text, int caret_back) {
  // An insertion, rather than setting the whole text, keeps the field's undo history.
  field->end(false);
  field->insert(text);
  field->setCursorPosition(static_cast<int>(field->text().size()) - caret_back);
  // Typing goes on in the field, also when the keyboard pressed the button.
  field->setFocus(Qt::OtherFocusReason);
}

bool IsRefusedSign(char32_t key) { return kRefusedSigns.find(key) != kRefusedSigns.npos; }

PictureButton* BuildOperatorColumn(QWidget* window, QLineEdit* field) {
  for (const OperatorButton& button : kColumn) {
    auto* picture = static_cast<PictureButton*>(BuildControl(window, button.picture));
    const Insertion insertion = button.insertion;
    QObject::connect(picture, &LabelButton::clicked, field, [field, insertion] {
      RunOrStop(
          [&] { AppendToField(field, QString::fromLatin1(insertion.text), insertion.caret_back); });
    });
  }
  return static_cast<PictureButton*>(BuildControl(window, kHelp));
}

}  // namespace calvex
