#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;

// The pictures every window takes by index. The artwork is drawn rather than loaded, so it
// stays sharp at any size a window asks for and cannot go missing from an installation.
class TImageList {
public:
  // Holds nothing itself; user-provided so a const instance needs no initializer.
  TImageList() {}

  // Indexes run from 0 to Count() - 1; only some of them hold a picture.
  int Count() const;
  bool HasImage(int AIndex) const;
  // Empty name and size for an index without a picture.
  QString Name(int AIndex) const;
  QSize Size(int AIndex) const;
  // -1 when no entry has that name.
  int IndexOf(const QString& AName) const;

  // The picture at its own size, or at ASize (kept in proportion and centred). A null
  // pixmap for an index without a picture.
  QPixmap Image(int AIndex, QSize ASize = {}) const;
  // An icon that draws the picture at whatever size a button asks for; null when empty.
  QIcon Icon(int AIndex) const;
  // Draws the picture into ARect (kept in proportion, centred); false when there is none.
  bool Draw(int AIndex, QPainter& APainter, const QRectF& ARect) const;
};

// The data module: holds the shared image list. While one exists, the program-wide pointer
// Data points at it; it clears the pointer again when it goes away.
class TData : public QObject {
  Q_OBJECT
public:
  explicit TData(QObject* AParent = nullptr);
  ~TData() override;

  QPixmap Image(int AIndex, QSize ASize = {}) const { return ImageList.Image(AIndex, ASize); }
  QIcon Icon(int AIndex) const { return ImageList.Icon(AIndex); }

  const TImageList ImageList;
};

extern TData* Data;
