#pragma once

#include <QPushButton>
#include <QWidget>

class QTextBrowser;
class QTimer;

// The canteen's allergen legend (the AllergensFile of the configuration, HTML) in a
// read-only viewer over the serving screen. Links in it lead nowhere: the terminal is no
// browser. It closes on its button or by itself after a while without use.
class TAllergensLegendForm : public QWidget {
  Q_OBJECT
public:
  static constexpr int CloseAfterMs = 60000;

  TAllergensLegendForm(QWidget* AParent, const QString& AHtml, const QString& ABaseFolder);
  QTextBrowser* Viewer() const { return FViewer; }

private:
  QTextBrowser* FViewer = nullptr;
  QTimer* FCloseTimer = nullptr;
};

// Opens the legend over AParent's window, or brings an open one to the front. Nothing
// happens (nullptr) when the legend file does not exist or cannot be read.
TAllergensLegendForm* ShowAllergensLegend(QWidget* AParent);

// Whether the allergen display is on and the legend file is there to be shown.
bool AllergensLegendAvailable();

// The button of the free-food view that opens the legend (a tap on a dish selects it).
// It sits at the left end of the view's button row, in front of the cancel button's margin,
// and shows itself only while allergens are shown and the legend file exists.
class TAllergensLegendButton : public QPushButton {
  Q_OBJECT
public:
  explicit TAllergensLegendButton(QWidget* ARow);

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
};
