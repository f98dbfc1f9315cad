#include "ui/toolkit/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QResource>
#include <QScrollBar>
#include <QStyle>
#include <limits>

#include "ui/toolkit/access.h"
#include "ui/toolkit/rendition.h"
#include "ui/toolkit/twips.h"

namespace calvex {

namespace {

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
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, QColor(text));
  }
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(kGreyedText));
  if (back != kTransparent) {
    palette.setColor(QPalette::Window, QColor(back));
    widget->setAutoFillBackground(true);
  }
  widget->setPalette(palette);
}

// Fills a widget's outermost logical pixel on all four sides. Qt rounds a filled rectangle's
// edges to device pixels as it rounds the widget's own area, so at any scale (1.25 and 1.5 too)
// each edge lands on the widget's outermost device pixels. A pen's outline does not: it is
// centred on the edge, half of it falls outside the widget, and at fractional scales what is left
// inside can miss every device pixel, so the top and left edges vanished.
void FillEdges(QWidget& widget, QColor colour) {
  QPainter painter(&widget);
  const int width = widget.width();
  const int height = widget.height();
  painter.fillRect(0, 0, width, 1, colour);
  painter.fillRect(0, height - 1, width, 1, colour);
  painter.fillRect(0, 0, 1, height, colour);
  painter.fillRect(width - 1, 0, 1, height, colour);
}

// A control's single black border, one logical pixel wide at any pixel density, drawn over the
// control and following its size.
class Border : public QWidget {
 public:
  explicit Border(QWidget* control) : QWidget(control) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(control->rect());
    control->installEventFilter(this);
    // Shown with the control, also when the control is on screen already.
    show();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }

  void paintEvent(QPaintEvent*) override { FillEdges(*this, QColor(kBlack)); }
};

}  // namespace

QFont LookFont(const Look& look) {
  QFont font(QString::fromLatin1(look.family));
  font.setPointSizeF(look.points);
  font.setBold(look.bold);
  font.setUnderline(look.underline);
  return font;
}

void ApplyLook(QWidget* widget, const Look& look) {
  // Colours and borders are set without style sheets: one style sheet on a control brings Qt's
  // style-sheet engine into the window, slow to start and large.
  widget->setFont(LookFont(look));
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    SetLabelColours(label, look.text, look.back);
    label->setAlignment(Alignment(look.align));
    if (look.border) {
      // The frame keeps the text a pixel inside the border; the border itself is drawn over the
      // frame, because a plain frame takes the text's colour: the border stays black when the
      // text is coloured, or greyed with a disabled label.
      label->setFrameStyle(QFrame::Box | QFrame::Plain);
      label->setLineWidth(1);
      new Border(label);
    }
    if (auto* button = qobject_cast<LabelButton*>(widget)) button->SetTextColor(look.text);
    return;
  }
  // A text box: text and fill in every state, disabled too, and no frame but the single border.
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Text, QColor(look.text));
  if (look.back == kTransparent) {
    palette.setColor(QPalette::Base, Qt::transparent);
  } else {
    palette.setColor(QPalette::Base, QColor(look.back));
    if (qobject_cast<QLineEdit*>(widget)) {
      // The style leaves the box's outermost pixels to the widget's own fill.
      palette.setColor(QPalette::Window, QColor(look.back));
      widget->setAutoFillBackground(true);
    }
  }
  widget->setPalette(palette);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setFrame(false);
    if (look.border) edit->setTextMargins(1, 1, 1, 1);
    edit->setAlignment(Alignment(look.align) & Qt::AlignHorizontal_Mask);
  } else if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) {
    area->setFrameStyle(look.border ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    area->setLineWidth(1);
    // The scroll bars keep the system's colours rather than take the box's or the window's.
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
      QPalette system = QApplication::palette(bar);
      system.setResolveMask(~QPalette::ResolveMask(0));
      bar->setPalette(system);
    }
  }
  if (look.border) new Border(widget);
}

// ---------------------------------------------------------------------------------------------

namespace {

// What assistive technology sees of a label button: a push button with its caption as name, its
// tool tip as description, and a press action.
class LabelButtonAccessible : public QAccessibleWidget {
 public:
  explicit LabelButtonAccessible(LabelButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QString text(QAccessible::Text kind) const override {
    const auto* button = static_cast<const LabelButton*>(widget());
    if (kind == QAccessible::Name) {
      if (!button->Inviting() && !button->IdleName().isEmpty()) return button->IdleName();
      return button->accessibleName().isEmpty() ? button->text() : button->accessibleName();
    }
    if (kind == QAccessible::Description && !button->toolTip().isEmpty()) {
      // A tip the name already says ("Close" of "Close Simplify Equation") is not said twice.
      const QString name = text(QAccessible::Name);
      if (name.contains(button->toolTip(), Qt::CaseInsensitive)) return {};
      return button->toolTip();
    }
    return QAccessibleWidget::text(kind);
  }

  // A button whose rule does not hold (a free title slot) is there, but not one to press; a
  // title may be the selected one.
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (!Button().Inviting()) state.disabled = true;
    if (Button().Selected()) state.selected = true;
    return state;
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled() && Button().Inviting()) names.prepend(pressAction());
    return names;
  }

  void doAction(const QString& name) override {
    if (name == pressAction()) {
      static_cast<LabelButton*>(widget())->Click();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

  const LabelButton& Button() const { return *static_cast<const LabelButton*>(widget()); }

  QStringList keyBindingsForAction(const QString& name) const override {
    if (name == pressAction()) return {QStringLiteral("Space")};
    return QAccessibleWidget::keyBindingsForAction(name);
  }
};

QAccessibleInterface* LabelButtonInterface(const QString&, QObject* object) {
  auto* button = qobject_cast<LabelButton*>(object);
  if (button && button->IsButton()) return new LabelButtonAccessible(button);
  return nullptr;
}

}  // namespace

LabelButton::LabelButton(QWidget* parent) : QLabel(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(LabelButtonInterface);
    return true;
  }();
  (void)installed;
  setMouseTracking(true);
  setTextFormat(Qt::PlainText);
  UpdateFocusPolicy();
}

void LabelButton::SetHandRule(std::function<bool()> rule, QString idle_name) {
  hand_rule_ = std::move(rule);
  idle_name_ = std::move(idle_name);
  UpdateFocusPolicy();
}

void LabelButton::SetButton(bool button) {
  button_ = button;
  UpdateFocusPolicy();
}

void LabelButton::UpdateFocusPolicy() {
  // Only the keyboard moves the focus here: a click leaves it where the user types.
  setFocusPolicy(button_ && (!hand_rule_ || hand_rule_()) ? Qt::TabFocus : Qt::NoFocus);
}

void LabelButton::Click() {
  if (button_ && isEnabled()) emit clicked();
}

void LabelButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (button_ && !event->isAutoRepeat() && event->modifiers() == Qt::NoModifier &&
      (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    event->accept();
    Click();
    return;
  }
  QLabel::keyPressEvent(event);
}

void LabelButton::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  update();
}

void LabelButton::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  update();
}

void LabelButton::PaintFocusMark() {
  if (!hasFocus()) return;
  // Inside the border that a boxed button draws over its edge.
  DrawFocusMark(*this, frameShape() == QFrame::NoFrame ? 0 : 2);
}

void DrawFocusMark(QWidget& widget, int inset) {
  // Dotted, in white on the dark bars and strips and in black on the light windows: on what the
  // mark is drawn on, the widget's own face when it fills one (the white buttons of the dark
  // dialogs), else what lies under it.
  const QWidget* under =
      widget.autoFillBackground() || !widget.parentWidget() ? &widget : widget.parentWidget();
  const bool dark = under->palette().color(QPalette::Window).lightness() < 128;
  QPainter painter(&widget);
  QPen pen(dark ? QColor(Qt::white) : QColor(Qt::black));
  pen.setStyle(Qt::DotLine);
  pen.setCosmetic(true);
  painter.setPen(pen);
  painter.drawRect(widget.rect().adjusted(inset, inset, -1 - inset, -1 - inset));
}

Fitting FitCaption(const QLabel& label, const QRect& room) {
  const QFontMetrics metrics = label.fontMetrics();
  const QString text = label.text();
  const QRect contents = label.contentsRect();
  const QSize size(metrics.horizontalAdvance(text), metrics.height());
  const Qt::Alignment horizontal = label.alignment() & Qt::AlignHorizontal_Mask;
  QRect rect =
      QStyle::alignedRect(label.layoutDirection(), horizontal | Qt::AlignTop, size, contents);
  if (size.width() > room.width()) {
    rect = QRect(room.left(), rect.top(), room.width(), rect.height());
    return {metrics.elidedText(text, Qt::ElideRight, room.width()), rect, true};
  }
  if (rect.right() > room.right()) rect.moveRight(room.right());
  if (rect.left() < room.left()) rect.moveLeft(room.left());
  return {text, rect, false};
}

void PaintFitted(QLabel& label, const QRect& room) {
  const Fitting fit = FitCaption(label, room);
  QPainter painter(&label);
  label.style()->drawItemText(&painter, fit.rect, Qt::AlignLeft | Qt::AlignTop, label.palette(),
                              label.isEnabled(), fit.shown, label.foregroundRole());
}

void FittedLabel::SetCaption(const QString& caption) {
  setText(caption);
  const bool cut = FitCaption(*this, contentsRect()).cut;
  setToolTip(cut ? caption : QString());
  setAccessibleName(caption);
}

void FittedLabel::paintEvent(QPaintEvent*) { PaintFitted(*this, contentsRect()); }

void LabelButton::SetCaption(const QString& caption) {
  const bool was_inviting = Inviting();
  setText(caption);
  setAccessibleName(caption);
  if (room_.isValid()) setToolTip(FitCaption(*this, room_).cut ? caption : QString());
  if (!hand_rule_) return;
  UpdateFocusPolicy();
  if (Inviting() != was_inviting && QAccessible::isActive()) {
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
  }
}

void LabelButton::SetSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  if (!QAccessible::isActive()) return;
  // Qt passes a selection event on as the change of the "selected" state.
  QAccessibleEvent event(this, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
  QAccessible::updateAccessibility(&event);
}

void LabelButton::SetRoom(const QRect& room) {
  room_ = room;
  SetCaption(text());
  update();
}

void LabelButton::paintEvent(QPaintEvent* event) {
  if (room_.isValid()) {
    PaintFitted(*this, room_);
  } else {
    QLabel::paintEvent(event);
  }
  PaintFocusMark();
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
  pressed_ = event->button() == Qt::LeftButton;
  moved_away_ = false;
  press_at_ = event->globalPosition();
  QLabel::mousePressEvent(event);
  // A picture that only shows lets its presses through to what lies under it.
  if (button_) event->accept();
}

void LabelButton::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && !moved_away_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  QLabel::mouseReleaseEvent(event);
  if (button_) event->accept();
  if (click) emit clicked();
}

void LabelButton::mouseMoveEvent(QMouseEvent* event) {
  UpdatePointer();
  QLabel::mouseMoveEvent(event);
  if (pressed_ && button_) {
    if ((event->globalPosition() - press_at_).manhattanLength() >=
        QApplication::startDragDistance()) {
      moved_away_ = true;
    }
    // Taken here, so that the panel under the label does not move the window.
    event->accept();
  }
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
  if (hand_ && isEnabled() && (!hand_rule_ || hand_rule_())) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
}

// ---------------------------------------------------------------------------------------------

QString DrawingRendition(const QString& drawing, QSize pixels) {
  const QString exact =
      QStringLiteral("%1-%2x%3.argb").arg(drawing).arg(pixels.width()).arg(pixels.height());
  if (QFile::exists(exact)) return exact;
  // A density the renditions were not made for: start from the nearest one that loses no detail.
  const qsizetype slash = drawing.lastIndexOf(QLatin1Char('/'));
  const QDir folder(drawing.left(slash));
  const QString prefix = drawing.mid(slash + 1) + QLatin1Char('-');
  const auto area = [](QSize size) { return qint64(size.width()) * size.height(); };
  QString larger;
  QString largest;
  QSize larger_size;
  QSize largest_size;
  for (const QString& file : folder.entryList({prefix + QStringLiteral("*.argb")}, QDir::Files)) {
    // The name tells the size: <drawing>-<width>x<height>.argb.
    const QStringView size_text = QStringView(file).mid(prefix.size()).chopped(5);
    const qsizetype x = size_text.indexOf(QLatin1Char('x'));
    const QSize size(size_text.left(x).toInt(), size_text.mid(x + 1).toInt());
    if (size.isEmpty()) continue;
    if (size.width() >= pixels.width() && size.height() >= pixels.height() &&
        (larger.isEmpty() || area(size) < area(larger_size))) {
      larger = folder.filePath(file);
      larger_size = size;
    }
    if (largest.isEmpty() || area(size) > area(largest_size)) {
      largest = folder.filePath(file);
      largest_size = size;
    }
  }
  return larger.isEmpty() ? largest : larger;
}

QImage LoadPicture(const QString& resource, QSize size, qreal device_pixel_ratio) {
  const QSize pixels = size * device_pixel_ratio;
  const QString name = resource.mid(resource.lastIndexOf(QLatin1Char('/')) + 1);
  QImage image =
      name.contains(QLatin1Char('.'))
          ? QImage(resource)
          : DecodeRendition(QResource(DrawingRendition(resource, pixels)).uncompressedData());
  if (image.size() != pixels) {
    QImage scaled(pixels, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    if (!image.isNull()) {
      QPainter painter(&scaled);
      painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
      painter.drawImage(QRectF(scaled.rect()), image);
    }
    image = std::move(scaled);
  }
  image.setDevicePixelRatio(device_pixel_ratio);
  return image;
}

PictureButton::PictureButton(const QString& resource, QWidget* parent)
    : LabelButton(parent), resource_(resource) {}

void PictureButton::paintEvent(QPaintEvent*) {
  // The picture is loaded when first painted, at the size and pixel density it shows at, so that
  // opening a window reads no picture before it appears.
  const qreal ratio = devicePixelRatioF();
  if (picture_.isNull() || picture_.deviceIndependentSize().toSize() != size() ||
      picture_.devicePixelRatio() != ratio) {
    picture_ = LoadPicture(resource_, size(), ratio);
  }
  {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    if (!isEnabled()) painter.fillRect(rect(), QColor(255, 255, 255, 120));
  }
  PaintFocusMark();
}

// ---------------------------------------------------------------------------------------------

LineWidget::LineWidget(QPoint from, QPoint to, QRgb color, int pen_width, QWidget* parent)
    : QWidget(parent), color_(color), pen_width_(pen_width) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const QRect box = QRect(from, to).normalized().adjusted(0, 0, pen_width, pen_width);
  setGeometry(box);
  from_ = from - box.topLeft();
  to_ = to - box.topLeft();
}

void LineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QPen pen{QColor(color_)};
  pen.setWidth(pen_width_);
  pen.setCapStyle(Qt::FlatCap);
  painter.setPen(pen);
  const QPointF shift(pen_width_ / 2.0, pen_width_ / 2.0);
  painter.drawLine(QPointF(from_) + shift, QPointF(to_) + shift);
}

ShapeWidget::ShapeWidget(QRgb color, QWidget* parent) : QWidget(parent), color_(color) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::paintEvent(QPaintEvent*) { FillEdges(*this, QColor(color_)); }

// ---------------------------------------------------------------------------------------------

void TakeAnyLength(QLineEdit* box) {
  // Qt's default of 32,767 characters would cut a pasted expression without a word.
  box->setMaxLength(std::numeric_limits<int>::max());
}

void ShowStartOfLongText(QLineEdit* box) {
  const QString own_tip = box->toolTip();
  QObject::connect(box, &QLineEdit::textChanged, box, [box, own_tip](const QString& text) {
    // A text set by the program leaves the box unmodified, the user's typing does not; in the box
    // being typed in, the caret stays where Qt puts it.
    if (!box->isModified() && !box->hasFocus()) box->setCursorPosition(0);
    const QMargins margins = box->textMargins();
    const int room = box->contentsRect().width() - margins.left() - margins.right() - 4;
    box->setToolTip(box->fontMetrics().horizontalAdvance(text) > room ? text : own_tip);
  });
}

QWidget* BuildControl(QWidget* window, const Control& row) {
  InstallScreenReaderSupport();
  QWidget* parent = window;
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
    case Kind::FittedLabel: {
      auto* label = new FittedLabel(parent);
      label->setTextFormat(Qt::PlainText);
      label->SetCaption(text);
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
      TakeAnyLength(edit);
      widget = edit;
      break;
    }
    case Kind::MultiText: {
      auto* edit = new QPlainTextEdit(text, parent);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      edit->document()->setDocumentMargin(0);
      // Tab moves on, as in every other box: a tab character in a variable line would reach the
      // engine and the library unseen.
      edit->setTabChangesFocus(true);
      widget = edit;
      break;
    }
    case Kind::Picture:
    case Kind::Image: {
      // A name without an extension is one of the program's drawings, one with an extension an
      // image file.
      auto* picture = new PictureButton(QStringLiteral(":/pictures/%1").arg(text), parent);
      picture->SetHand(row.kind == Kind::Picture);
      picture->SetButton(row.kind == Kind::Picture);
      widget = picture;
      break;
    }
    case Kind::Line:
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
    // A picture is known by what it does or shows, never by its control's name; one that neither
    // acts nor has words is decoration until its window describes it.
    if (*row.tip) {
      widget->setAccessibleName(QString::fromUtf8(row.tip));
    } else {
      HideFromScreenReaders(widget);
    }
  }
  if (auto* label = qobject_cast<QLabel*>(widget); label && row.kind == Kind::Label) {
    // A label given no size takes its text's: a width of 0 fits the text on one line, a height of
    // 0 wraps the text at the given width.
    if (row.width == 0) {
      label->setWordWrap(false);
      label->adjustSize();
    } else if (row.height == 0) {
      label->resize(label->width(), label->heightForWidth(label->width()));
    }
  }
  widget->setEnabled(row.enabled);
  widget->setVisible(row.visible);
  return widget;
}

}  // namespace calvex
