// The README's pictures in docs/pictures against a fresh rendering of the real windows and command
// line: a window or a command whose look changed fails here until the pictures are drawn again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdlib>

namespace {

// Two renderings on machines with the setup's fonts agree but for a few pixels of antialiasing:
// a pixel counts as changed when a channel moves by more than kChannelTolerance, and a picture
// as changed when more than kChangedPerMillion of its pixels did (about 25 at one pixel a pixel
// in the library's picture, less than one changed word).
constexpr int kChannelTolerance = 24;
constexpr int kChangedPerMillion = 100;

int ChangedPixels(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB32);
  const QImage y = b.convertToFormat(QImage::Format_RGB32);
  int changed = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int column = 0; column < x.width(); ++column) {
      if (std::abs(qRed(p[column]) - qRed(q[column])) > kChannelTolerance ||
          std::abs(qGreen(p[column]) - qGreen(q[column])) > kChannelTolerance ||
          std::abs(qBlue(p[column]) - qBlue(q[column])) > kChannelTolerance) {
        ++changed;
      }
    }
  }
  return changed;
}

TEST(ReadmePicturesTest, EachPictureIsTheWindowAsItLooksToday) {
  QTemporaryDir fresh;
  ASSERT_TRUE(fresh.isValid());
  for (const char* density : {"1", "2"}) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(QStringLiteral(README_PICTURES_TOOL),
               {QStringLiteral(CALVEX_BINARY), fresh.path(), QString::fromLatin1(density)});
    ASSERT_TRUE(tool.waitForFinished(300000)) << "readme_pictures did not finish";
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0);
  }
  const QStringList drawn = QDir(fresh.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
  const QDir committed(QStringLiteral(README_PICTURES_DIR));
  EXPECT_EQ(committed.entryList({QStringLiteral("*.png")}, QDir::Files), drawn)
      << "docs/pictures holds other pictures than the tool draws";
  ASSERT_EQ(drawn.size(), 10);
  for (const QString& name : drawn) {
    SCOPED_TRACE(name.toStdString());
    const QImage now(fresh.filePath(name));
    const QImage kept(committed.filePath(name));
    ASSERT_FALSE(kept.isNull()) << "docs/pictures/" << name.toStdString() << " is missing";
    const std::string advice =
        "; draw the pictures again: cmake --build --preset dev --target readme-pictures";
    ASSERT_EQ(kept.size(), now.size()) << "the picture's size changed" << advice;
    const qint64 pixels = qint64(now.width()) * now.height();
    EXPECT_LE(qint64(ChangedPixels(kept, now)) * 1000000, pixels * kChangedPerMillion)
        << ChangedPixels(kept, now) << " of " << pixels << " pixels changed" << advice;
  }
}

// The software centre's screenshots are these pictures, as the published repository serves them:
// each address names a picture in docs/pictures at its size, the large one as the source and the
// small one as its thumbnail, and every screenshot says what it shows.
TEST(ReadmePicturesTest, TheMetainfoShowsEachPictureAtItsSize) {
  QFile file(QStringLiteral(CALVEX_METAINFO_IN));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString metainfo = QString::fromUtf8(file.readAll());
  static const QRegularExpression kScreenshot(QStringLiteral("<screenshot[ >].*?</screenshot>"),
                                              QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression kImage(
      QStringLiteral("<image type=\"(source|thumbnail)\" width=\"(\\d+)\" height=\"(\\d+)\">"
                     "@CALVEX_PICTURES@([^<]+)</image>"));
  const QDir pictures(QStringLiteral(README_PICTURES_DIR));
  QStringList shown;
  for (auto screenshot = kScreenshot.globalMatch(metainfo); screenshot.hasNext();) {
    const QString text = screenshot.next().captured(0);
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(text.contains(QLatin1String("<caption>")));
    QStringList kinds;
    for (auto image = kImage.globalMatch(text); image.hasNext();) {
      const auto match = image.next();
      const QString name = match.captured(4);
      shown << name;
      kinds << match.captured(1);
      const QImage picture(pictures.filePath(name));
      ASSERT_FALSE(picture.isNull()) << "no docs/pictures/" << name.toStdString();
      EXPECT_EQ(picture.size(), QSize(match.captured(2).toInt(), match.captured(3).toInt()))
          << name.toStdString();
      EXPECT_EQ(name.endsWith(QLatin1String("@2x.png")), match.captured(1) == "source")
          << name.toStdString();
    }
    EXPECT_EQ(kinds, QStringList({"source", "thumbnail"}));
  }
  shown.sort();
  EXPECT_EQ(shown, pictures.entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name));
}

}  // namespace
