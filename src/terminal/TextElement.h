#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

// A plain text element: its font, colour and alignment are its own and no visual style
// reaches it, so what it measures is exactly what it draws. It never takes touches.
class TTextElement : public QWidget {
  Q_OBJECT
public:
  explicit TTextElement(QWidget* AParent = nullptr);

  QString Text() const { return FText; }
  void SetText(const QString& AText);
  QFont TextFont() const { return FFont; }
  void SetTextFont(const QFont& AFont);
  QColor Color() const { return FColor; }
  void SetColor(QColor AColor);
  // Qt::Alignment flags for the text inside the element.
  void SetTextAlignment(Qt::Alignment AAlignment);
  void SetWordWrap(bool AWordWrap);
  // Cut a text that does not fit with an ellipsis (only without word wrap).
  void SetElide(bool AElide);

  // The size the text needs on one line (or wrapped to the current width).
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QString FText = QStringLiteral(" ");
  QFont FFont;
  QColor FColor = Qt::black;
  Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
  bool FWordWrap = false;
  bool FElide = false;
};
