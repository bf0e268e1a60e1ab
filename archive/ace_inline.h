// Inlining hints for the codec's hot loops. A loop's helpers are inlined
// whole where the compiler would weigh them against the loop's size; a rare
// path is kept out of line, so that it takes no registers from the loop.
#pragma once

#if defined(__GNUC__)
#define ACE_ALWAYS_INLINE inline __attribute__((always_inline))
#define ACE_NOINLINE __attribute__((noinline))
#else
#define ACE_ALWAYS_INLINE inline
#define ACE_NOINLINE
#endif
