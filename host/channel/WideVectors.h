#pragma once

#if defined(__x86_64__)

// Whether this processor runs the 32-byte vector paths; asked once, at the first call.
inline bool hasWideVectors()
{
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

#endif
