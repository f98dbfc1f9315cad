// The pictures as the program reads them: the drawings' renditions made at build time, the sizes
// the windows show them at, and the borders drawn over bordered controls.
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <functional>
#include <memory>

#include "ui/library/form1.h"
#include "ui/library/form2.h"
#include "ui/library/form3.h"
#include "ui/shell/about.h"
#include "ui/shell/help_windows.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/mess_box.h"
#include "ui/shell/test_support.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/controls.h"
#include "ui/toolkit/rendition.h"
#include "ui/toolkit/twips.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/step.h"
#include "ui/wizard/step2.h"
#include "ui/wizard/tims.h"

namespace calvex::test {
namespace {

QImage Premultiplied(const QImage& image) {
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A picture of `colours` different opaque colours, one after another along its rows.
QImage Stripes(int colours) {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int n = (y * image.width() + x) % colours;
      image.setPixel(x, y, qRgb(n % 256, n / 256, 7));
    }
  }
  return image;
}

// What the build writes the program reads back unchanged, in the smaller indexed form whenever a
// colour table can hold the picture, and an odd width keeps its rows apart in that form.
TEST(RenditionTest, ReadsBackWhatWasWritten) {
  struct Case {
    const char* name;
    QImage picture;
    bool indexed;
  };
  QImage shades(7, 5, QImage::Format_ARGB32);
  for (int y = 0; y < shades.height(); ++y) {
    for (int x = 0; x < shades.width(); ++x) shades.setPixel(x, y, qRgba(200, 90, x * 30, y * 60));
  }
  QImage clear(3, 3, QImage::Format_ARGB32_Premultiplied);
  clear.fill(Qt::transparent);
  clear.setPixel(1, 1, qRgb(255, 0, 0));
  const Case cases[] = {
      {"a few opaque colours, odd width", Stripes(5).copy(0, 0, 37, 30), true},
      {"transparent with one opaque pixel", clear, true},
      {"translucent shades", shades, true},
      {"256 colours", Stripes(256), true},
      {"257 colours", Stripes(257).copy(0, 0, 40, 30), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = EncodeRendition(c.picture);
    EXPECT_EQ(bytes.left(4), c.indexed ? QByteArray("IDX8") : QByteArray("ARGB"));
    const QImage read = DecodeRendition(bytes);
    ASSERT_EQ(read.size(), c.picture.size());
    EXPECT_EQ(read.format(),
              c.indexed ? QImage::Format_Indexed8 : QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(Premultiplied(read), Premultiplied(c.picture));
  }
}

// A damaged rendition reads as no picture at all, never as pixels read past its end.
TEST(RenditionTest, RefusesDamagedFiles) {
  const QByteArray argb = EncodeRendition(Stripes(300));
  const QByteArray indexed = EncodeRendition(Stripes(3));
  QByteArray wrong_tag = argb;
  wrong_tag[0] = 'X';
  QByteArray zero_width = argb;
  zero_width[4] = zero_width[5] = zero_width[6] = zero_width[7] = 0;
  QByteArray colour_beyond_table = indexed;
  colour_beyond_table[colour_beyond_table.size() - 1] = char(200);
  QByteArray empty_table = indexed;
  empty_table[12] = 0;
  const std::pair<const char*, QByteArray> cases[] = {
      {"nothing", QByteArray()},
      {"header only", argb.left(12)},
      {"one byte short", argb.chopped(1)},
      {"one byte long", argb + 'x'},
      {"unknown tag", wrong_tag},
      {"no width", zero_width},
      {"indexed, cut short", indexed.chopped(3)},
      {"indexed, colour number beyond the table", colour_beyond_table},
      {"indexed, empty table", empty_table},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(DecodeRendition(bytes).isNull());
  }
}

// A density the renditions were not made for starts from the nearest one that loses no detail.
TEST(PictureTest, ADrawingIsReadFromItsNearestRendition) {
  const struct {
    const char* drawing;
    QSize pixels;
    const char* rendition;
  } cases[] = {
      {"add", {25, 20}, "add-25x20"},       {"add", {50, 40}, "add-50x40"},
      {"add", {38, 30}, "add-50x40"},       {"add", {10, 8}, "add-25x20"},
      {"add", {100, 80}, "add-50x40"},      {"add", {30, 10}, "add-50x40"},
      {"calvex", {40, 40}, "calvex-48x48"}, {"no_such_drawing", {25, 20}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.drawing) + " at " + std::to_string(c.pixels.width()) + "x" +
                 std::to_string(c.pixels.height()));
    const QString expected =
        *c.rendition ? QStringLiteral(":/pictures/%1.argb").arg(QLatin1String(c.rendition))
                     : QString();
    EXPECT_EQ(DrawingRendition(QStringLiteral(":/pictures/") + c.drawing, c.pixels), expected);
  }
}

TEST(PictureTest, APictureFillsItsSizeAtAnyDensity) {
  for (const qreal density : {1.0, 1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(density);
    for (const char* resource : {":/pictures/sine", ":/pictures/help_wizard.png"}) {
      SCOPED_TRACE(resource);
      const QImage picture = LoadPicture(QString::fromLatin1(resource), QSize(25, 20), density);
      EXPECT_EQ(picture.size(), QSize(25, 20) * density);
      EXPECT_EQ(picture.devicePixelRatio(), density);
      EXPECT_NE(Premultiplied(picture).pixel(picture.width() / 2, picture.height() / 2), 0u)
          << "the middle of the picture is drawn";
    }
  }
  // Where a rendition was made for the size, the picture is that rendition, pixel for pixel.
  const QImage exact = LoadPicture(QStringLiteral(":/pictures/ruled_paper"), {442, 299}, 1);
  QFile file(QStringLiteral(":/pictures/ruled_paper-442x299.argb"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(Premultiplied(exact), Premultiplied(DecodeRendition(file.readAll())));
}

// A drawing shown at a size the build did not render it at would be scaled from another size,
// blurred: every picture of every window, and each size of the window icon, has its own
// rendition for ordinary and for double-density screens.
TEST(PictureTest, EveryPictureShownHasItsOwnRenditions) {
  TempDataHome home;
  Windows windows;
  using Make = std::function<std::unique_ptr<QWidget>()>;
  const std::pair<const char*, Make> kWindows[] = {
      {"Form1", [&] { return std::make_unique<Form1>(windows); }},
      {"Form2", [&] { return std::make_unique<Form2>(windows); }},
      {"Form3", [&] { return std::make_unique<Form3>(windows); }},
      {"Step", [&] { return std::make_unique<Step>(windows); }},
      {"Step2", [&] { return std::make_unique<Step2>(windows); }},
      {"tims", [&] { return std::make_unique<tims>(windows); }},
      {"Hlib", [&] { return std::make_unique<Hlib>(windows); }},
      {"MessBox", [&] { return std::make_unique<MessBox>(windows); }},
      {"MessBox2", [&] { return std::make_unique<MessBox2>(windows); }},
      {"frmAbout", [&] { return std::make_unique<frmAbout>(windows); }},
      {"Help1", [&] { return std::make_unique<Help1>(windows); }},
      {"Start", [&] { return std::make_unique<Start>(windows); }},
      {"frmSimple", [&] { return std::make_unique<frmSimple>(windows); }},
      {"WizHelp", [&] { return std::make_unique<WizHelp>(windows); }},
  };
  int drawings = 0;
  for (const auto& [name, make] : kWindows) {
    const std::unique_ptr<QWidget> window = make();
    for (const PictureButton* picture : window->findChildren<PictureButton*>()) {
      const QString& resource = picture->Resource();
      if (resource.contains(QLatin1Char('.'))) continue;  // an image file, not a drawing
      ++drawings;
      for (const int density : {1, 2}) {
        const QSize pixels = picture->size() * density;
        EXPECT_TRUE(
            DrawingRendition(resource, pixels)
                .endsWith(QStringLiteral("-%1x%2.argb").arg(pixels.width()).arg(pixels.height())))
            << name << "." << picture->objectName().toStdString() << " shows "
            << resource.toStdString() << " at " << pixels.width() << "x" << pixels.height();
      }
    }
  }
  EXPECT_GT(drawings, 20);
  const QIcon icon = windows.Frame().windowIcon();
  EXPECT_EQ(icon.availableSizes().size(), 5);
  for (const QSize size : icon.availableSizes()) {
    EXPECT_EQ(DrawingRendition(QStringLiteral(":/pictures/calvex"), size),
              QStringLiteral(":/pictures/calvex-%1x%2.argb").arg(size.width()).arg(size.height()));
    EXPECT_EQ(icon.pixmap(size).size(), size);
  }
}

// A single border is black whatever the text's colour and whether the control is enabled, sits
// on the control's outermost pixels at any size, and the control's fill reaches right up to it.
TEST(PictureTest, ABorderIsBlackAroundTheWholeControl) {
  constexpr QRgb kRed = qRgb(200, 0, 0);
  constexpr QRgb kCream = qRgb(250, 240, 200);
  const Look bordered{"Arial", 9.75, false, false, kRed, kCream, kCentre, true};
  const struct {
    const char* name;
    Kind kind;
  } kinds[] = {
      {"frame", Kind::Frame},
      {"label button", Kind::LabelButton},
      {"text box", Kind::Text},
      {"multi-line text box", Kind::MultiText},
  };
  for (const auto& k : kinds) {
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(k.name) + (enabled ? ", enabled" : ", disabled"));
      QWidget window;
      window.resize(300, 200);
      QPalette palette = window.palette();
      palette.setColor(QPalette::Window, Qt::white);
      window.setPalette(palette);
      window.setAutoFillBackground(true);
      const Control row{"box", k.kind,   150, 150,     1500, 600,
                        "",    bordered, "",  nullptr, true, enabled};
      QWidget* control = BuildControl(&window, row);
      window.show();
      for (const QSize size : {QSize(100, 40), QSize(160, 70)}) {
        control->resize(size);
        const QImage image = window.grab(control->geometry()).toImage();
        ASSERT_EQ(image.size(), size);
        const int right = size.width() - 1;
        const int bottom = size.height() - 1;
        for (const QPoint edge :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom),
              QPoint(size.width() / 2, 0), QPoint(size.width() / 2, bottom),
              QPoint(0, size.height() / 2), QPoint(right, size.height() / 2)}) {
          EXPECT_EQ(image.pixel(edge), qRgb(0, 0, 0)) << edge.x() << "," << edge.y();
        }
        for (const QPoint inside : {QPoint(1, 1), QPoint(right - 1, bottom - 1)}) {
          EXPECT_EQ(image.pixel(inside), kCream) << inside.x() << "," << inside.y();
        }
      }
    }
  }
}

}  // namespace
}  // namespace calvex::test
