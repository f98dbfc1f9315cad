#include "ui/shell/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QShortcut>

#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/shell/about.h"
#include "ui/shell/windows.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/access.h"
#include "ui/toolkit/drag.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/twips.h"
#include "ui/wizard/step.h"
#include "ui/wizard/step2.h"

namespace calvex {

namespace {

constexpr Look kMenuLook{"Arial", 9.75, true, false, MenuIdleColor, kTransparent, kCentre, false};
constexpr Look kCloseLook{"Arial", 12, true, false, MenuIdleColor, kTransparent, kCentre, false};

constexpr Control kStrip[] = {
    {"Picture2", Kind::Panel, 0, 0, kFrameWidth, kStripHeight, "", {.back = kSlateBlue}},
    {"newer", Kind::LabelButton, 240, 180, 735, 255, "Library", kMenuLook, "", "Picture2"},
    {"Label3", Kind::LabelButton, 1200, 180, 1455, 255, "New Equation", kMenuLook, "", "Picture2"},
    {"lblSimple", Kind::LabelButton, 3000, 180, 1695, 255, "Simplify Equation", kMenuLook, "",
     "Picture2"},
    {"aboutme", Kind::LabelButton, 5140, 180, 735, 255, "About", kMenuLook, "", "Picture2"},
    {"closeme", Kind::LabelButton, 8550, 180, 375, 255, "X", kCloseLook, "", "Picture2"},
};

}  // namespace

MDIForm1::MDIForm1(Windows& windows)
    : CalvexWindow(windows, WindowKind::Frame, "MDIForm1", kFrameWidth, kFrameHeight) {
  setWindowTitle(QStringLiteral("Kelvodanware Calvex"));
  // Pixmaps added directly: a file name would load the icon-engine plugins to find one for it.
  QIcon icon;
  for (int side : {16, 32, 48, 64, 128}) {
    icon.addPixmap(
        QPixmap::fromImage(LoadPicture(QStringLiteral(":/pictures/calvex"), QSize(side, side), 1)));
  }
  setWindowIcon(icon);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(kBarGrey));
  setPalette(palette);

  BuildControls(this, kStrip);
  Picture2 = Child(this, "Picture2");
  newer = Child<LabelButton>(this, "newer");
  Label3 = Child<LabelButton>(this, "Label3");
  lblSimple = Child<LabelButton>(this, "lblSimple");
  aboutme = Child<LabelButton>(this, "aboutme");
  closeme = Child<LabelButton>(this, "closeme");

  // The minimise glyph is a white line 2 pixels wide; a transparent label over it takes the clicks.
  auto* line = new LineWidget(QPoint(Px(8090), Px(295) - 1), QPoint(Px(8280), Px(295) - 1), kWhite,
                              2, Picture2);
  line->setObjectName(QStringLiteral("Line1"));
  lblMin = new LabelButton(Picture2);
  lblMin->setObjectName(QStringLiteral("lblMin"));
  lblMin->setGeometry(PxRect(8060, 200, 255, 255));
  lblMin->setAccessibleName(QStringLiteral("Minimise"));
  // Named by what it closes: the windows inside have a "Close" of their own.
  closeme->setAccessibleName(QStringLiteral("Close Calvex"));
  // Tab walks the strip as it reads: the minimise glyph comes before "X"; Left and Right walk it
  // as a menu bar.
  setTabOrder(aboutme, lblMin);
  setTabOrder(lblMin, closeme);
  WalkWithArrows({newer, Label3, lblSimple, aboutme, lblMin, closeme});
  // F10 moves the keyboard to the strip, as it reaches a menu bar elsewhere; Tab then walks it.
  auto* to_strip = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(to_strip, &QShortcut::activated, this,
          [this] { newer->setFocus(Qt::ShortcutFocusReason); });

  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("ClientArea"));
  client_->setGeometry(0, Px(kStripHeight), width(), height() - Px(kStripHeight));

  MakeDragHandle(Picture2, this, /*move_pointer=*/false);
  // The strip's clicks have no failure handling of their own.
  auto on_click = [this](LabelButton* label, void (MDIForm1::*handler)()) {
    connect(label, &LabelButton::clicked, this,
            [this, handler] { RunOrStop([&] { (this->*handler)(); }); });
  };
  on_click(newer, &MDIForm1::NavigateLibrary);
  on_click(Label3, &MDIForm1::NavigateWizard);
  on_click(lblSimple, &MDIForm1::NavigateSimplify);
  on_click(aboutme, &MDIForm1::ShowAbout);
  on_click(lblMin, &MDIForm1::showMinimized);
  on_click(closeme, &MDIForm1::CloseProgram);

  // Centred on the screen when first shown.
  if (QScreen* screen = this->screen()) {
    QRect box = frameGeometry();
    box.moveCenter(screen->availableGeometry().center());
    move(box.topLeft());
  }
}

void MDIForm1::SetMenuColors(QRgb library, QRgb wizard, QRgb simplify) {
  newer->SetTextColor(library);
  Label3->SetTextColor(wizard);
  lblSimple->SetTextColor(simplify);
}

void MDIForm1::NavigateLibrary() {
  Windows& w = windows();
  w.Unload<Step>();
  w.Unload<Step2>();
  // A new entry waiting for room in a full library stays behind the library window: the user
  // goes there to delete an entry, and finds the entry again afterwards.
  if (w.IsLoaded<Form2>() && !w.Get<Form2>().Adding()) w.Unload<Form2>();
  w.Unload<Hlib>();
  SetMenuColors(MenuActiveColor, MenuIdleColor, MenuIdleColor);
  w.Show<Form1>();
}

void MDIForm1::NavigateWizard() {
  Windows& w = windows();
  w.Unload<Form1>();
  w.Unload<Form2>();
  w.Unload<Hlib>();
  SetMenuColors(MenuIdleColor, MenuActiveColor, MenuIdleColor);
  w.Show<Step>();
}

void MDIForm1::NavigateSimplify() {
  Windows& w = windows();
  w.Unload<Step>();
  w.Unload<Step2>();
  w.Unload<Form2>();
  w.Unload<Form1>();
  SetMenuColors(MenuIdleColor, MenuIdleColor, MenuActiveColor);
  w.Show<Hlib>();
}

void MDIForm1::ShowAbout() { windows().Show<frmAbout>(); }

void MDIForm1::CloseProgram() {
  // The frame goes with its child windows, each running its own unload handling; dialogs and help
  // windows still open go too, so that no window of the program is left behind.
  windows().UnloadAll();
  QApplication::quit();
}

void MDIForm1::resizeEvent(QResizeEvent* event) {
  CalvexWindow::resizeEvent(event);
  Picture2->setFixedWidth(width());
  client_->setGeometry(0, Px(kStripHeight), width(), height() - Px(kStripHeight));
  for (auto* child : client_->findChildren<CalvexWindow*>(Qt::FindDirectChildrenOnly)) {
    child->setGeometry(client_->rect());
    child->Resized();
  }
}

void MDIForm1::closeEvent(QCloseEvent* event) {
  // Closed by the window system (e.g. from the task bar): end the program as "X" does.
  event->accept();
  CloseProgram();
}

}  // namespace calvex
