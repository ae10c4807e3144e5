// The progress bar on its own: the percentage it shows, a text in its place,
// the digits in two colours, and no repaint for a step the eye cannot see.
#include <QApplication>
#include <QImage>
#include <QtTest>

#include "link/ui/percent_progress_bar.h"

using t16::PercentProgressBar;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

}  // namespace

class PercentProgressBarTest : public QObject {
  Q_OBJECT

 private slots:
  void showsThePercentage_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("half of 116") << 58 << QString() << "50%";
    QTest::newRow("one short of the end") << 115 << QString() << "99%";
    QTest::newRow("all 112 blocks") << 112 << QString() << "96%";
    QTest::newRow("nothing yet") << 0 << QString() << "0%";
    QTest::newRow("the end") << 116 << QString() << "100%";
    QTest::newRow("a text replaces it") << 58 << QStringLiteral("Готово") << "Готово";
  }
  void showsThePercentage() {
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    PercentProgressBar bar;
    bar.setRange(0, 116);
    bar.setPosition(position);
    bar.setText(text);
    QCOMPARE(bar.shownText(), shown);
  }

  void returnsWhatItReplaces() {
    PercentProgressBar bar;
    QCOMPARE(bar.setRange(0, 116), 0);
    QCOMPARE(bar.setPosition(10), 0);
    QCOMPARE(bar.stepIt(), 10);
    QCOMPARE(bar.deltaPosition(5), 11);
    QCOMPARE(bar.position(), 16);
    QCOMPARE(bar.setStep(4), 1);
    bar.stepIt();
    QCOMPARE(bar.position(), 20);
  }

  // 116 pixels wide, one pixel a step: every step repaints; at 58 pixels,
  // only every second one does.
  void repaintsOnlyWhenTheBarWidthChanges() {
    QWidget window;
    auto* bar = new PercentProgressBar(&window);
    bar->setGeometry(0, 0, 58, 20);
    bar->setRange(0, 116);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    PaintCounter counter;
    bar->installEventFilter(&counter);
    bar->setPosition(2);  // 1 pixel
    QCOMPARE(counter.paints, 1);
    bar->setPosition(3);  // still 1 pixel
    QCOMPARE(counter.paints, 1);
    bar->setPosition(4);  // 2 pixels
    QCOMPARE(counter.paints, 2);
    bar->setPosition(4);
    QApplication::processEvents();
    QCOMPARE(counter.paints, 2);
  }

  // Where the bar lies under the digits they take the background's colour,
  // beyond it the bar's; every pixel is either of the two.
  void digitsChangeColourUnderTheBar() {
    PercentProgressBar bar;
    QFont big = bar.font();
    big.setPixelSize(20);
    big.setBold(true);
    bar.setFont(big);
    bar.resize(200, 28);
    bar.setBarColor(Qt::blue);
    bar.setBackgroundColor(Qt::white);
    bar.setRange(0, 116);
    bar.setPosition(58);  // "50%" straddles the bar's end at x = 100
    const QImage image = bar.grab().toImage();
    int textOnBar = 0, textOnBackground = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        // Antialiased edges blend the two colours: a pixel nearer the
        // opposite colour than the one beneath is text.
        const QColor pixel = image.pixelColor(x, y);
        const bool nearerWhite = pixel.red() > 127;
        if (x < 100 && nearerWhite) ++textOnBar;
        if (x >= 100 && !nearerWhite) ++textOnBackground;
      }
    }
    QVERIFY2(textOnBar > 5, qPrintable(QString::number(textOnBar)));
    QVERIFY2(textOnBackground > 5, qPrintable(QString::number(textOnBackground)));
    QCOMPARE(image.pixelColor(2, 2), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(197, 2), QColor(Qt::white));
  }

  void emptyRangeDrawsNoBar() {
    PercentProgressBar bar;
    bar.resize(100, 20);
    bar.setBackgroundColor(Qt::white);
    bar.setRange(10, 10);
    bar.setPosition(10);
    const QImage image = bar.grab().toImage();
    for (int x = 0; x < image.width(); x += 9) QCOMPARE(image.pixelColor(x, 10), QColor(Qt::white));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  PercentProgressBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_percent_progress_bar.moc"
