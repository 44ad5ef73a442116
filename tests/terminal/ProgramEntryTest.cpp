/*
 * Checks the terminal's entry point. RunTerminal, given a program file whose configuration is
 * absent, must hand exactly one message to its callback and return nonzero while Config, frmMain
 * and every new top-level window stay absent. ParseProgramOptions must set Windowed and KeepClock
 * only from their own switches.
 */
#include "terminal/ProgramEntry.h"
#include "core/Globals.h"
#include "terminal/MainForm.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Without its configuration file the program says so and ends before any window exists.
TEST(ProgramEntryTest, MissingConfigurationEndsWithTheMessage) {
  // The program file lies in an empty temporary folder, so no file exists beside it.
  QTemporaryDir dir;
  TProgramOptions options;
  options.ProgramFile = dir.filePath(QStringLiteral("Zorbenu"));
  QStringList shown;
  const int windowsBefore = QApplication::topLevelWidgets().size();
  const int result = RunTerminal(options, [&](const QString& AText) {
    shown.append(AText);
    EXPECT_EQ(frmMain, nullptr);
  });
  EXPECT_NE(result, 0);
  EXPECT_EQ(shown, QStringList({QStringLiteral("Konfiguračný súbor nebol nájdený.")}));
  EXPECT_EQ(Config, nullptr);
  EXPECT_EQ(frmMain, nullptr);
  EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
}

TEST(ProgramEntryTest, CommandLineOptions) {
  EXPECT_TRUE(ParseProgramOptions({"Zorbenu", "--windowed"}).Windowed);
  EXPECT_FALSE(ParseProgramOptions({"Zorbenu"}).Windowed);
  EXPECT_TRUE(ParseProgramOptions({"Zorbenu", "--keep-clock"}).KeepClock);
  EXPECT_FALSE(ParseProgramOptions({"Zorbenu", "--windowed"}).KeepClock);
}
