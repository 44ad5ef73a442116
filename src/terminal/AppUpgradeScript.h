#pragma once

#include <QString>
#include <QStringList>

// The restart script of the self-upgrade: tells the screen, waits five seconds for the old
// program to end, starts AProgramFile with AArguments in the background and deletes itself.
// Every path and argument is quoted for the shell, so blanks and quotes in them stay whole.
QString AppUpgradeScriptText(const QString& AProgramFile, const QStringList& AArguments,
                             const QString& AScriptFile);

// The pause between unpacking and writing the script (1000 ms); tests set 0.
void SetAppUpgradePauseMs(int AMs);
