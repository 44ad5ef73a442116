#pragma once

#include <QString>

#include <stdexcept>

// The terminal's own error: raised for failures that are not part of normal use, carrying a
// message meant for the log ("Invalid configuration: '...'").
class EZorbenuError : public std::runtime_error {
public:
  explicit EZorbenuError(const QString& AMessage)
      : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
  const QString& Message() const { return FMessage; }

private:
  QString FMessage;
};
