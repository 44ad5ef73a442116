#pragma once

#include "admin/DataModule.h"
#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "platform/SystemClockSetter.h"
#include "server/RESTSynchroModule.h"
#include "support/LoopbackServer.h"
#include "support/ModalHelper.h"
#include "terminal/MainForm.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

// One meal period as the test server lists it.
struct TServedMeal {
  QString Code;
  QDate Date;
  int Start = 0;
  int End = 0;
  bool Actual = false;
  bool Finished = false;
};

// Records what the terminal asks of the computer's clock instead of setting it.
class TFakeClockSetter : public TSystemClockSetter {
public:
  bool SetLocalTime(const QDateTime& ALocalTime) override {
    Requested.append(ALocalTime);
    return Accept;
  }
  QList<QDateTime> Requested;
  bool Accept = true;
};

// The main window against a canteen server on loopback, with the program's clock standing
// still at Monday 6 May 2024, 11:50:00 until a test moves it. Nothing starts by itself: the
// tests run the start-up and the clock ticks by calling the handlers.
class MainFormTest : public ::testing::Test {
protected:
  static TDateTime At(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond = 0);
  static const QDate Monday;

  MainFormTest();
  ~MainFormTest() override;

  // Creates and shows the window (ordinary window, 1024 x 768) and runs the start-up as the
  // 20 ms timer would.
  void Start();
  void CreateWindow();

  void SetCanteens(const QList<QPair<QString, QString>>& ACanteens);
  void SetMeals(const QList<TServedMeal>& AMeals);
  void SetServerTime(const QString& AText);
  // The commands the server received, in order ("info", "canteens", "meals.menu", ...).
  QStringList Commands() const;
  // The value of a query parameter of the last request with that command.
  QString LastParam(const QString& ACommand, const QString& AName) const;
  // Button number of the active meal button; 0 when none is active.
  int ActiveButtonNumber() const;

  QTemporaryDir FDir;
  TConfig FConfig;
  TLoopbackServer FServer;
  TManualClock FClock;
  TClockOverride FClockOverride;
  TFakeClockSetter FClockSetter;
  TSystemClockSetterOverride FClockSetterOverride;
  TData FData;
  TRESTSynchro FSynchro;
  TModalHelper FModals;
  std::unique_ptr<TfrmMain> FForm;

  // What the fixture's server answers to ACommand.
  QByteArray Answer(const QString& ACommand) const;

private:
  mutable std::mutex FLock;
  QList<QPair<QString, QString>> FCanteens;
  QList<TServedMeal> FMeals;
  QString FServerTime;
};
