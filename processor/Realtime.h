#pragma once

// Marks a function that must never block: no allocation, locks or system calls. Clang 20 and later
// check calls made inside it at run time under -fsanitize=realtime; other compilers see nothing.
#if defined(__clang__) && defined(__has_cpp_attribute)
 #if __has_cpp_attribute(clang::nonblocking)
  #define VELMOR_NONBLOCKING [[clang::nonblocking]]
 #endif
#endif

#ifndef VELMOR_NONBLOCKING
 #define VELMOR_NONBLOCKING
#endif
