#include "terminal/AllergensLegend.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "terminal/AlignLayout.h"
#include "terminal/LabelStyle.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>

namespace {
// A legend is a page or two; anything far larger is not one and is not loaded whole.
constexpr qint64 MaxLegendBytes = 4 * 1024 * 1024;

QString LegendFile() {
  return Config ? Config->AllergensFile() : QString();
}
} // namespace

TAllergensLegendForm::TAllergensLegendForm(QWidget* AParent, const QString& AHtml,
                                           const QString& ABaseFolder)
    : QWidget(AParent, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("AllergensLegend"));
  setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own gets none of the main window's background; the framed dark panel
  // matches the serving screen, and the legend itself reads black on white.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("TAllergensLegendForm { background-color: #1c262e; "
                               "border: 2px solid #4d6a80; }"));
  auto* layout = new TAlignLayout(this);

  auto* top = new QWidget(this);
  top->resize(top->width(), 60);
  layout->Add(top, TAlign::Top);
  auto* topLayout = new TAlignLayout(top);
  auto* close = new QPushButton(QStringLiteral(u"Zatvoriť"), top);
  close->setObjectName(QStringLiteral("btnLegendClose"));
  close->setFocusPolicy(Qt::NoFocus);
  close->resize(130, 50);
  topLayout->Add(close, TAlign::Right, {5, 5, 5, 5});
  auto* caption = new QLabel(QStringLiteral(u"Alergény"), top);
  SetTextStyle(caption, 20, true);
  topLayout->Add(caption, TAlign::Client, {10, 5, 5, 5});

  FViewer = new QTextBrowser(this);
  FViewer->setOpenLinks(false);
  FViewer->setOpenExternalLinks(false);
  // No links, no selection: the text is only read (and scrolled).
  FViewer->setTextInteractionFlags(Qt::NoTextInteraction);
  FViewer->setFocusPolicy(Qt::NoFocus);
  FViewer->setSearchPaths({ABaseFolder});
  FViewer->setHtml(AHtml);
  layout->Add(FViewer, TAlign::Client, {5, 0, 5, 5});

  FCloseTimer = new QTimer(this);
  FCloseTimer->setSingleShot(true);
  FCloseTimer->start(CloseAfterMs);
  connect(FCloseTimer, &QTimer::timeout, this, &QWidget::close);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  // Somebody reading and scrolling keeps it open.
  connect(FViewer->verticalScrollBar(), &QScrollBar::valueChanged, this,
          [this] { FCloseTimer->start(CloseAfterMs); });

  const QWidget* over = AParent ? AParent->window() : nullptr;
  const QRect area = over ? over->geometry() : QRect(0, 0, 1024, 768);
  const QSize size(area.width() * 4 / 5, area.height() * 4 / 5);
  setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

bool AllergensLegendAvailable() {
  return Config && Config->ShowAllergens() && QFileInfo(LegendFile()).isFile();
}

TAllergensLegendForm* ShowAllergensLegend(QWidget* AParent) {
  QWidget* owner = AParent ? AParent->window() : nullptr;
  if (owner)
    if (auto* open =
            owner->findChild<TAllergensLegendForm*>(QString(), Qt::FindDirectChildrenOnly)) {
      open->raise();
      return open;
    }
  const QString fileName = LegendFile();
  QFile file(fileName);
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || file.size() > MaxLegendBytes ||
      !file.open(QIODevice::ReadOnly))
    return nullptr;
  auto* form = new TAllergensLegendForm(owner, QString::fromUtf8(file.readAll()),
                                        QFileInfo(fileName).absolutePath());
  form->show();
  return form;
}

TAllergensLegendButton::TAllergensLegendButton(QWidget* ARow)
    : QPushButton(QStringLiteral(u"Alergény"), ARow) {
  setObjectName(QStringLiteral("btnAllergensLegend"));
  setFocusPolicy(Qt::NoFocus);
  setGeometry(5, 5, 135, 60);
  hide();
  ARow->installEventFilter(this);
  connect(this, &QPushButton::clicked, this, [this] { ShowAllergensLegend(this); });
}

bool TAllergensLegendButton::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Looked at each time the view appears: the administration screen may have switched the
  // display, and the legend file may have been put beside the program since.
  if (AWatched == parentWidget() && AEvent->type() == QEvent::Show)
    setVisible(AllergensLegendAvailable());
  return QPushButton::eventFilter(AWatched, AEvent);
}
