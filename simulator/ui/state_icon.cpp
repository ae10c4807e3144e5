/*
 * Draws the state icons with QPainter and wraps them in QIcon objects. Small helpers set pen and
 * brush and draw one shape; the drawing functions combine them on a common grid, and a table
 * orders these functions by icon number. StateIconEngine holds one such function and maps the grid
 * onto the rectangle or pixmap that Qt asks for. StateIconOf turns an icon number into a table
 * position and hands out icons from a set built on its first call.
 */
#include "simulator/ui/state_icon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <array>
#include <utility>

namespace t16::simui {
namespace {

// Every icon is drawn on a 16 by 16 grid and scaled to the size asked for.
constexpr qreal kGrid = 16;

const QColor kInk(0x33, 0x41, 0x4e);
const QColor kGrey(0x9a, 0x9a, 0x9a);
const QColor kGreen(0x2e, 0x9d, 0x3a);
const QColor kRed(0xd6, 0x28, 0x28);
const QColor kOrange(0xef, 0x7d, 0x00);
const QColor kYellow(0xf2, 0xc2, 0x00);
const QColor kBlue(0x2a, 0x6f, 0xdb);
const QColor kViolet(0x7a, 0x5c, 0xc7);
const QColor kWhite(Qt::white);

// alpha runs from 0, fully transparent, to 1. The colour is copied first because the shared
// constants must stay as they are.
QColor Translucent(const QColor& colour, qreal alpha) {
  QColor c = colour;
  c.setAlphaF(alpha);
  return c;
}

QPen Line(const QColor& colour, qreal width) { return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Stroke(QPainter& p, const QPainterPath& path, const QColor& colour, qreal width) {
  p.setPen(Line(colour, width));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void Polyline(QPainter& p, std::initializer_list<QPointF> points, const QColor& colour, qreal width) {
  p.setPen(Line(colour, width));
  p.drawPolyline(QPolygonF(QList<QPointF>(points)));
}

// Sets both pen and brush, so that a shape does not depend on what was drawn before it. Without an
// outline argument there is no pen.
void Circle(QPainter& p, QPointF centre, qreal radius, const QBrush& fill, const QPen& outline = Qt::NoPen) {
  p.setPen(outline);
  p.setBrush(fill);
  p.drawEllipse(centre, radius, radius);
}

void Box(QPainter& p, QRectF r, qreal radius, const QBrush& fill, const QPen& outline = Qt::NoPen) {
  p.setPen(outline);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

// The round badge of a loop's states, its colour telling the state.
void Badge(QPainter& p, const QColor& colour) {
  // The outline is centred on the radius, so the badge reaches 7 + 0.4 = 7.4 units from the centre
  // and stays inside the 8 available.
  Circle(p, {8, 8}, 7, colour, QPen(Translucent(Qt::black, 0.25), 0.8));
}

// A device of the panel's bus: a dark case with a lighter face.
void DeviceCase(QPainter& p, const QColor& colour) {
  Box(p, {1, 2.5, 14, 11}, 1.5, colour);
  Box(p, {2.5, 4, 11, 8}, 0.8, Translucent(kWhite, 0.13));
}

void DeviceNumber(QPainter& p, const QColor& colour, const QString& digit) {
  DeviceCase(p, colour);
  QFont font = p.font();
  // The pixel size is in grid units, since the painter is already scaled: in an icon 32 pixels
  // wide the digit is set at 18 pixels.
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(kWhite);
  p.drawText(QRectF(1, 2.5, 14, 11), Qt::AlignCenter, digit);
}

// A key: raised when at rest, pushed down when pressed.
void KeyCap(QPainter& p, const QColor& colour) {
  // The shadow ends at 14.5 and the cap at 12.5, so a strip two units high shows below the key.
  // DrawKeyPressed puts the cap lower to cover most of that strip.
  Box(p, {1.5, 2.5, 13, 12}, 2, Translucent(Qt::black, 0.19));
  Box(p, {1.5, 1.5, 13, 11}, 2, colour);
  Box(p, {3.5, 3.2, 9, 7}, 1, Translucent(kWhite, 0.25));
}

void Flag(QPainter& p, const QBrush& fill, const QColor& edge) {
  Polyline(p, {{3.5, 1.5}, {3.5, 14.5}}, kInk, 1.6);
  p.setPen(Line(edge, 1.2));
  p.setBrush(fill);
  // The point at (11, 5.3) lies inside the right edge and cuts the notch into the cloth.
  p.drawPolygon(QPolygonF({{4.3, 2.3}, {13.3, 2.3}, {11, 5.3}, {13.3, 8.3}, {4.3, 8.3}}));
}

void Stopwatch(QPainter& p, const QColor& rim) {
  Box(p, {6.5, 0.5, 3, 2}, 0.5, kInk);
  Circle(p, {8, 9}, 6, kWhite, QPen(rim, 1.8));
}

void Lamp(QPainter& p, const QColor& glass, const QColor& rim) {
  Circle(p, {8, 7}, 4.3, glass, QPen(rim, 1.2));
  Box(p, {6, 11, 4, 3.5}, 0.8, kInk);
}

void DrawTime(QPainter& p) {
  Circle(p, {8, 8}, 6.6, kWhite, QPen(kBlue, 1.6));
  Polyline(p, {{8, 4}, {8, 8.3}, {11, 10.1}}, kInk, 1.8);
}

void DrawFlagSet(QPainter& p) { Flag(p, kBlue, kBlue); }
void DrawFlagReset(QPainter& p) { Flag(p, Qt::NoBrush, kGrey); }
void DrawKm2(QPainter& p) { DeviceNumber(p, kInk, QStringLiteral("2")); }
void DrawKm6(QPainter& p) { DeviceNumber(p, kInk, QStringLiteral("6")); }
void DrawZr1(QPainter& p) { DeviceNumber(p, QColor(0x5a, 0x4a, 0x8a), QStringLiteral("1")); }

void DrawCode(QPainter& p) {
  Circle(p, {5, 8}, 3.3, Qt::NoBrush, Line(kInk, 1.8));
  Polyline(p, {{8.2, 8}, {14.5, 8}}, kInk, 1.8);
  Polyline(p, {{12.3, 8}, {12.3, 10.8}}, kInk, 1.8);
  Polyline(p, {{14.3, 8}, {14.3, 10.2}}, kInk, 1.8);
}

// A keypad: its display and nine keys.
void DrawVk40(QPainter& p) {
  Box(p, {2, 0.8, 12, 14.4}, 1.5, kInk);
  Box(p, {3.4, 2.2, 9.2, 3}, 0.5, QColor(0x8f, 0xd1, 0x8f));
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      // Keys 2.6 wide at steps of 3.3 leave gaps of 0.7. The third column ends at 3.4 + 6.6 + 2.6
      // = 12.6, level with the display, and the third row at 14.5, inside the case.
      Box(p, {3.4 + column * 3.3, 6.6 + row * 2.9, 2.6, 2.1}, 0.4, kWhite);
    }
  }
}

// A module of four relays.
void DrawSb4(QPainter& p) {
  Box(p, {1, 2.5, 14, 11}, 1.5, kInk);
  // The fourth relay ends at 2.4 + 9.6 + 2.4 = 14.4, just short of the case's edge at 15.
  for (int relay = 0; relay < 4; ++relay) Box(p, {2.4 + relay * 3.2, 6, 2.4, 4}, 0.5, kYellow);
}

void DrawNotUsed(QPainter& p) {
  Circle(p, {8, 8}, 6.3, QColor(0xf0, 0xf0, 0xf0), QPen(kGrey, 1.5));
  p.setPen(QPen(kGrey, 1.5));
  // Both ends lie about 6.2 units from the centre, so the stroke meets the ring of radius 6.3
  // without crossing it.
  p.drawLine(QPointF(3.6, 12.4), QPointF(12.4, 3.6));
}

void DrawNorm(QPainter& p) {
  Badge(p, kGreen);
  Polyline(p, {{4.5, 8.3}, {7, 10.8}, {11.6, 5.5}}, kWhite, 1.8);
}

void DrawLoopBreak(QPainter& p) {
  Badge(p, kOrange);
  Polyline(p, {{3, 8}, {6, 8}}, kWhite, 1.8);
  Polyline(p, {{10, 8}, {13, 8}}, kWhite, 1.8);
  Polyline(p, {{6, 5.8}, {7.2, 10}}, kWhite, 1.8);
  Polyline(p, {{8.8, 6}, {10, 10.2}}, kWhite, 1.8);
}

void DrawShortCircuit(QPainter& p) {
  Badge(p, kOrange);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawPolygon(QPolygonF({{9.2, 2.8}, {5.4, 8.6}, {8.6, 8.6}, {6.8, 13.2}, {10.6, 7.4}, {7.4, 7.4}}));
}

void DrawTriggered(QPainter& p) {
  Badge(p, kRed);
  Polyline(p, {{8, 3.6}, {8, 9.2}}, kWhite, 2.2);
  Circle(p, {8, 12}, 1.3, kWhite);
}

void DrawAttention(QPainter& p) {
  p.setPen(Line(QColor(0xa0, 0x78, 0x00), 0.9));
  p.setBrush(kYellow);
  p.drawPolygon(QPolygonF({{8, 1.2}, {15.2, 14}, {0.8, 14}}));
  Polyline(p, {{8, 5.5}, {8, 9.8}}, kInk, 1.8);
  Circle(p, {8, 12}, 1.1, kInk);
}

void DrawNoAnswer(QPainter& p) {
  Badge(p, kViolet);
  QPainterPath question;
  question.moveTo(5.6, 6.2);
  // Angles count anticlockwise from three o'clock, so a sweep of -245 from 180 runs clockwise from
  // the left over the top to the lower right. The path was moved to the arc's starting point (5.6,
  // 6.2), so no extra line joins the two.
  question.arcTo(QRectF(5.6, 3.8, 4.8, 4.8), 180, -245);
  question.cubicTo(8.3, 8.8, 8, 9.2, 8, 10);
  Stroke(p, question, kWhite, 1.8);
  Circle(p, {8, 12.3}, 1.1, kWhite);
}

void DrawLowPower(QPainter& p) {
  Box(p, {1, 4, 12.5, 8}, 1.3, kWhite, QPen(kOrange, 1.6));
  Box(p, {13.5, 6.2, 1.8, 3.6}, 0.5, kOrange);
  Box(p, {2.8, 5.8, 3, 4.4}, 0, kRed);
}

// An hourglass.
void DrawTesting(QPainter& p) {
  Badge(p, kBlue);
  Polyline(p, {{5, 3.5}, {11, 3.5}}, kWhite, 1.3);
  Polyline(p, {{5, 12.5}, {11, 12.5}}, kWhite, 1.3);
  QPainterPath glass;
  // Two lines mirrored about x = 8: either one starts at one side, is at the other side at half
  // height and comes back. The second moveTo begins the mirror line without joining it to the
  // first.
  glass.moveTo(5.6, 3.5);
  glass.cubicTo(5.6, 6.5, 10.4, 6.5, 10.4, 8);
  glass.cubicTo(10.4, 9.5, 5.6, 10, 5.6, 12.5);
  glass.moveTo(10.4, 3.5);
  glass.cubicTo(10.4, 6.5, 5.6, 6.5, 5.6, 8);
  glass.cubicTo(5.6, 9.5, 10.4, 10, 10.4, 12.5);
  Stroke(p, glass, kWhite, 1.3);
}

void DrawKeyNorm(QPainter& p) { KeyCap(p, kGreen); }

void DrawKeyPressed(QPainter& p) {
  Box(p, {1.5, 3.5, 13, 11}, 2, Translucent(Qt::black, 0.19));
  Box(p, {2.5, 5, 11, 9}, 1.5, kRed);
  Polyline(p, {{8, 6.5}, {8, 11.5}}, kWhite, 1.5);
  Polyline(p, {{5.8, 9.6}, {8, 11.8}, {10.2, 9.6}}, kWhite, 1.5);
}

void DrawKeyFaulty(QPainter& p) {
  KeyCap(p, kGrey);
  Polyline(p, {{5.5, 4.5}, {10.5, 9.5}}, kRed, 2);
  Polyline(p, {{10.5, 4.5}, {5.5, 9.5}}, kRed, 2);
}

void DrawTimerRunning(QPainter& p) {
  Stopwatch(p, kGreen);
  QPainterPath quarter;
  quarter.moveTo(8, 9);
  // The arc goes from twelve to three o'clock. arcTo first draws a line from the centre to the
  // arc's start, and closing the path adds the other straight edge. The radius of 4.8 keeps the
  // wedge inside the rim, whose inner edge is at 5.1.
  quarter.arcTo(QRectF(3.2, 4.2, 9.6, 9.6), 90, -90);
  quarter.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawPath(quarter);
}

void DrawTimerStopped(QPainter& p) {
  Stopwatch(p, kGrey);
  Polyline(p, {{8, 9}, {8, 5.2}}, kInk, 1.4);
}

void DrawOutputOff(QPainter& p) { Lamp(p, QColor(0xe4, 0xe4, 0xe4), kGrey); }

void DrawOutputOn(QPainter& p) {
  // Five short beams, drawn before the lamp so that the lamp covers their inner ends. Only the
  // first pair names its type; the others take it from there.
  for (const auto& [from, to] : {std::pair<QPointF, QPointF>{{8, 0.6}, {8, 2}}, {{1.6, 6.5}, {3, 6.5}},
                                 {{13, 6.5}, {14.4, 6.5}}, {{3.2, 2}, {4.2, 3}}, {{12.8, 2}, {11.8, 3}}}) {
    Polyline(p, {from, to}, kOrange, 1.3);
  }
  Lamp(p, kYellow, kOrange);
}

using Drawing = void (*)(QPainter&);

// By resource number, from 141 on.
constexpr std::array<Drawing, sim::kStateIconCount> kDrawings = {
    DrawTime,      DrawFlagSet,     DrawFlagReset,    DrawKm2,          DrawKm6,         DrawCode,
    DrawVk40,      DrawZr1,         DrawSb4,          DrawNotUsed,      DrawNorm,        DrawLoopBreak,
    DrawShortCircuit, DrawTriggered, DrawAttention,   DrawNoAnswer,     DrawLowPower,    DrawTesting,
    DrawKeyNorm,   DrawKeyPressed,  DrawTimerRunning, DrawTimerStopped, DrawOutputOff,   DrawOutputOn,
    DrawKeyFaulty};

// Paints the drawing afresh at whatever size and device pixel ratio a view
// asks for, so that the icon is as sharp at 2× as at 1×.
class StateIconEngine : public QIconEngine {
 public:
  // The drawing is a plain function pointer and must not be null, as paint calls it without a
  // test.
  explicit StateIconEngine(Drawing drawing) : drawing_(drawing) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    // The icon takes the largest square that fits and is centred: in a rectangle of 32 by 16 the
    // side is 16 and the drawing starts 8 to the right.
    const qreal side = std::min(rect.width(), rect.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Moves before scaling, so that the offset is in the rectangle's own units and not in grid
    // units.
    painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
    painter->scale(side / kGrid, side / kGrid);
    drawing_(*painter);
    // The drawings change pen, brush and font and the scale was changed above; the view's painter
    // gets its own state back.
    painter->restore();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1);
  }

  // The size is in device pixels already; the scale only labels the result.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    QPixmap pixmap(size);
    // A new pixmap has undefined contents, so it is cleared before the drawing, which does not
    // cover the corners.
    pixmap.fill(Qt::transparent);
    {
      // The painter has a block of its own so that it has finished with the pixmap before the
      // ratio is set and the pixmap is returned.
      QPainter painter(&pixmap);
      paint(&painter, QRect(QPoint(0, 0), pixmap.size()), mode, state);
    }
    // Set after painting: with a ratio of 2 already on it, a pixmap of 32 pixels would be 16 units
    // wide to the painter, and the drawing of 32 would be cut off.
    pixmap.setDevicePixelRatio(scale);
    // Only the disabled look differs from the normal one. It is made by the application's style,
    // so without an application the plain drawing is returned.
    if (mode != QIcon::Disabled || qApp == nullptr) return pixmap;
    QStyleOption option;
    option.palette = QApplication::palette();
    return QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    // Tells a view the square that is really painted: a request for 24 by 16 gives 16 by 16.
    return {side, side};
  }

  // The caller owns the copy, which needs nothing but the function pointer.
  QIconEngine* clone() const override { return new StateIconEngine(drawing_); }
  QString key() const override { return QStringLiteral("t16-state-icon"); }

 private:
  Drawing drawing_;
};

}  // namespace

QIcon StateIconOf(sim::StateIcon icon) {
  // The table starts at the first icon's number: counting from 141, icon 143 has index 2, which is
  // DrawFlagReset.
  const int index = static_cast<int>(icon) - sim::kFirstStateIcon;
  // Numbers outside the table, on either side, give a null icon instead of a read past the array.
  if (index < 0 || index >= sim::kStateIconCount) return QIcon();
  // Made once: the lists ask for icons on every refresh, and an icon that
  // stays the same object tells a view that nothing changed.
  static const std::array<QIcon, sim::kStateIconCount> icons = [] {
    std::array<QIcon, sim::kStateIconCount> made;
    // The QIcon takes ownership of its engine, so nothing here deletes it.
    for (int i = 0; i < sim::kStateIconCount; ++i) made[i] = QIcon(new StateIconEngine(kDrawings[i]));
    return made;
  }();
  return icons[index];
}

}  // namespace t16::simui
