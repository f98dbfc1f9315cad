#include "ui/shell/about.h"

#include <QDesktopServices>

#include "ui/shell/maker.h"
#include "ui/shell/windows.h"
#include "ui/toolkit/access.h"
#include "ui/toolkit/guard.h"
#include "ui/toolkit/twips.h"

namespace calvex {

namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

constexpr Look kDefault{"Arial", 8.25, false, false, kBlack};

constexpr Control kAbout[] = {
    {"Label6", Kind::Label, 0, 0, 1215, 4455, "", {.back = kSlateBlue}},
    {"Label7", Kind::Label, 2160, 720, 0, 0, " Calvex", {"Arial", 18, true, false, kBarGrey}},
    {"Label8", Kind::Label, 3840, 890, 0, 0, "Standard version", kDefault},
    {"Label2", Kind::Label, 2280, 1200, 0, 0, "Build 1.0", {"Arial", 9.75, false, false, kBlack}},
    {"Label3",
     Kind::Label,
     2280,
     1800,
     0,
     0,
     maker::kCreditLine,
     {"Arial", 12, false, false, kBlack}},
    {"Line1", Kind::Line, 2040, 2280, 6240, 2280, "", {.text = kBlack}},
    {"Label4", Kind::Label, 2160, 2400, 3975, 615, "", kDefault},
    {"Shape1", Kind::Shape, 2520, 3120, 2775, 855, "", {.text = qRgb(192, 192, 192)}},
    {"Label1", Kind::Label, 2880, 3240, 0, 0, "Follow link for more products.", kDefault},
    {"Label5",
     Kind::LabelButton,
     2640,
     3480,
     2535,
     255,
     maker::kWebAddress,
     {"Arial", 11.25, false, false, kBlack, kTransparent, kCentre, false}},
    {"Image2", Kind::Picture, 6000, 3960, 885, 330, "close_button", {}, "Close"},
};

}  // namespace

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }

void OpenWebAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  const bool web = url.isValid() && (url.scheme() == QLatin1String("http") ||
                                     url.scheme() == QLatin1String("https"));
  // The address goes to the desktop as a URL, never through a shell or a command line.
  const bool opened = web && (Opener() ? Opener()(url) : QDesktopServices::openUrl(url));
  if (!opened) {
    ShowMessage(QStringLiteral("The web address %1 could not be opened.").arg(address),
                QStringLiteral("Calvex"));
  }
}

frmAbout::frmAbout(Windows& windows)
    : CalvexWindow(windows, WindowKind::Tool, "frmAbout", 7110, 4395) {
  setWindowTitle(QStringLiteral("Kelvodanware Calvex"));
  // The caption is the frame's; a screen reader tells the two windows apart by this name.
  setAccessibleName(QStringLiteral("About Calvex"));
  BuildControls(this, kAbout);
  Label4 = Child<QLabel>(this, "Label4");
  Label5 = Child<LabelButton>(this, "Label5");
  Image2 = Child<PictureButton>(this, "Image2");
  // A screen reader reads a dialog's texts of three words or more as it opens: the name and the
  // version, three short texts, are read as one line.
  auto* product = Child<QLabel>(this, "Label7");
  auto* edition = Child<QLabel>(this, "Label8");
  auto* build = Child<QLabel>(this, "Label2");
  product->setAccessibleName(
      QStringLiteral("%1 %2, %3").arg(product->text().trimmed(), edition->text(), build->text()));
  HideFromScreenReaders(edition);
  HideFromScreenReaders(build);
  connect(Label5, &LabelButton::clicked, this, [this] { OpenWebAddress(Label5->text()); });
  connect(Image2, &LabelButton::clicked, this, [this] { this->windows().Unload<frmAbout>(); });
}

void frmAbout::Load() {
  // The about window stands at 2000, 400 on the screen rather than centred.
  move(Px(2000), Px(400));
  setProperty("placed", true);
  PlaceOnTop();
  Label4->setText(QString::fromUtf8(maker::kRightsNotice));
}

}  // namespace calvex
