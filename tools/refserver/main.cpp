/*
 * Starts the canteen server: parses options, prepares the database with its schema, optional demo
 * data, terminal passwords and published files, then serves HTTP until the listener ends or SIGINT
 * or SIGTERM arrives. A failed start-up step exits with 1 and bad options with 2.
 */
#include "CanteenService.h"
#include "Database.h"
#include "DemoData.h"
#include "Faults.h"
#include "FileService.h"
#include "HttpFrontend.h"
#include "Options.h"
#include "Schema.h"
#include "ServerClock.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>
#include <thread>

using namespace refserver;

namespace {

void RegisterTerminals(TDatabase& ADb, const TServerOptions& AOptions) {
  // INSERT OR REPLACE lets the options overwrite a terminal's stored password on every start.
  for (const auto& [Code, Password] : AOptions.Terminals)
    ADb.Prepare("INSERT OR REPLACE INTO terminals (code, password) VALUES (?, ?)")
        .BindAll(Code, Password)
        .Run();
}

int Serve(const TServerOptions& AOptions) {
  TServerClock Clock;
  if (!AOptions.Clock.empty())
    Clock.Fix(*TServerClock::Parse(AOptions.Clock));

  TDatabase Db(AOptions.DbPath);
  Db.Exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
  CreateSchema(Db);
  // Demo data goes only into a database that holds no canteen yet, so a restart keeps existing
  // data.
  if (AOptions.Demo && DatabaseIsEmpty(Db))
    CreateDemoData(Db, Clock.Now(), std::cout);
  RegisterTerminals(Db, AOptions);
  for (const auto& [Folder, Path] : AOptions.Publish) {
    std::string Error;
    if (!PublishFile(Db, Folder, Path, AOptions.SignKey, Error)) {
      std::cerr << "zorbenu-refserver: " << Error << "\n";
      return 1;
    }
  }

  TFaults Faults;
  if (AOptions.DelayMs > 0)
    Faults.SetDelay(AOptions.DelayMs, -1);
  TCanteenService Canteen(Db, Clock);
  TFileService Files(Db);
  THttpFrontend Frontend(Canteen, Files, Faults, Clock, AOptions.ControlEnabled, AOptions.CertFile,
                         AOptions.KeyFile);
  if (!Frontend.Valid()) {
    std::cerr << "zorbenu-refserver: cannot use the certificate " << AOptions.CertFile
              << " with the key " << AOptions.KeyFile << "\n";
    return 1;
  }

  const int Port = Frontend.Bind(AOptions.Host, AOptions.Port);
  if (Port < 0) {
    std::cerr << "zorbenu-refserver: cannot listen on " << AOptions.Host << ":" << AOptions.Port
              << "\n";
    return 1;
  }
  std::cout << "listening on " << Port << std::endl;

  // SIGINT and SIGTERM are blocked in every thread and taken by this one, which can stop
  // the server safely (a signal handler could not).
  sigset_t Signals;
  sigemptyset(&Signals);
  sigaddset(&Signals, SIGINT);
  sigaddset(&Signals, SIGTERM);
  std::atomic<bool> Stopping = false;
  std::thread Watcher([&] {
    int Signal = 0;
    sigwait(&Signals, &Signal);
    Stopping = true;
    Faults.Shutdown();
    Frontend.Stop();
  });
  // Listen blocks until the frontend stops. When it ends without a signal, main sends SIGTERM to
  // the watcher, still waiting in sigwait; since the signal is blocked, sigwait takes it and the
  // thread can be joined.
  const bool Served = Frontend.Listen();
  if (!Stopping)
    pthread_kill(Watcher.native_handle(), SIGTERM);
  Watcher.join();
  return Served || Stopping ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
  TServerOptions Options;
  if (const auto Error = ParseOptions(argc, argv, Options)) {
    std::cerr << "zorbenu-refserver: " << *Error << "\n" << Usage();
    return 2;
  }
  if (Options.Help) {
    std::cout << Usage();
    return 0;
  }
  // Ignoring SIGPIPE makes a write to a closed connection fail with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t Signals;
  sigemptyset(&Signals);
  sigaddset(&Signals, SIGINT);
  sigaddset(&Signals, SIGTERM);
  // Blocked here, before any thread starts, so every later thread inherits the mask and only
  // sigwait in the watcher receives the two signals.
  pthread_sigmask(SIG_BLOCK, &Signals, nullptr);
  try {
    return Serve(Options);
  } catch (const std::exception& Error) {
    std::cerr << "zorbenu-refserver: " << Error.what() << "\n";
    return 1;
  }
}
