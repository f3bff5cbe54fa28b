// Qt Multimedia 6.4's PulseAudio engine disconnects and releases its context
// (at the process's end, and when the server goes away) without taking its
// threaded main loop's lock, while that loop's thread is still running. The
// two threads then free and scan the same I/O events and dispatch tables, and
// libpulse aborts now and then ("io_events_please_scan == 0" in
// cleanup_io_events, a dispatch table with no reference left, ...) after the
// program's work is done.
//
// The threaded main loop's rule is that every call from outside its thread
// holds its lock. These definitions stand in for libpulse's own
// pa_context_disconnect and pa_context_unref (the program's symbols come
// first for every library it loads) and take the lock of the loop the
// context runs on when the caller is not that loop's thread and holds none;
// the loop's lock is recursive, so a caller that holds it already is left as
// it was. Every other use goes straight to libpulse.
#include "PulseContextLock.h"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

extern "C" {
struct pa_context;
struct pa_mainloop_api;
struct pa_threaded_mainloop;
struct pa_proplist;
pa_threaded_mainloop* pa_threaded_mainloop_new();
void pa_context_disconnect(pa_context* context);
void pa_context_unref(pa_context* context);
}

namespace {

template <typename Function>
Function realFunction(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

struct Libpulse {
  using NewLoop = pa_threaded_mainloop* (*)();
  using LoopFunction = void (*)(pa_threaded_mainloop*);
  using LoopQuery = int (*)(pa_threaded_mainloop*);
  using LoopApi = pa_mainloop_api* (*)(pa_threaded_mainloop*);
  using NewContext = pa_context* (*)(pa_mainloop_api*, const char*);
  using NewContextWithProperties = pa_context* (*)(pa_mainloop_api*, const char*,
                                                   const pa_proplist*);
  using ContextFunction = void (*)(pa_context*);

  NewLoop newLoop = realFunction<NewLoop>("pa_threaded_mainloop_new");
  LoopFunction freeLoop = realFunction<LoopFunction>("pa_threaded_mainloop_free");
  LoopFunction lock = realFunction<LoopFunction>("pa_threaded_mainloop_lock");
  LoopFunction unlock = realFunction<LoopFunction>("pa_threaded_mainloop_unlock");
  LoopQuery inThread = realFunction<LoopQuery>("pa_threaded_mainloop_in_thread");
  LoopApi api = realFunction<LoopApi>("pa_threaded_mainloop_get_api");
  NewContext newContext = realFunction<NewContext>("pa_context_new");
  NewContextWithProperties newContextWithProperties =
      realFunction<NewContextWithProperties>("pa_context_new_with_proplist");
  ContextFunction disconnect = realFunction<ContextFunction>("pa_context_disconnect");
  ContextFunction unref = realFunction<ContextFunction>("pa_context_unref");
};

const Libpulse& libpulse() {
  static const Libpulse functions;
  return functions;
}

// The threaded loops alive, and which of them each context was made on.
struct Known {
  std::mutex mutex;
  std::vector<pa_threaded_mainloop*> loops;
  std::vector<std::pair<pa_context*, pa_threaded_mainloop*>> contexts;
};

Known& known() {
  // Never destroyed: contexts are released during the static destruction.
  static Known* const table = new Known;
  return *table;
}

void remember(pa_context* context, pa_mainloop_api* api) {
  if (context == nullptr) return;
  Known& table = known();
  const std::lock_guard hold(table.mutex);
  pa_threaded_mainloop* loop = nullptr;
  for (pa_threaded_mainloop* candidate : table.loops)
    if (libpulse().api(candidate) == api) loop = candidate;
  // A context freed earlier may have had the same address.
  std::erase_if(table.contexts, [&](const auto& entry) { return entry.first == context; });
  if (loop != nullptr) table.contexts.emplace_back(context, loop);
}

pa_threaded_mainloop* loopOf(pa_context* context) {
  Known& table = known();
  const std::lock_guard hold(table.mutex);
  for (const auto& [known, loop] : table.contexts)
    if (known == context) return loop;
  return nullptr;
}

// Holds the loop's lock for a call from outside its thread.
class OutsideCall {
 public:
  explicit OutsideCall(pa_context* context) {
    pa_threaded_mainloop* loop = loopOf(context);
    if (loop != nullptr && libpulse().inThread(loop) == 0) {
      libpulse().lock(loop);
      locked_ = loop;
    }
  }
  ~OutsideCall() {
    if (locked_ != nullptr) libpulse().unlock(locked_);
  }
  OutsideCall(const OutsideCall&) = delete;
  OutsideCall& operator=(const OutsideCall&) = delete;

 private:
  pa_threaded_mainloop* locked_ = nullptr;
};

}  // namespace

namespace corvilen::preview {

bool pulseContextsLocked() {
  const Libpulse& functions = libpulse();
  const bool found = functions.newLoop && functions.freeLoop && functions.lock &&
                     functions.unlock && functions.inThread && functions.api &&
                     functions.newContext && functions.disconnect && functions.unref;
  // What a library's call of these names lands on.
  const auto seen = [](const char* name) { return dlsym(RTLD_DEFAULT, name); };
  return found &&
         seen("pa_context_disconnect") == reinterpret_cast<void*>(&::pa_context_disconnect) &&
         seen("pa_context_unref") == reinterpret_cast<void*>(&::pa_context_unref) &&
         seen("pa_threaded_mainloop_new") == reinterpret_cast<void*>(&::pa_threaded_mainloop_new);
}

}  // namespace corvilen::preview

extern "C" {

pa_threaded_mainloop* pa_threaded_mainloop_new() {
  pa_threaded_mainloop* loop = libpulse().newLoop();
  if (loop != nullptr) {
    Known& table = known();
    const std::lock_guard hold(table.mutex);
    table.loops.push_back(loop);
  }
  return loop;
}

void pa_threaded_mainloop_free(pa_threaded_mainloop* loop) {
  {
    Known& table = known();
    const std::lock_guard hold(table.mutex);
    std::erase(table.loops, loop);
    std::erase_if(table.contexts, [&](const auto& entry) { return entry.second == loop; });
  }
  libpulse().freeLoop(loop);
}

pa_context* pa_context_new(pa_mainloop_api* api, const char* name) {
  pa_context* context = libpulse().newContext(api, name);
  remember(context, api);
  return context;
}

pa_context* pa_context_new_with_proplist(pa_mainloop_api* api, const char* name,
                                         const pa_proplist* properties) {
  pa_context* context = libpulse().newContextWithProperties(api, name, properties);
  remember(context, api);
  return context;
}

void pa_context_disconnect(pa_context* context) {
  const OutsideCall call(context);
  libpulse().disconnect(context);
}

void pa_context_unref(pa_context* context) {
  const OutsideCall call(context);
  libpulse().unref(context);
}

}  // extern "C"
