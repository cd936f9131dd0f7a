#pragma once

// Names the calling thread as gdb, `top -H` and /proc show it, so that whoever looks at a running
// program tells its threads apart. The system keeps 15 bytes of the name.

#include <pthread.h>

namespace platform {

inline void nameThisThread(const char* name)
{
    pthread_setname_np(pthread_self(), name);
}

} // namespace platform
