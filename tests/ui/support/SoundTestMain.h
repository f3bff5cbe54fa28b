// The main of a test program that plays sound: QTEST_MAIN's, except that the
// process ends as soon as the results are written. Qt's PulseAudio backend
// tears its main loop down at the process's end, and libpulse now and then
// asserts there (pending I/O events in cleanup_io_events) after every test
// has passed. Leaks are still looked for under AddressSanitizer before the
// end.
#pragma once

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVILEN_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CORVILEN_LEAK_CHECK 1
#endif
#ifdef CORVILEN_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

namespace corvilen::sound_test {

[[noreturn]] inline void endNow(int result) {
  std::fflush(stdout);
  std::fflush(stderr);
#ifdef CORVILEN_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  std::_Exit(result);
}

}  // namespace corvilen::sound_test

#define CORVILEN_SOUND_TEST_MAIN(TestObject)          \
  int main(int argc, char** argv) {                   \
    QApplication app(argc, argv);                     \
    app.setAttribute(Qt::AA_Use96Dpi, true);          \
    TestObject tc;                                    \
    QTEST_SET_MAIN_SOURCE_PATH                        \
    const int result = QTest::qExec(&tc, argc, argv); \
    corvilen::sound_test::endNow(result);             \
  }
