#pragma once

#include <QString>

// A self-signed certificate for 127.0.0.1 and localhost with its private key, made fresh for
// a test and written as PEM files into AFolder; a client trusts it by its certificate file.
class TTestCertificate {
public:
  // AName tells the files of two certificates in one folder apart.
  explicit TTestCertificate(const QString& AFolder,
                            const QString& AName = QStringLiteral("server"));

  bool Valid() const { return FValid; }
  QString CertificateFile() const { return FCertificateFile; }
  QString KeyFile() const { return FKeyFile; }

private:
  QString FCertificateFile;
  QString FKeyFile;
  bool FValid = false;
};
