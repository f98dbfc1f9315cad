#include "ui/toolkit/access.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVariant>
#include <algorithm>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/twips.h"
#include "ui/toolkit/window.h"

namespace calvex {

namespace {

constexpr char kRoleProperty[] = "calvexRole";
constexpr char kHiddenProperty[] = "calvexHidden";
constexpr char kAnnouncerName[] = "Announcement";

// A line edit as Qt exposes it, with one difference: its text is one attribute run. Qt's own
// answers every offset with an empty run there, and a screen reader that builds the line it speaks
// from the runs drops the last character ("12.566" for "12.5664"). Only public API is used, so the
// rest is Qt's behaviour rewritten: role, states, text, selection, caret and editing.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
 public:
  explicit LineEditAccessible(QLineEdit* edit)
      : QAccessibleWidget(edit, QAccessible::EditableText) {}

  QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
  bool Plain() const { return Edit()->echoMode() == QLineEdit::Normal; }

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return Plain() ? Edit()->text() : QString();
    QString text = QAccessibleWidget::text(kind);
    if (kind == QAccessible::Description && text.isEmpty()) text = Edit()->placeholderText();
    return text;
  }

  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind != QAccessible::Value) {
      QAccessibleWidget::setText(kind, text);
      return;
    }
    if (!Edit()->isReadOnly()) Edit()->setText(text);
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (Edit()->isReadOnly()) {
      state.readOnly = true;
    } else {
      state.editable = true;
    }
    if (!Plain()) state.passwordEdit = true;
    state.selectableText = true;
    return state;
  }

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
      return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  // Text.
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    if (index != 0 || !Edit()->hasSelectedText()) return;
    *start = Edit()->selectionStart();
    *end = Edit()->selectionEnd();
  }
  int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) Edit()->deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index == 0) Edit()->setSelection(start, end - start);
  }
  int cursorPosition() const override { return Edit()->cursorPosition(); }
  void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
  QString text(int start, int end) const override {
    if (!Plain() || start > end) return {};
    return Edit()->text().mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
  QRect characterRect(int offset) const override {
    // The caret's place gives where the text stands in the box; the font gives the character's.
    const QString shown = Edit()->displayText();
    if (offset < 0 || offset >= shown.size()) return {};
    const QRect caret = Edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QFontMetrics metrics = Edit()->fontMetrics();
    const int x = caret.x() + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(Edit()->cursorPosition()));
    const QRect rect(x, caret.y(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                     caret.height());
    return QRect(Edit()->mapToGlobal(rect.topLeft()), rect.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
  }
  void scrollToSubstring(int start, int end) override {
    Edit()->setCursorPosition(end);
    Edit()->setCursorPosition(start);
  }
  QString attributes(int offset, int* start, int* end) const override {
    // A line edit has no attributes of its own: the whole text is one run.
    if (offset < 0 || offset > characterCount()) {
      *start = *end = -1;
      return {};
    }
    *start = 0;
    *end = characterCount();
    return {};
  }
  // An offset of -2 stands for the caret.
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                           int* end) const override {
    if (!Plain()) return Nothing(start, end);
    return QAccessibleTextInterface::textBeforeOffset(Offset(offset), boundary, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                          int* end) const override {
    if (!Plain()) return Nothing(start, end);
    return QAccessibleTextInterface::textAfterOffset(Offset(offset), boundary, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                       int* end) const override {
    if (!Plain()) return Nothing(start, end);
    return QAccessibleTextInterface::textAtOffset(Offset(offset), boundary, start, end);
  }

  // Editable text: a read-only box refuses, as typing there does.
  void deleteText(int start, int end) override { replaceText(start, end, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    if (Edit()->isReadOnly() || start < 0 || start > end || end > characterCount()) return;
    Edit()->setText(Edit()->text().replace(start, end - start, text));
  }

 private:
  int Offset(int offset) const { return offset == -2 ? Edit()->cursorPosition() : offset; }
  static QString Nothing(int* start, int* end) {
    *start = *end = -1;
    return {};
  }
};

// A window says what it is: the frame is a frame, a window with a title bar or a borderless dialog
// is a dialog (so a screen reader reads its texts when it opens), a full-size window is a named
// pane. Controls that say nothing to a screen reader's user are left out of its children.
class WindowAccessible : public QAccessibleWidget {
 public:
  explicit WindowAccessible(CalvexWindow* window)
      : QAccessibleWidget(window, RoleOf(window->Kind())) {}

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const std::vector<QAccessibleInterface*> children = Children();
    if (index < 0 || index >= static_cast<int>(children.size())) return nullptr;
    return children[static_cast<std::size_t>(index)];
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const std::vector<QAccessibleInterface*> children = Children();
    const auto found = std::find(children.begin(), children.end(), child);
    return found == children.end() ? -1 : static_cast<int>(found - children.begin());
  }

 private:
  static QAccessible::Role RoleOf(WindowKind kind) {
    switch (kind) {
      case WindowKind::Frame:
        return QAccessible::Window;
      case WindowKind::Child:
        return QAccessible::Pane;
      case WindowKind::Dialog:
      case WindowKind::Tool:
        break;
    }
    return QAccessible::Dialog;
  }

  std::vector<QAccessibleInterface*> Children() const {
    std::vector<QAccessibleInterface*> children;
    for (int i = 0, count = QAccessibleWidget::childCount(); i < count; ++i) {
      QAccessibleInterface* child = QAccessibleWidget::child(i);
      if (!child) continue;
      const QObject* object = child->object();
      if (object && object->property(kHiddenProperty).toBool()) continue;
      children.push_back(child);
    }
    return children;
  }
};

QAccessibleInterface* ScreenReaderInterface(const QString&, QObject* object) {
  if (auto* window = qobject_cast<CalvexWindow*>(object)) return new WindowAccessible(window);
  if (auto* edit = qobject_cast<QLineEdit*>(object)) return new LineEditAccessible(edit);
  auto* widget = qobject_cast<QWidget*>(object);
  const QVariant role = object ? object->property(kRoleProperty) : QVariant();
  if (widget && role.isValid()) {
    return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
  }
  return nullptr;
}

// A line read as one: invisible but for the focus mark.
class ReadingLine : public QWidget {
 public:
  explicit ReadingLine(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::TabFocus);
    setProperty(kRoleProperty, static_cast<int>(QAccessible::StaticText));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (hasFocus()) DrawFocusMark(*this, 0);
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }
};

// Moves the focus along a bar with Left and Right.
class ArrowWalk : public QObject {
 public:
  ArrowWalk(std::vector<LabelButton*> bar, QObject* owner)
      : QObject(owner), bar_(std::move(bar)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier) return false;
    const int step = key->key() == Qt::Key_Right ? 1 : key->key() == Qt::Key_Left ? -1 : 0;
    const auto at = std::find(bar_.begin(), bar_.end(), watched);
    if (step == 0 || at == bar_.end()) return false;
    const int count = static_cast<int>(bar_.size());
    int index = static_cast<int>(at - bar_.begin());
    for (int tried = 1; tried < count; ++tried) {
      index = (index + step + count) % count;
      LabelButton* next = bar_[static_cast<std::size_t>(index)];
      if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)) {
        next->setFocus(key->key() == Qt::Key_Right ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        break;
      }
    }
    return true;
  }

 private:
  std::vector<LabelButton*> bar_;
};

// Passes every accessibility event on, except the caret moves of a text box that does not have
// the keyboard: every line edit reports its caret when it is built, and a screen reader that takes
// that report only once the box has the focus adopts the box silently and then ignores the focus
// event itself, so a window whose field takes the focus as it opens said nothing.
void PassOn(QAccessibleEvent* event) {
  if (event->type() == QAccessible::TextCaretMoved) {
    auto* box = qobject_cast<QLineEdit*>(event->object());
    if (box && !box->hasFocus()) return;
  }
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(PassOn);
}

}  // namespace

void InstallScreenReaderSupport() {
  static const bool installed = [] {
    QAccessible::installFactory(ScreenReaderInterface);
    QAccessible::installUpdateHandler(PassOn);
    return true;
  }();
  (void)installed;
}

void Announce(QWidget* window, const QString& text) {
  auto* announcer = window->findChild<QWidget*>(QLatin1String(kAnnouncerName),
                                                Qt::FindDirectChildrenOnly);
  if (!announcer) {
    InstallScreenReaderSupport();
    // Never shown: a screen reader speaks a notification when it is told the notification shows.
    announcer = new QWidget(window);
    announcer->setObjectName(QLatin1String(kAnnouncerName));
    announcer->setProperty(kRoleProperty, static_cast<int>(QAccessible::Notification));
    announcer->setFocusPolicy(Qt::NoFocus);
    announcer->hide();
  }
  announcer->setAccessibleName(text);
  if (!QAccessible::isActive()) return;
  QAccessibleEvent hidden(announcer, QAccessible::ObjectHide);
  QAccessible::updateAccessibility(&hidden);
  QAccessibleEvent shown(announcer, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

void HideFromScreenReaders(QWidget* control) { control->setProperty(kHiddenProperty, true); }

void DescribePicture(QWidget* picture, const QString& words) {
  picture->setProperty(kHiddenProperty, false);
  picture->setProperty(kRoleProperty, static_cast<int>(QAccessible::Graphic));
  picture->setAccessibleName(words);
}

QWidget* MakeReadingLine(QWidget* window, const QString& name, const QRect& twips) {
  InstallScreenReaderSupport();
  auto* line = new ReadingLine(window);
  line->setObjectName(name);
  line->setGeometry(PxRect(twips.x(), twips.y(), twips.width(), twips.height()));
  line->hide();
  return line;
}

void WalkWithArrows(const std::vector<LabelButton*>& bar) {
  if (bar.empty()) return;
  auto* walk = new ArrowWalk(bar, bar.front());
  for (LabelButton* button : bar) button->installEventFilter(walk);
}

}  // namespace calvex
