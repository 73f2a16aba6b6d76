#pragma once

// QB_THREAD_SANITIZER is defined when this file is compiled with ThreadSanitizer, by GCC
// (__SANITIZE_THREAD__) or by Clang (__has_feature).
#if defined(__SANITIZE_THREAD__)
#define QB_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QB_THREAD_SANITIZER 1
#endif
#endif
