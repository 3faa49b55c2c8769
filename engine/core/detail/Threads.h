#pragma once
// Whether the engine may start threads. A page built without them (no shared memory, so any host
// can serve it) has none: the stores' flushes and the remote services' exchanges run on the main
// thread there, between frames, instead of on threads of their own.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ENGINE_NO_THREADS 1
#else
#define ENGINE_NO_THREADS 0
#endif
