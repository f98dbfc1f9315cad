// Draws the README's pictures from the program's real windows and its real command line: opens the
// windows offscreen on the README's example library, uses them as a user would, grabs them, and
// draws the terminal from what the built calvex prints. Rebuild the pictures with
// `cmake --build --preset dev --target readme-pictures` whenever a window changes; a test compares
// them with a fresh rendering.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "tools/example_library.h"
#include "tools/window_shots.h"
#include "ui/library/form1.h"
#include "ui/shell/main_frame.h"
#include "ui/shell/windows.h"
#include "ui/simplify/hlib.h"
#include "ui/toolkit/guard.h"
#include "ui/variables/mess_box2.h"
#include "ui/wizard/step.h"

namespace calvex {
namespace {

using shots::Click;
using shots::Grab;

struct Output {
  QString folder;
  QString suffix;  // "" at one device pixel a pixel, "@2x" at two
  qreal density = 1;
};

void Save(const QImage& image, const Output& out, const char* name) {
  shots::Save(image, out.folder + QLatin1Char('/') + QLatin1String(name) + out.suffix +
                         QStringLiteral(".png"));
}

// A white picture of this many logical pixels, at the output's density.
QImage Canvas(QSize size, const Output& out) {
  QImage image(size * out.density, QImage::Format_RGB32);
  image.setDevicePixelRatio(out.density);
  image.fill(Qt::white);
  return image;
}

QSize LogicalSize(const QPixmap& shot) { return shot.size() / shot.devicePixelRatio(); }

// The frame with a dialog over its lower right, where a user would drag it to keep the entry's
// name, description and equation in sight.
QImage FrameWithDialog(const QPixmap& frame, const QPixmap& dialog, const Output& out) {
  QImage image = Canvas(LogicalSize(frame), out);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, frame);
  QRect box(QPoint(), LogicalSize(dialog));
  box.moveBottomRight(QRect(QPoint(), LogicalSize(frame)).bottomRight() - QPoint(48, 16));
  painter.drawPixmap(box.topLeft(), dialog);
  return image;
}

void Type(QWidget* box, const char* text) { QTest::keyClicks(box, QString::fromUtf8(text)); }

// Picks the library's first entry and presses Compute, as the first picture shows.
MessBox2& ComputeFirstEntry(Windows& windows) {
  Form1& library = windows.Show<Form1>();
  Click(library.lbl[0]);
  Click(library.newer);
  return windows.Get<MessBox2>();
}

// The library computing its first entry: the variable dialog shows the answer over it.
void LibraryPicture(Windows& windows, const Output& out) {
  MessBox2& dialog = ComputeFirstEntry(windows);
  Type(dialog.Text2, "2");
  Click(dialog.Label1);
  const QPixmap frame = Grab(&windows.Frame());
  Save(FrameWithDialog(frame, Grab(&dialog), out), out, "library");
  windows.Unload<MessBox2>();
}

// The variable dialog finding r: "?" for r, then the wanted result, then the answer.
void SolvePicture(Windows& windows, const Output& out) {
  MessBox2& dialog = ComputeFirstEntry(windows);
  Type(dialog.Text2, "?");
  Click(dialog.Label1);
  Type(dialog.Text2, "10");
  const QPixmap asking = Grab(&dialog);
  Click(dialog.Label1);
  const QPixmap answered = Grab(&dialog);
  constexpr int kGap = 12;
  const QSize size = LogicalSize(asking);
  QImage image = Canvas(QSize(size.width() * 2 + kGap, size.height()), out);
  QPainter painter(&image);
  painter.drawPixmap(0, 0, asking);
  painter.drawPixmap(size.width() + kGap, 0, answered);
  painter.end();
  Save(image, out, "solve");
  windows.Unload<MessBox2>();
}

// The wizard with two steps, the second built on the first, and their answer.
void WizardPicture(Windows& windows, const Output& out) {
  windows.Frame().NavigateWizard();
  Step& wizard = windows.Get<Step>();
  const auto submit = [&](const char* text) {
    Type(wizard.Text1, text);
    Click(wizard.lblNext);
    // The new step's caption slides into place before the picture is taken.
    if (!QTest::qWaitFor([&] { return !wizard.Timer1->isActive(); }, 60000)) {
      std::fprintf(stderr, "the wizard's caption did not come to rest\n");
      std::exit(1);
    }
  };
  submit("3.1416 * 2 ^ 2");
  Click(wizard.StepText(1));
  submit(" * 5");
  Click(wizard.lblDone);
  Save(Grab(&windows.Frame()).toImage(), out, "wizard");
}

// The simplify window with every step of an expression that shows the README's rules: a minus
// after a number takes the whole term, four decimals a group, powers from the left.
void SimplifyPicture(Windows& windows, const Output& out) {
  windows.Frame().NavigateSimplify();
  Hlib& simplify = windows.Get<Hlib>();
  Type(simplify.Text1, "(10 - 3 ^ 2) * (1 / 3) + 2 ^ 3 ^ 2");
  Click(simplify.newer);
  Save(Grab(&windows.Frame()).toImage(), out, "simplify");
}

// What the terminal picture shows: each command as typed and run by bash, with the built calvex
// first on the PATH and the example library as its data.
constexpr const char* kTerminalCommands[] = {
    "calvex --list",
    "calvex --compute \"Circle area\" r=2",
    "calvex --compute 1 --solve r --result 10",
    "calvex --eval \"(10-3^2)*(1/3)+2^3^2\" --steps",
    "printf '1+1\\n5/0\\n2*3\\n' | calvex --eval -",
};

// What a command printed, as a terminal shows it: tabs to every eighth column.
QStringList TerminalLines(const QString& command, const QString& calvex, const QString& data_home) {
  const example::ShellOutcome outcome = example::RunInShell(command, calvex, data_home);
  if (outcome.status < 0) {
    std::fprintf(stderr, "%s: did not finish\n", qPrintable(command));
    std::exit(1);
  }
  QStringList lines;
  for (const QString& line : outcome.output.split(QLatin1Char('\n'))) {
    QString expanded;
    for (const QChar c : line) {
      if (c == QLatin1Char('\t')) {
        expanded += QString(8 - expanded.size() % 8, QLatin1Char(' '));
      } else {
        expanded += c;
      }
    }
    lines << expanded;
  }
  if (lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A terminal window showing the commands and what they printed, in the fonts the setup installs.
void TerminalPicture(const QString& calvex, const QString& data_home, const Output& out) {
  constexpr QColor kBackground(30, 30, 30);
  constexpr QColor kTitleBar(48, 48, 48);
  constexpr QColor kPrompt(138, 226, 52);
  constexpr QColor kText(238, 238, 236);
  constexpr int kMargin = 10;
  constexpr int kTitleHeight = 26;
  QFont mono(QStringLiteral("DejaVu Sans Mono"));
  mono.setPixelSize(13);
  QFont title(QStringLiteral("DejaVu Sans"));
  title.setPixelSize(12);
  title.setBold(true);
  const QFontMetricsF metrics(mono);
  const qreal line_height = std::ceil(metrics.height()) + 2;

  QList<std::pair<bool, QString>> lines;  // whether a line is a command, its text
  for (const char* command : kTerminalCommands) {
    lines.push_back({true, QString::fromUtf8(command)});
    for (const QString& line : TerminalLines(QString::fromUtf8(command), calvex, data_home)) {
      lines.push_back({false, line});
    }
  }
  const QSize size(620, kTitleHeight + kMargin * 2 + int(line_height * (lines.size() + 1)));
  QImage image = Canvas(size, out);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(image.rect(), kBackground);
  painter.fillRect(QRect(0, 0, size.width(), kTitleHeight), kTitleBar);
  painter.setPen(kText);
  painter.setFont(title);
  painter.drawText(QRect(0, 0, size.width(), kTitleHeight), Qt::AlignCenter,
                   QStringLiteral("Terminal"));
  painter.setFont(mono);
  const QString prompt = QStringLiteral("$ ");
  qreal y = kTitleHeight + kMargin + metrics.ascent();
  const auto draw_prompt = [&] {
    painter.setPen(kPrompt);
    painter.drawText(QPointF(kMargin, y), prompt);
  };
  for (const auto& [command, text] : lines) {
    qreal x = kMargin;
    if (command) {
      draw_prompt();
      x += metrics.horizontalAdvance(prompt);
    }
    painter.setPen(kText);
    painter.drawText(QPointF(x, y), text);
    y += line_height;
  }
  draw_prompt();
  painter.end();
  Save(image, out, "command-line");
}

// Pictures come out the same on every machine only when nothing from the session changes them:
// the platform, the scale, the language, the style and theme.
void SetPlainSession(qreal density) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", QByteArray::number(density));
  qputenv("LC_ALL", "C.UTF-8");
  for (const char* name :
       {"LANGUAGE", "QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCREEN_SCALE_FACTORS",
        "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING", "QT_SCALE_FACTOR_ROUNDING_POLICY"}) {
    qunsetenv(name);
  }
}

}  // namespace
}  // namespace calvex

int main(int argc, char* argv[]) {
  if (argc != 4 || (qstrcmp(argv[3], "1") != 0 && qstrcmp(argv[3], "2") != 0)) {
    std::fprintf(stderr, "usage: readme_pictures CALVEX OUTPUT_FOLDER 1|2\n");
    return 2;
  }
  const qreal density = argv[3][0] - '0';
  calvex::SetPlainSession(density);
  QApplication app(argc, argv);
  const calvex::Output out{QString::fromLocal8Bit(argv[2]),
                           density == 1 ? QString() : QStringLiteral("@2x"), density};
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  calvex::example::WriteLibrary(home.path(), calvex::example::kReadmeLibrary);
  // What the dialogs would tell in a message box is not in the pictures.
  calvex::SetMessageHook([](const QString&, const QString&) {});
  calvex::Windows windows;
  windows.Frame().move(0, 0);
  windows.Frame().show();
  calvex::LibraryPicture(windows, out);
  calvex::SolvePicture(windows, out);
  calvex::WizardPicture(windows, out);
  calvex::SimplifyPicture(windows, out);
  calvex::TerminalPicture(QString::fromLocal8Bit(argv[1]), home.path(), out);
  return 0;
}
