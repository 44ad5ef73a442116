/*
 * Draws the program's pictures with QPainter instead of loading them, and serves them by fixed
 * index. A static table maps each index to a name, a nominal size and a draw function. Entry()
 * rejects indexes outside the table and slots without a function, and every TImageList query goes
 * through it. Draw() moves and scales the painter so each draw function can work in its own
 * nominal coordinates; Image() and the icon engine both end in Draw(). TData makes the first
 * instance built the program-wide Data pointer.
 */
#include "admin/DataModule.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <memory>

// Set by the first TData built and cleared only by that same instance's destructor.
TData* Data = nullptr;

namespace {
// The terminal runs on a dark style: light strokes, saturated accents.
const QColor Light(0xEE, 0xF3, 0xF8);
const QColor CardBlue(0x2F, 0x80, 0xD1);
const QColor ChipGold(0xF2, 0xC9, 0x4C);
const QColor Green(0x43, 0xC4, 0x63);
const QColor Red(0xE5, 0x48, 0x4D);
const QColor Amber(0xF2, 0xB2, 0x33);
const QColor Navy(0x1E, 0x23, 0x36);

// Round caps and joins keep line ends and corners soft at any scale the painter is given.
QPen Stroke(const QColor& AColor, qreal AWidth) {
  return QPen(AColor, AWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The diner's card: a blue body with a light outline and its gold chip. Leaves the painter
// without a pen.
void DrawCard(QPainter& p, qreal AOutline, const QRectF& ABody, qreal ABodyRadius,
              const QRectF& AChip, qreal AChipRadius) {
  p.setPen(Stroke(Light, AOutline));
  p.setBrush(CardBlue);
  p.drawRoundedRect(ABody, ABodyRadius, ABodyRadius);
  // The chip is filled without an outline, and the pen stays off, so a caller drawing more must
  // set its own pen.
  p.setPen(Qt::NoPen);
  p.setBrush(ChipGold);
  p.drawRoundedRect(AChip, AChipRadius, AChipRadius);
}

// Each picture is drawn in its own nominal coordinates; the caller scales the painter.
void DrawPresentCard(QPainter& p) {
  DrawCard(p, 2, QRectF(5, 13, 42, 29), 4, QRectF(11, 20, 9, 7), 1.5);
  p.setPen(Stroke(Light, 2));
  p.drawLine(QPointF(11, 35), QPointF(31, 35));
  // Radio waves leaving the card towards the reader.
  p.setBrush(Qt::NoBrush);
  p.setPen(Stroke(Light, 3));
  // All arcs share the centre (47, 27.5), the middle of the card's right edge (13 + 29 / 2 =
  // 27.5). Angles are in sixteenths of a degree, so each arc spans 100 degrees centred on the
  // rightward direction. The widest, radius 20, reaches x = 67, inside the 74-wide frame.
  for (const qreal radius : {8.0, 14.0, 20.0})
    p.drawArc(QRectF(47 - radius, 27.5 - radius, 2 * radius, 2 * radius), -50 * 16, 100 * 16);
}

void DrawExit(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.setPen(Stroke(Light, 2.5));
  p.drawRect(QRectF(5, 4, 26, 39));
  // The open door leaf, seen at an angle.
  p.setBrush(CardBlue);
  p.setPen(Stroke(Light, 2));
  // The leaf's lower inner corner (19, 46) lies below the frame's bottom edge (4 + 39 = 43), which
  // gives the leaf its angled look.
  p.drawPolygon(QPolygonF({QPointF(5, 4), QPointF(19, 9), QPointF(19, 46), QPointF(5, 43)}));
  p.setPen(Stroke(Amber, 4.5));
  p.drawLine(QPointF(24, 23.5), QPointF(43, 23.5));
  p.setPen(Qt::NoPen);
  p.setBrush(Amber);
  p.drawPolygon(QPolygonF({QPointF(41, 14), QPointF(52, 23.5), QPointF(41, 33)}));
}

void DrawCancelCard(QPainter& p) {
  DrawCard(p, 1.5, QRectF(2, 5, 24, 17), 3, QRectF(5, 9, 5, 4), 1);
  p.setPen(Stroke(Navy, 1.2));
  p.setBrush(Red);
  // The badge overlaps the card's lower right corner, which is at (26, 22), and reaches (31, 30),
  // so it stays inside the 32 x 32 frame.
  p.drawEllipse(QPointF(23, 22), 8, 8);
  p.setPen(Stroke(Light, 2.2));
  p.drawLine(QPointF(19.8, 18.8), QPointF(26.2, 25.2));
  p.drawLine(QPointF(26.2, 18.8), QPointF(19.8, 25.2));
}

void DrawOk(QPainter& p) {
  p.setBrush(Qt::NoBrush);
  p.setPen(Stroke(Green, 4.5));
  p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 24), QPointF(26, 9)}));
}

void DrawClose(QPainter& p) {
  p.setPen(Stroke(Red, 4.5));
  p.drawLine(QPointF(8, 8), QPointF(24, 24));
  p.drawLine(QPointF(24, 8), QPointF(8, 24));
}

// A traffic-sign style "limit exceeded": white disc, red ring, exclamation mark.
void DrawLimitExceeded(QPainter& p) {
  p.setPen(QPen(Red, 3.5));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(16, 16), 13, 13);
  p.setPen(Qt::NoPen);
  p.setBrush(Navy);
  // The bar is centred on x = 16: 14.25 + 3.5 / 2.
  p.drawRoundedRect(QRectF(14.25, 8, 3.5, 11), 1.5, 1.5);
  p.drawEllipse(QPointF(16, 23.2), 2.1, 2.1);
}

void DrawKeyboard(QPainter& p) {
  p.setPen(Stroke(Light, 1.8));
  p.setBrush(QColor(0x2A, 0x30, 0x42));
  p.drawRoundedRect(QRectF(2, 7, 28, 18), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(Light);
  for (int row = 0; row < 2; ++row)
    for (int key = 0; key < 6; ++key)
      p.drawRect(QRectF(5 + key * 4.2, 10.5 + row * 4.2, 2.6, 2.6));
  p.drawRect(QRectF(9, 19.4, 14, 2.6));
}

struct TImageEntry {
  const char* Name = nullptr;
  QSize Size;
  // A null Draw marks an empty slot.
  void (*Draw)(QPainter&) = nullptr;
};

// Indexes are fixed: windows refer to the pictures by number.
const std::array<TImageEntry, 21>& Entries() {
  // Built once, on first use. Slots left default have no draw function, so Count() is 21 while
  // only seven indexes hold a picture.
  static const std::array<TImageEntry, 21> entries = [] {
    std::array<TImageEntry, 21> table{};
    table[2] = {"prilozit_CARD_reverse", QSize(74, 55), DrawPresentCard};
    table[3] = {"exit", QSize(55, 47), DrawExit};
    table[14] = {"cancel_card", QSize(32, 32), DrawCancelCard};
    table[15] = {"ok", QSize(32, 32), DrawOk};
    table[16] = {"close", QSize(32, 32), DrawClose};
    table[18] = {"prekroceny_limit", QSize(32, 32), DrawLimitExceeded};
    table[20] = {"keyboard", QSize(32, 32), DrawKeyboard};
    return table;
  }();
  return entries;
}

// Null both for an index outside 0..20 and for an empty slot, so callers need only one check.
const TImageEntry* Entry(int AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int>(Entries().size()))
    return nullptr;
  const TImageEntry& entry = Entries()[static_cast<size_t>(AIndex)];
  return entry.Draw ? &entry : nullptr;
}

class TImageIconEngine : public QIconEngine {
public:
  explicit TImageIconEngine(int AIndex) : FIndex(AIndex) {}

  void paint(QPainter* APainter, const QRect& ARect, QIcon::Mode AMode, QIcon::State) override {
    // save() and restore() keep the reduced opacity of a disabled icon from leaking into the
    // caller's painter.
    APainter->save();
    if (AMode == QIcon::Disabled)
      APainter->setOpacity(0.4);
    // A temporary list is enough, because TImageList holds no state of its own.
    TImageList().Draw(FIndex, *APainter, ARect);
    APainter->restore();
  }

  QPixmap pixmap(const QSize& ASize, QIcon::Mode AMode, QIcon::State AState) override {
    QPixmap result(ASize);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    paint(&painter, QRect(QPoint(0, 0), ASize), AMode, AState);
    return result;
  }

  // The picture scales freely, so any requested size is accepted. Draw keeps the proportions, so
  // the picture may leave a transparent margin.
  QSize actualSize(const QSize& ASize, QIcon::Mode, QIcon::State) override { return ASize; }
  QIconEngine* clone() const override { return new TImageIconEngine(FIndex); }
  QString key() const override { return QStringLiteral("ZorbenuImageList"); }
  bool isNull() override { return Entry(FIndex) == nullptr; }

private:
  int FIndex;
};
} // namespace

int TImageList::Count() const {
  return static_cast<int>(Entries().size());
}

bool TImageList::HasImage(int AIndex) const {
  return Entry(AIndex) != nullptr;
}

QString TImageList::Name(int AIndex) const {
  const TImageEntry* entry = Entry(AIndex);
  return entry ? QString::fromLatin1(entry->Name) : QString();
}

QSize TImageList::Size(int AIndex) const {
  const TImageEntry* entry = Entry(AIndex);
  return entry ? entry->Size : QSize();
}

int TImageList::IndexOf(const QString& AName) const {
  // Linear search; the first matching index wins.
  for (int index = 0; index < Count(); ++index)
    if (HasImage(index) && Name(index) == AName)
      return index;
  return -1;
}

bool TImageList::Draw(int AIndex, QPainter& APainter, const QRectF& ARect) const {
  const TImageEntry* entry = Entry(AIndex);
  if (!entry || ARect.isEmpty())
    return false;
  // The smaller ratio keeps the proportions. Example: the 74 x 55 picture in a 37 x 37 rect gives
  // min(0.5, 0.67) = 0.5, so it is drawn 37 x 27.5 and centred vertically.
  const qreal scale =
      qMin(ARect.width() / entry->Size.width(), ARect.height() / entry->Size.height());
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing);
  // The order matters: move to the rect's centre, scale, then step back half the nominal size, so
  // the picture's own centre lands on the rect's centre.
  APainter.translate(ARect.center());
  APainter.scale(scale, scale);
  APainter.translate(-entry->Size.width() / 2.0, -entry->Size.height() / 2.0);
  entry->Draw(APainter);
  APainter.restore();
  return true;
}

QPixmap TImageList::Image(int AIndex, QSize ASize) const {
  const TImageEntry* entry = Entry(AIndex);
  if (!entry)
    return {};
  // An invalid or empty request falls back to the picture's nominal size.
  const QSize size = ASize.isValid() && !ASize.isEmpty() ? ASize : entry->Size;
  QPixmap result(size);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  Draw(AIndex, painter, QRectF(QPointF(0, 0), size));
  return result;
}

QIcon TImageList::Icon(int AIndex) const {
  if (!HasImage(AIndex))
    return {};
  // QIcon takes ownership of the engine. The engine keeps only the index and redraws at whatever
  // size it is asked for.
  return QIcon(new TImageIconEngine(AIndex));
}

TData::TData(QObject* AParent) : QObject(AParent) {
  setObjectName(QStringLiteral("Data"));
  // Only the first instance registers; later ones leave the pointer alone.
  if (!::Data)
    ::Data = this;
}

TData::~TData() {
  // Clears the pointer only if it still points here, so destroying a second instance leaves the
  // first one registered.
  if (::Data == this)
    ::Data = nullptr;
}
