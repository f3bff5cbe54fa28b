// Linked into the test programs of the ThreadSanitizer build only.
//
// Debian's Qt is not built with the sanitizer, so the order its event queues
// give (a call or signal queued on one thread, run on another) is invisible
// to it, and every capture of a queued lambda looks like a race. The doors
// the program's code posts through (queued calls, signals, posted events,
// timers) release one sync point, and every delivery of an event acquires it
// before the receiver runs: what Qt's queue lock orders, the sanitizer sees
// ordered. Races that pass no event between the threads are still reported.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

namespace {

char eventOrder;

template <typename Function>
Function qtsOwn(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

bool beforeDelivery(void**) {
  __tsan_acquire(&eventOrder);
  return false;  // the event goes on to its receiver
}

const bool registered = [] {
  return QInternal::registerCallback(QInternal::EventNotifyCallback, beforeDelivery);
}();

}  // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
  using Own = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
  static const auto own = qtsOwn<Own>(
      "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
      "ConnectionTypeEPv");
  __tsan_release(&eventOrder);
  return own(object, slot, type, ret);
}

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex,
                           void** argv) {
  using Own = void (*)(QObject*, const QMetaObject*, int, void**);
  static const auto own = qtsOwn<Own>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
  __tsan_release(&eventOrder);
  own(sender, meta, localSignalIndex, argv);
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority) {
  using Own = void (*)(QObject*, QEvent*, int);
  static const auto own = qtsOwn<Own>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
  __tsan_release(&eventOrder);
  own(receiver, event, priority);
}

void QTimer::singleShotImpl(int msec, Qt::TimerType timerType, const QObject* receiver,
                            QtPrivate::QSlotObjectBase* slot) {
  using Own = void (*)(int, Qt::TimerType, const QObject*, QtPrivate::QSlotObjectBase*);
  static const auto own = qtsOwn<Own>(
      "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE");
  __tsan_release(&eventOrder);
  own(msec, timerType, receiver, slot);
}
