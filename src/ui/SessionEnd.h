// The session ending under the window: SIGTERM, SIGHUP or SIGINT, the
// session manager's logout, the application told to quit. Each writes the
// recovery copy of unapplied changes at once.
#pragma once

namespace corvilen {

class MainWindow;

// Once, after the application and the window exist. A signal is taken
// through a self-pipe (the handler only writes a byte) and handled on the
// window's thread, where the copy is written before the program ends with
// 128 + the signal's number.
void watchSessionEnd(MainWindow& form);

}  // namespace corvilen
