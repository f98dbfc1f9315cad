// The about window states the project's one web address, whole, and the licence of LICENSE.
#include "ui/shell/about.h"

#include <QFile>
#include <QLabel>

#include "ui/shell/maker.h"
#include "ui/shell/test_support.h"
#include "ui/toolkit/controls.h"

namespace calvex::test {
namespace {

class AboutTest : public WindowTest {};

// Every text of the window shows whole, the address too, which is the one the build hands to
// the metainfo and the package, and is what a click opens.
TEST_F(AboutTest, TheAddressShowsWholeAndIsWhatOpens) {
  std::vector<QUrl> opened;
  SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  frmAbout& about = windows_->Show<frmAbout>();
  ExpectNoCaptionCut(about);
  EXPECT_EQ(about.Label5->text(), QLatin1String(maker::kWebAddress));
  EXPECT_LE(about.Label5->fontMetrics().horizontalAdvance(about.Label5->text()),
            about.Label5->contentsRect().width());
  Click(about.Label5);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), QLatin1String(maker::kWebAddress));
  SetUrlOpener({});
}

// The rights notice names the licence that LICENSE holds.
TEST_F(AboutTest, TheNoticeNamesTheLicenceOfTheLicenceFile) {
  QFile licence(QStringLiteral(CALVEX_SOURCE_DIR "/LICENSE"));
  ASSERT_TRUE(licence.open(QIODevice::ReadOnly));
  const QString name = QString::fromUtf8(licence.readLine()).trimmed();
  EXPECT_EQ(name, "MIT License");
  frmAbout& about = windows_->Show<frmAbout>();
  EXPECT_TRUE(about.Label4->text().contains(name)) << about.Label4->text().toStdString();
}

}  // namespace
}  // namespace calvex::test
