// The state icons, drawn in code: every state has a picture of its own, at
// 1× and at 2× alike, and the 2× one is drawn at its own resolution rather
// than enlarged from the 1× one.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "simulator/parameter_display.h"
#include "simulator/ui/state_icon.h"

namespace t16::test {
namespace {

using sim::StateIcon;

constexpr QSize kListSize(16, 16);

QImage Render(StateIcon icon, qreal scale) {
  return simui::StateIconOf(icon).pixmap(kListSize, scale).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Pixels that are not wholly transparent.
int InkedPixels(const QImage& image) {
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) inked += qAlpha(image.pixel(x, y)) != 0;
  }
  return inked;
}

StateIcon IconAt(int index) { return static_cast<StateIcon>(sim::kFirstStateIcon + index); }

}  // namespace

class TestStateIcon : public QObject {
  Q_OBJECT

 private slots:
  void eachIconIsDrawnAtItsScale_data() {
    QTest::addColumn<qreal>("scale");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
  }

  void eachIconIsDrawnAtItsScale() {
    QFETCH(qreal, scale);
    for (int i = 0; i < sim::kStateIconCount; ++i) {
      const QImage image = Render(IconAt(i), scale);
      QCOMPARE(image.size(), kListSize * scale);
      // A picture, not a speck: at least a sixth of the square is painted.
      QVERIFY2(InkedPixels(image) * 6 >= image.width() * image.height(), qPrintable(QString::number(i)));
    }
  }

  void noTwoStatesLookAlike_data() { eachIconIsDrawnAtItsScale_data(); }

  void noTwoStatesLookAlike() {
    QFETCH(qreal, scale);
    std::vector<QImage> images;
    for (int i = 0; i < sim::kStateIconCount; ++i) images.push_back(Render(IconAt(i), scale));
    for (int i = 0; i < sim::kStateIconCount; ++i) {
      for (int j = i + 1; j < sim::kStateIconCount; ++j) {
        QVERIFY2(images[i] != images[j], qPrintable(QStringLiteral("icons %1 and %2").arg(i + 141).arg(j + 141)));
      }
    }
  }

  // An enlarged 1× picture has its edges in steps of two pixels; a drawing
  // made at 2× does not come out equal to it.
  void theDoubleSizeIsNotAnEnlargement() {
    for (int i = 0; i < sim::kStateIconCount; ++i) {
      const QImage enlarged = Render(IconAt(i), 1).scaled(kListSize * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      QVERIFY2(Render(IconAt(i), 2) != enlarged, qPrintable(QString::number(i + 141)));
    }
  }

  void aParameterWithoutAnIconGetsNone() {
    QVERIFY(simui::StateIconOf(StateIcon::kNone).isNull());
    QVERIFY(simui::StateIconOf(static_cast<StateIcon>(sim::kFirstStateIcon + sim::kStateIconCount)).isNull());
  }

  // The lists compare icons to tell whether a row changed.
  void theSameStateGivesTheSameIcon() {
    QCOMPARE(simui::StateIconOf(StateIcon::kNorm).cacheKey(), simui::StateIconOf(StateIcon::kNorm).cacheKey());
    QVERIFY(simui::StateIconOf(StateIcon::kNorm).cacheKey() != simui::StateIconOf(StateIcon::kTriggered).cacheKey());
  }
};

}  // namespace t16::test

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  t16::test::TestStateIcon test;
  return QTest::qExec(&test, argc, argv);
}
#include "test_state_icon.moc"
