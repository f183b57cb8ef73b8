#pragma once

// Which sanitizer, if any, this test program is built with. A sanitizer's allocator replaces
// glibc's and AddressSanitizer's quarantine keeps freed memory resident, so tests of the
// resident size or of the allocator's bounds step aside under them.
#if defined(__SANITIZE_ADDRESS__)
#define TRV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRV_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef TRV_ADDRESS_SANITIZER
#define TRV_ADDRESS_SANITIZER 0
#endif

#if TRV_ADDRESS_SANITIZER || defined(__SANITIZE_THREAD__)
#define TRV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TRV_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef TRV_SANITIZER_ALLOCATOR
#define TRV_SANITIZER_ALLOCATOR 0
#endif
