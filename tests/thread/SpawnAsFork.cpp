// Linked into the test programs of the ThreadSanitizer build only.
//
// Qt starts a helper program (QProcess: ffmpeg, parec, pactl) with a
// vfork-like clone(CLONE_VM | CLONE_VFORK). ThreadSanitizer cannot follow a
// child that shares the parent's memory: the child's calls run through the
// sanitizer's interceptors on the parent's own state, which afterwards misses
// the parent's locks and reports races that are not there. Here such a clone
// becomes a plain fork-like one, which the sanitizer handles (the child only
// executes the program, so sharing nothing changes nothing for it).
#include <dlfcn.h>
#include <sched.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
  va_list rest;
  va_start(rest, arg);
  pid_t* parentTid = va_arg(rest, pid_t*);
  void* tls = va_arg(rest, void*);
  pid_t* childTid = va_arg(rest, pid_t*);
  va_end(rest);
  using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
  static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
  if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD))
    flags &= ~(CLONE_VM | CLONE_VFORK);
  return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
