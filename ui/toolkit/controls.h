#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <stdexcept>

#include "ui/toolkit/look.h"

class QLineEdit;
class QPlainTextEdit;

namespace calvex {

enum class Kind {
  Label,        // plain caption
  FittedLabel,  // one-line caption that shows its start and "…" where it does not fit
  LabelButton,  // caption that acts as a button: click, hand pointer, greyed when disabled
  Panel,        // filled rectangle that holds other controls (a picture box)
  Frame,        // label drawn as a single-bordered box
  Text,         // single-line text box
  MultiText,    // multi-line, word-wrapping text box
  Picture,      // picture that acts as a button (its text names the picture resource)
  Image,        // picture that only shows (its text names the picture resource)
  Line,         // straight line from (left, top) to (width, height), both ends in twips
  Shape,        // rectangle outline in the look's text colour
};

// One control of a window table; positions and sizes in twips, relative to its parent control
// (or to the window when parent is null).
struct Control {
  const char* name;
  Kind kind;
  int left;
  int top;
  int width;
  int height;
  const char* text = "";
  Look look = {};
  const char* tip = "";
  const char* parent = nullptr;
  bool visible = true;
  bool enabled = true;
};

// Where a one-line caption shows when it may only take `room` (in the label's coordinates): where
// the label's alignment puts it, moved back inside the room where it runs out of it, and cut with
// "…" at the end when it is wider than the room.
struct Fitting {
  QString shown;
  QRect rect;
  bool cut = false;
};
Fitting FitCaption(const QLabel& label, const QRect& room);
// Paints the label's caption as FitCaption places it.
void PaintFitted(QLabel& label, const QRect& room);

// A one-line caption that shows its start and "…" where it is too long for the label; its whole
// text is then the tool tip and the accessible name.
class FittedLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  void SetCaption(const QString& caption);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label that behaves as a button: Click on a left press and release over it, the hand pointer
// while enabled (and while the optional rule allows), greyed text while disabled. To the keyboard
// and to assistive technology it is a push button: Tab reaches it (a click never moves the focus
// to it), Space and Enter press it, a dotted mark shows while it has the focus, and screen readers
// get the button role, its caption as name, its tool tip as description and a press action. A press
// that moves past the platform's drag distance is no click, and the panel under the label never
// sees the press: a label that acts as a button is not a drag handle.
class LabelButton : public QLabel {
  Q_OBJECT
 public:
  explicit LabelButton(QWidget* parent = nullptr);

  // Shows the hand, and takes the focus by Tab, only while the rule holds, e.g. while the caption
  // is not empty. While it does not hold, a screen reader finds the button unavailable under
  // idle_name (e.g. "Free slot 3") rather than as a button without a name.
  void SetHandRule(std::function<bool()> rule, QString idle_name = {});
  // False while the hand rule does not hold.
  bool Inviting() const { return !hand_rule_ || hand_rule_(); }
  const QString& IdleName() const { return idle_name_; }
  void SetHand(bool hand) { hand_ = hand; }
  // A picture that only shows is no button: no focus, no press action, presses pass through.
  void SetButton(bool button);
  bool IsButton() const { return button_; }
  // Presses the button as a click would, when it is enabled.
  void Click();
  // Marks the button as the one chosen among its kind (a library title), for a screen reader.
  void SetSelected(bool selected);
  bool Selected() const { return selected_; }
  // Sets the caption together with its accessible name.
  void SetCaption(const QString& caption);
  void SetTextColor(QRgb color);
  QRgb TextColor() const { return color_; }
  // Keeps the caption inside room (the label's coordinates), e.g. clear of a caption beside it;
  // a caption cut there has its whole text as tool tip.
  void SetRoom(const QRect& room);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // Draws the focus mark while the button has the focus.
  void PaintFocusMark();

 private:
  void UpdatePointer();
  void UpdateFocusPolicy();

  QRect room_;  // where the caption may show; none: the label's own painting
  std::function<bool()> hand_rule_;
  QString idle_name_;
  bool hand_ = true;
  bool button_ = true;
  bool pressed_ = false;
  bool selected_ = false;
  bool moved_away_ = false;  // the pointer went past the drag distance since the press
  QPointF press_at_;         // global position of the press
  QRgb color_ = kWhite;
};

// Draws the dotted mark of the keyboard focus along a widget's edge, inset by that many pixels.
void DrawFocusMark(QWidget& widget, int inset);

// A picture of the program's resources (see LoadPicture); acts as a button when clickable.
class PictureButton : public LabelButton {
  Q_OBJECT
 public:
  explicit PictureButton(const QString& resource, QWidget* parent = nullptr);
  const QString& Resource() const { return resource_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString resource_;
  QImage picture_;
};

// A picture resource at a size in logical pixels and a pixel density. A resource without an
// extension, e.g. ":/pictures/add", names one of the program's drawings, rendered at build time at
// the sizes the windows show it (see DrawingRendition); a file such as a PNG is scaled smoothly.
QImage LoadPicture(const QString& resource, QSize size, qreal device_pixel_ratio);

// The rendition of a drawing that LoadPicture starts from for a picture of `pixels` device pixels:
// the one of exactly that size, otherwise the smallest one at least as large, otherwise the
// largest; empty when the drawing has none.
QString DrawingRendition(const QString& drawing, QSize pixels);

// A straight line between two points of its parent, drawn 1 pixel wide unless told otherwise.
class LineWidget : public QWidget {
  Q_OBJECT
 public:
  LineWidget(QPoint from, QPoint to, QRgb color, int pen_width, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint from_;
  QPoint to_;
  QRgb color_;
  int pen_width_;
};

// A rectangle outline.
class ShapeWidget : public QWidget {
  Q_OBJECT
 public:
  ShapeWidget(QRgb color, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRgb color_;
};

// Lets a single-line text box take a text of any length, as the engine does.
void TakeAnyLength(QLineEdit* box);

// Makes a text box show the start of a text the program puts in it (the user's own typing keeps
// its caret), and give the whole text as tool tip while it is wider than the box; the box's own
// tool tip shows otherwise.
void ShowStartOfLongText(QLineEdit* box);

// Builds a control from its table row under parent and returns it; objectName is the row's name.
QWidget* BuildControl(QWidget* window, const Control& row);

// Builds every row of a table, parents first.
template <std::size_t N>
void BuildControls(QWidget* window, const Control (&table)[N]) {
  for (const Control& row : table) BuildControl(window, row);
}

// Applies a look (font, colours, alignment, border) to a widget.
void ApplyLook(QWidget* widget, const Look& look);
QFont LookFont(const Look& look);

// Finds a named control of a window; a missing name is a failure, as the windows rely on.
template <class T = QWidget>
T* Child(const QObject* window, const QString& name) {
  T* found = window->findChild<T*>(name);
  if (!found) throw std::runtime_error("Control not found: " + name.toStdString());
  return found;
}

// Name of an element of a control array, e.g. lblStep(3).
inline QString Indexed(const char* name, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

}  // namespace calvex
