#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The parameters of one request in query order. A fresh list already holds the terminal's
// credentials, "client" and "pswd"; the sender appends the command's own parameters.
class TRESTParams {
public:
  TRESTParams();

  // Back to the two credential lines only.
  void Init();
  void AddPair(const QString& AName, const QString& AValue);

  int Count() const { return static_cast<int>(FLines.size()); }
  QString Names(int AIndex) const { return FLines.value(AIndex).first; }
  QString ValueFromIndex(int AIndex) const { return FLines.value(AIndex).second; }
  // First line of that name without regard to case; -1 when none.
  int IndexOfName(const QString& AName) const;
  // Value of the first line of that name; empty when none.
  QString Values(const QString& AName) const;
  const QList<QPair<QString, QString>>& Lines() const { return FLines; }

private:
  QList<QPair<QString, QString>> FLines;
};

// One row per checked command: the command and the parameters it must carry besides the
// credentials, in checking order.
struct TRequiredParamsRow {
  QString Command;
  QStringList Params;
};

const QList<TRequiredParamsRow>& RequiredParams();

// Whether the command records something on the server (a hand-out, a sale), so that sending
// it twice would do it twice. ACommand may carry its query.
bool ChangesServerState(const QString& ACommand);
