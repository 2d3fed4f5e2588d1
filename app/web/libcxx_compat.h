// libcxx_compat.h: the C++20 pieces the browser edition's C++ library
// (emscripten 3.1.6's libc++ 13) lacks and the native one has, given to
// every C++ file of the web build (-include, top CMakeLists.txt), so the
// sources stay those of the native build. Nothing here once libc++ has them.
#pragma once
#ifdef __cplusplus
#include <version>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <bit>
#include <type_traits>

namespace std {
// C++20 <bit>: the compiler's own bit cast, as libc++ 14 defines it.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
