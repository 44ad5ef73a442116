#pragma once

#include <QByteArray>
#include <QString>

// Checks the detached Ed25519 signature of an upgrade zip against the public key of
// Zorbenu.ini's UpgradeKey. The key is Base64 of either the 32 raw key bytes or the DER
// public key that "openssl pkey -pubout -outform DER" writes; the signature is the 64 raw
// bytes "openssl pkeyutl -sign -rawin" writes (Base64 of them is accepted too).
// False with AReason when the key is unusable or the signature does not verify.
bool VerifyUpgradeSignature(const QByteArray& AData, const QByteArray& ASignature,
                            const QString& AKeyBase64, QString& AReason);

// Whether AKeyBase64 holds a usable Ed25519 public key.
bool ValidUpgradeKey(const QString& AKeyBase64);
