#pragma once
// Keys the engine knows by name. The app maps its platform's key codes onto these; replay files
// name them ("Space", "LeftArrow", "A").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// One list gives both the enumerators and their names, so the two cannot drift apart.
// clang-format off
#define ENGINE_KEY_CODES(X)                                                                       \
  X(None)                                                                                         \
  X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M)                                \
  X(N) X(O) X(P) X(Q) X(R) X(S) X(T) X(U) X(V) X(W) X(X) X(Y) X(Z)                                \
  X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4)                                               \
  X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8) X(Alpha9)                                               \
  X(Space) X(Return) X(Escape) X(Backspace) X(Tab) X(Delete) X(Insert)                            \
  X(Home) X(End) X(PageUp) X(PageDown)                                                            \
  X(LeftArrow) X(RightArrow) X(UpArrow) X(DownArrow)                                              \
  X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt)                \
  X(Minus) X(Equals) X(Comma) X(Period) X(Slash)                                                  \
  X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)
// clang-format on

enum class KeyCode : std::uint8_t {
#define ENGINE_KEY_ENUMERATOR(name) name,
  ENGINE_KEY_CODES(ENGINE_KEY_ENUMERATOR)
#undef ENGINE_KEY_ENUMERATOR
};

/// Number of key codes (None included); every KeyCode is below it.
inline constexpr std::size_t kKeyCodeCount = 0
#define ENGINE_KEY_COUNT(name) +1
    ENGINE_KEY_CODES(ENGINE_KEY_COUNT)
#undef ENGINE_KEY_COUNT
    ;

/// The key's name as files write it ("LeftArrow"); "None" for values outside the list.
std::string_view KeyName(KeyCode key);
/// The key with exactly this name (case-sensitive), or nothing.
std::optional<KeyCode> KeyFromName(std::string_view name);

}  // namespace engine
