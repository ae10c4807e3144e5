/*
 * Builds the icon for a command by preferring the desktop theme's picture and falling back on one
 * painted here. CommandIcon paints the fallback at two sizes through Drawing, which sets up a
 * scaled painter and lets Draw pick the routine for the id. The routines work in the same 24 by 24
 * grid and leave their pen, brush and font set on the painter, so each sets what it needs before
 * it draws. ThemeName decides whether the theme is asked at all.
 */
#include "app/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace t16 {

namespace {

// The side of the drawing grid in logical units; coordinates below are in this grid, whatever the
// pixmap's real size.
constexpr int kSize = 24;
const QColor kInk(60, 60, 70);
const QColor kPaper(255, 255, 255);
const QColor kAccent(40, 110, 190);
const QColor kGreen(30, 140, 60);
const QColor kRed(190, 40, 40);

// The outline skips the top right corner by 5 units, and the two lines drawn afterwards form the
// fold there. The paper brush is opaque, so a page hides what was painted under it.
void Page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - 5, r.top());
  path.lineTo(r.right(), r.top() + 5);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - 5, r.top()), QPointF(r.right() - 5, r.top() + 5));
  p.drawLine(QPointF(r.right() - 5, r.top() + 5), QPointF(r.right(), r.top() + 5));
}

// Lines start 8 units below the top, clear of the fold, and go down in steps of 3: for a page
// whose top is 2.5, three lines fall at 10.5, 13.5 and 16.5.
void TextLines(QPainter& p, QRectF r, int count) {
  p.setPen(QPen(kAccent, 1.2));
  for (int i = 0; i < count; ++i) {
    const qreal y = r.top() + 8 + i * 3;
    p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
  }
}

void DrawNew(QPainter& p) {
  Page(p, QRectF(5, 2.5, 14, 19));
  p.setPen(QPen(kGreen, 2));
  p.drawLine(QPointF(17, 15), QPointF(17, 22));
  p.drawLine(QPointF(13.5, 18.5), QPointF(20.5, 18.5));
}

void DrawOpen(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(235, 200, 110));
  p.drawRect(QRectF(2.5, 6.5, 17, 13));
  // The slanted front is painted after the back and covers its lower part, which makes the folder
  // look open.
  QPolygonF lid({QPointF(5, 10.5), QPointF(22, 10.5), QPointF(19.5, 19.5), QPointF(2.5, 19.5)});
  p.setBrush(QColor(250, 220, 140));
  p.drawPolygon(lid);
}

void DrawSave(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kAccent);
  p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 3.5, 11, 7));
  p.setBrush(QColor(220, 220, 225));
  p.drawRect(QRectF(7.5, 14, 9, 6.5));
}

void DrawCut(QPainter& p) {
  p.setPen(QPen(kInk, 1.5));
  // Without a brush the two ellipses below stay rings, so they read as the handles' holes.
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(8, 3), QPointF(15, 15));
  p.drawLine(QPointF(16, 3), QPointF(9, 15));
  p.setPen(QPen(kRed, 1.8));
  p.drawEllipse(QPointF(7.5, 18), 3, 3);
  p.drawEllipse(QPointF(16.5, 18), 3, 3);
}

void DrawCopy(QPainter& p) {
  Page(p, QRectF(3.5, 2.5, 11, 14));
  // The second page must come after the first: its fill covers the overlap and puts it in front.
  Page(p, QRectF(9.5, 7.5, 11, 14));
  TextLines(p, QRectF(9.5, 7.5, 11, 14), 3);
}

void DrawPaste(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(200, 150, 90));
  p.drawRoundedRect(QRectF(3.5, 4.5, 14, 17), 1.5, 1.5);
  p.setBrush(QColor(200, 200, 205));
  p.drawRect(QRectF(7.5, 2.5, 6, 4));
  Page(p, QRectF(10.5, 9.5, 10, 12));
}

void DrawPrint(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 2.5, 11, 8));
  p.setBrush(QColor(170, 170, 180));
  p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
  p.setBrush(kPaper);
  p.drawRect(QRectF(6.5, 14.5, 11, 7));
  p.setPen(QPen(kGreen, 1.5));
  p.drawPoint(QPointF(18.5, 12.5));
}

void DrawCompile(QPainter& p) {
  Page(p, QRectF(3.5, 2.5, 13, 18));
  TextLines(p, QRectF(3.5, 2.5, 13, 18), 3);
  p.setPen(QPen(kGreen, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(11, 16), QPointF(14.5, 20), QPointF(21.5, 11)}));
}

void DrawSimulate(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kGreen);
  p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(20, 12), QPointF(7, 20)}));
}

void DrawWriteToDevice(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(90, 90, 100));
  p.drawRect(QRectF(5.5, 13.5, 13, 8));
  // Four pins at x = 7.5, 10.5, 13.5 and 16.5, all within the body, which spans 5.5 to 18.5.
  for (int i = 0; i < 4; ++i) p.drawLine(QPointF(7.5 + i * 3, 21.5), QPointF(7.5 + i * 3, 23));
  p.setPen(QPen(kAccent, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(12, 2.5), QPointF(12, 10.5));
  p.drawPolyline(QPolygonF({QPointF(8, 7), QPointF(12, 11), QPointF(16, 7)}));
}

// The pixel size is counted in grid units, since the painter is already scaled: 14 here becomes 28
// real pixels at scale 2.
void BoldText(QPainter& p, QRectF r, int pixels, const QColor& colour, const QString& text) {
  QFont font = p.font();
  font.setPixelSize(pixels);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
}

void DrawBadge(QPainter& p, const QString& letter, const QColor& colour) {
  p.setPen(QPen(colour.darker(130), 1.2));
  p.setBrush(colour);
  p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
  BoldText(p, QRectF(2.5, 2.5, 19, 19), 14, kPaper, letter);
}

void DrawContextHelp(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(kPaper);
  p.drawPolygon(QPolygonF({QPointF(3, 2), QPointF(3, 17), QPointF(7, 13), QPointF(10, 19), QPointF(12, 18),
                           QPointF(9, 12), QPointF(14, 12)}));
  BoldText(p, QRectF(12, 6, 12, 16), 13, kAccent, QStringLiteral("?"));
}

void DrawApplication(QPainter& p) {
  p.setPen(QPen(QColor(30, 50, 90), 1.2));
  p.setBrush(QColor(50, 80, 140));
  p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
  BoldText(p, QRectF(1.5, 1.5, 21, 21), 10, kPaper, QStringLiteral("Т16"));
}

// There is no default case, so a compiler that checks enum switches can point out an id added
// without a drawing.
void Draw(QPainter& p, IconId id) {
  switch (id) {
    case IconId::New: DrawNew(p); break;
    case IconId::Open: DrawOpen(p); break;
    case IconId::Save: DrawSave(p); break;
    case IconId::Cut: DrawCut(p); break;
    case IconId::Copy: DrawCopy(p); break;
    case IconId::Paste: DrawPaste(p); break;
    case IconId::Print: DrawPrint(p); break;
    case IconId::Compile: DrawCompile(p); break;
    case IconId::Simulate: DrawSimulate(p); break;
    case IconId::WriteToDevice: DrawWriteToDevice(p); break;
    case IconId::About: DrawBadge(p, QStringLiteral("i"), kAccent); break;
    case IconId::ContextHelp: DrawContextHelp(p); break;
    case IconId::Application: DrawApplication(p); break;
  }
}

// At scale 2 the pixmap is 48 by 48 pixels, and the same grid coordinates give a sharper picture,
// not a stretched one.
QPixmap Drawing(IconId id, int scale) {
  QPixmap pixmap(kSize * scale, kSize * scale);
  // A new pixmap's contents are undefined until filled; transparency lets the toolbar show around
  // the shape.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(scale, scale);
  Draw(painter, id);
  return pixmap;
}

// Names follow the freedesktop icon naming scheme. Null means that CommandIcon uses the drawing
// without asking the theme.
const char* ThemeName(IconId id) {
  switch (id) {
    case IconId::New: return "document-new";
    case IconId::Open: return "document-open";
    case IconId::Save: return "document-save";
    case IconId::Cut: return "edit-cut";
    case IconId::Copy: return "edit-copy";
    case IconId::Paste: return "edit-paste";
    case IconId::Print: return "document-print";
    case IconId::About: return "help-about";
    case IconId::ContextHelp: return "help-contextual";
    default: return nullptr;  // our own commands have no theme icon
  }
}

}  // namespace

// Both sizes go into one QIcon, which picks the fitting one when shown. The drawing is made even
// when the theme has an icon, because fromTheme takes it as the fallback.
QIcon CommandIcon(IconId id) {
  QIcon drawn;
  drawn.addPixmap(Drawing(id, 1));
  drawn.addPixmap(Drawing(id, 2));
  const char* theme = ThemeName(id);
  return theme ? QIcon::fromTheme(QString::fromLatin1(theme), drawn) : drawn;
}

}  // namespace t16
