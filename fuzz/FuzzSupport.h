#pragma once

#include <QByteArray>
#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property is a finding: say which and stop, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                  \
  do {                                                                                         \
    if (!(condition)) {                                                                        \
      std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                                            \
    }                                                                                          \
  } while (false)

inline QByteArray FuzzBytes(const std::uint8_t* AData, std::size_t ASize) {
  return QByteArray(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
}

// Some Qt objects want an application object; one for the whole run.
inline void FuzzCoreApplication() {
  static int argc = 1;
  static char name[] = "zorbenu-fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}
