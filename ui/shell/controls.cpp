/*
 * Turns rows of a control table into Qt widgets and styles them. BuildControl creates the widget
 * for a row's kind, places it, and passes its font, colours, alignment and border to ApplyLook.
 * ApplyLook colours labels through the palette and every other widget through a style sheet scoped
 * to its class. LabelButton is a label that emits clicked after a left press and release inside
 * it, showing a hand pointer when allowed. PictureButton renders its SVG or bitmap resource when
 * painted, and LineWidget and ShapeWidget draw a line or an outline that mouse events pass
 * through.
 */
#include "ui/shell/controls.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSvgRenderer>

#include "ui/shell/twips.h"

namespace calvex {

namespace {

// Formats a colour as a style-sheet value: qRgb(192, 0, 0) gives "rgb(192, 0, 0)"; any alpha is
// dropped.
QString Rgb(QRgb c) {
  return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// Every result is top-aligned vertically; kLeft, and any value the switch does not list, fall
// through to left alignment.
Qt::Alignment Alignment(Align align) {
  switch (align) {
    case kCentre:
      return Qt::AlignHCenter | Qt::AlignTop;
    case kRight:
      return Qt::AlignRight | Qt::AlignTop;
    case kLeft:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

void SetLabelColours(QWidget* widget, QRgb text, QRgb back) {
  QPalette palette = widget->palette();
  // kSystemText as text leaves the inherited colours alone; any other colour sets active and
  // inactive text and forces disabled text to kGreyedText.
  if (text != kSystemText) {
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::WindowText, QColor(text));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kGreyedText));
  }
  // kSystemText as background means the palette's Base colour; kTransparent sets no fill, so the
  // parent shows through. Without auto-fill a label paints no Window colour at all.
  if (back == kSystemText) {
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    widget->setAutoFillBackground(true);
  } else if (back != kTransparent) {
    palette.setColor(QPalette::Window, QColor(back));
    widget->setAutoFillBackground(true);
  }
  widget->setPalette(palette);
}

}  // namespace

QFont LookFont(const Look& look) {
  QFont font(QString::fromLatin1(look.family));
  font.setPointSizeF(look.points);
  font.setBold(look.bold);
  font.setUnderline(look.underline);
  return font;
}

void ApplyLook(QWidget* widget, const Look& look) {
  widget->setFont(LookFont(look));
  // Labels, LabelButton included, take their colours from the palette, so the disabled colour
  // still applies; every other widget is coloured by a style sheet.
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    SetLabelColours(label, look.text, look.back);
    label->setAlignment(Alignment(look.align));
    // A single border is black whatever the text's colour; the text keeps the palette's colours,
    // so a disabled label still greys.
    if (look.border) {
      // A style sheet draws the background itself, so it names the fill as well.
      QString fill;
      // With a border the style sheet paints the background, so the fill SetLabelColours chose is
      // repeated in it; a transparent back leaves the fill empty.
      if (look.back == kSystemText) fill = QStringLiteral(" background: palette(base);");
      if (look.back != kTransparent && look.back != kSystemText) {
        fill = QStringLiteral(" background: %1;").arg(Rgb(look.back));
      }
      label->setStyleSheet(QStringLiteral("QLabel { border: 1px solid black;%1 }").arg(fill));
    }
    // A LabelButton also records its text colour, and SetTextColor sets the same active, inactive
    // and greyed colours again.
    if (auto* button = qobject_cast<LabelButton*>(widget); button && look.text != kSystemText) {
      button->SetTextColor(look.text);
    }
    return;
  }
  QStringList css;
  if (look.text != kSystemText) css << QStringLiteral("color: %1;").arg(Rgb(look.text));
  if (look.back != kTransparent && look.back != kSystemText) {
    css << QStringLiteral("background: %1;").arg(Rgb(look.back));
  }
  css << (look.border ? QStringLiteral("border: 1px solid black;")
                      : QStringLiteral("border: none;"));
  // The selector is the widget's own class, e.g. "QLineEdit { color: rgb(0, 0, 128); border: none;
  // }", so children of other classes keep their own look.
  const char* type = widget->metaObject()->className();
  widget->setStyleSheet(QStringLiteral("%1 { %2 }").arg(QLatin1String(type), css.join(' ')));
  // Only the horizontal part is passed: the AlignTop from Alignment is masked off, leaving
  // vertical placement to the edit.
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    edit->setAlignment(Alignment(look.align) & Qt::AlignHorizontal_Mask);
}

// ---------------------------------------------------------------------------------------------

LabelButton::LabelButton(QWidget* parent) : QLabel(parent) {
  // Mouse tracking delivers moves with no button held, so UpdatePointer runs as the pointer
  // crosses the label, not only on entry.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setTextFormat(Qt::PlainText);
}

void LabelButton::SetCaption(const QString& caption) {
  setText(caption);
  setAccessibleName(caption);
}

void LabelButton::SetTextColor(QRgb color) {
  color_ = color;
  QPalette p = palette();
  p.setColor(QPalette::Active, QPalette::WindowText, QColor(color));
  p.setColor(QPalette::Inactive, QPalette::WindowText, QColor(color));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kGreyedText));
  setPalette(p);
}

void LabelButton::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms a click; any other press clears an earlier arm.
  pressed_ = event->button() == Qt::LeftButton;
  QLabel::mousePressEvent(event);
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs an armed press, a left release and a release point inside the label: pressing,
  // dragging outside and releasing emits nothing.
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  // pressed_ is reset and the base handler run before clicked is emitted, so the button's own
  // handling is finished when the slots run.
  if (click) emit clicked();
}

void LabelButton::mouseMoveEvent(QMouseEvent* event) {
  UpdatePointer();
  QLabel::mouseMoveEvent(event);
}

void LabelButton::enterEvent(QEnterEvent* event) {
  UpdatePointer();
  QLabel::enterEvent(event);
}

void LabelButton::changeEvent(QEvent* event) {
  // A disabled control receives no pointer movements, so it must not keep showing the hand.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) unsetCursor();
  QLabel::changeEvent(event);
}

void LabelButton::UpdatePointer() {
  // The hand shows only when hand_ is set, the button is enabled and hand_rule_ is empty or
  // returns true; otherwise the cursor reverts to the parent's.
  if (hand_ && isEnabled() && (!hand_rule_ || hand_rule_())) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

// ---------------------------------------------------------------------------------------------

QPixmap RenderPicture(const QString& resource, QSize size, qreal device_pixel_ratio) {
  // The pixmap holds device pixels: a 40×30 picture at ratio 2 is an 80×60 pixmap, drawn into
  // whole, then tagged with the ratio so it paints at 40×30.
  QPixmap pixmap(size * device_pixel_ratio);
  // Cleared first, so a missing or unreadable resource gives a see-through picture.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  // Chosen by suffix: a name ending in .svg is rendered as vectors at the target size; anything
  // else is loaded as a bitmap and scaled into the rectangle.
  if (resource.endsWith(QLatin1String(".svg"))) {
    QSvgRenderer renderer(resource);
    if (renderer.isValid()) renderer.render(&painter, QRectF(pixmap.rect()));
  } else {
    const QImage image(resource);
    if (!image.isNull()) painter.drawImage(QRectF(pixmap.rect()), image);
  }
  // The painter ends before the ratio is set, so all drawing used the full device-pixel rectangle.
  painter.end();
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  return pixmap;
}

PictureButton::PictureButton(const QString& resource, QWidget* parent)
    : LabelButton(parent), resource_(resource) {}

void PictureButton::paintEvent(QPaintEvent*) {
  // The picture is drawn from its resource when first painted, at the size and pixel density it
  // shows at, so that opening a window costs no picture parsing before it appears.
  const qreal ratio = devicePixelRatioF();
  // A resize, or a move to a screen of another ratio, renders again, so the picture fills the
  // widget at full sharpness.
  if (picture_.isNull() || picture_.deviceIndependentSize().toSize() != size() ||
      picture_.devicePixelRatio() != ratio) {
    picture_ = RenderPicture(resource_, size(), ratio);
  }
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
  // A disabled picture is washed with white at alpha 120 of 255 so it looks greyed.
  if (!isEnabled()) painter.fillRect(rect(), QColor(255, 255, 255, 120));
}

// ---------------------------------------------------------------------------------------------

LineWidget::LineWidget(QPoint from, QPoint to, QRgb color, int pen_width, QWidget* parent)
    : QWidget(parent), color_(color), pen_width_(pen_width) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // The box spans both points, widened by the pen width so a level line still has height: (10, 50)
  // to (110, 50) with pen 1 gives a 102×2 box at (10, 50).
  const QRect box = QRect(from, to).normalized().adjusted(0, 0, pen_width, pen_width);
  setGeometry(box);
  // End points are kept relative to the box: (0, 0) and (100, 0) for that line.
  from_ = from - box.topLeft();
  to_ = to - box.topLeft();
}

void LineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen{QColor(color_)};
  pen.setWidth(pen_width_);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  // Half a pen width centres the pen on the box's pixel rows: with pen 1 the line runs along y =
  // 0.5, filling row 0, and flat caps stop it at the end points.
  const QPointF shift(pen_width_ / 2.0, pen_width_ / 2.0);
  painter.drawLine(QPointF(from_) + shift, QPointF(to_) + shift);
}

ShapeWidget::ShapeWidget(QRgb color, QWidget* parent) : QWidget(parent), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QColor(color_));
  // Shrinking by one keeps the right and bottom edges of the one-pixel outline inside the widget.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------

QWidget* BuildControl(QWidget* window, const Control& row) {
  QWidget* parent = window;
  // A row naming a parent is built inside that already-built control, so a table lists a parent
  // before its children.
  if (row.parent) parent = Child<QWidget>(window, QString::fromLatin1(row.parent));
  const QString text = QString::fromUtf8(row.text);
  QWidget* widget = nullptr;
  switch (row.kind) {
    case Kind::Label:
    case Kind::Frame: {
      auto* label = new QLabel(text, parent);
      label->setWordWrap(true);
      label->setTextFormat(Qt::PlainText);
      widget = label;
      break;
    }
    case Kind::LabelButton: {
      auto* button = new LabelButton(parent);
      button->SetCaption(text);
      widget = button;
      break;
    }
    case Kind::Panel:
      widget = new QWidget(parent);
      break;
    case Kind::Text: {
      auto* edit = new QLineEdit(text, parent);
      edit->setFrame(row.look.border);
      widget = edit;
      break;
    }
    case Kind::MultiText: {
      auto* edit = new QPlainTextEdit(text, parent);
      edit->setFrameShape(row.look.border ? QFrame::Box : QFrame::NoFrame);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->document()->setDocumentMargin(0);
      widget = edit;
      break;
    }
    case Kind::Picture:
    case Kind::Image: {
      // A name without an extension is one of the program's vector drawings.
      const QString resource = text.contains(QLatin1Char('.'))
                                   ? QStringLiteral(":/pictures/%1").arg(text)
                                   : QStringLiteral(":/pictures/%1.svg").arg(text);
      // "bulb" becomes ":/pictures/bulb.svg", while "help_library.png" is used as
      // ":/pictures/help_library.png".
      auto* picture = new PictureButton(resource, parent);
      // Only a Picture row shows the hand; an Image row only shows.
      picture->SetHand(row.kind == Kind::Picture);
      widget = picture;
      break;
    }
    case Kind::Line:
      // A Line row's width and height are its second end point, not a size, so it sizes itself and
      // skips setGeometry below; its colour is the look's text colour.
      widget = new LineWidget(QPoint(Px(row.left), Px(row.top)),
                              QPoint(Px(row.width), Px(row.height)), row.look.text, 1, parent);
      break;
    case Kind::Shape:
      widget = new ShapeWidget(row.look.text, parent);
      break;
  }
  widget->setObjectName(QString::fromLatin1(row.name));
  if (row.kind != Kind::Line) widget->setGeometry(PxRect(row.left, row.top, row.width, row.height));
  if (row.kind == Kind::Panel) {
    // A panel fills only when its back is not kTransparent; the palette colour is set either way.
    widget->setAutoFillBackground(row.look.back != kTransparent);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, QColor(row.look.back));
    widget->setPalette(palette);
  } else if (row.kind != Kind::Line && row.kind != Kind::Shape && row.kind != Kind::Picture &&
             row.kind != Kind::Image) {
    ApplyLook(widget, row.look);
  }
  if (*row.tip) {
    widget->setToolTip(QString::fromUtf8(row.tip));
    widget->setAccessibleDescription(QString::fromUtf8(row.tip));
  }
  if (row.kind == Kind::Picture || row.kind == Kind::Image) {
    // A picture has no caption, so its accessible name is the tip, or the row name when the tip is
    // empty.
    widget->setAccessibleName(*row.tip ? QString::fromUtf8(row.tip)
                                       : QString::fromLatin1(row.name));
  }
  // Only Label rows size to their text; Frame rows are QLabels too but keep the table's size.
  if (auto* label = qobject_cast<QLabel*>(widget); label && row.kind == Kind::Label) {
    // A label given no size takes its text's: a width of 0 fits the text on one line, a height of
    // 0 wraps the text at the given width.
    if (row.width == 0) {
      label->setWordWrap(false);
      label->adjustSize();
    } else if (row.height == 0) {
      // heightForWidth gives a height because labels were built with word wrap on.
      label->resize(label->width(), label->heightForWidth(label->width()));
    }
  }
  widget->setEnabled(row.enabled);
  widget->setVisible(row.visible);
  return widget;
}

}  // namespace calvex
