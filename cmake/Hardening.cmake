# The hardening flags Debian's dpkg-buildflags gives with hardening=+all:
# fortified libc calls (they need optimisation, so not in Debug builds),
# strong stack protector, format-string checks, a position-independent
# executable and a read-only relocation table bound at start-up.
# The sanitizer and fuzz builds leave them out: _FORTIFY_SOURCE hides faults
# from the address sanitizer. A WebAssembly build has no use for them (no
# ELF, no libc fortify) and its linker knows no -z.

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
# The core library is built position-independent only to go into that
# executable; nothing can interpose its functions, and saying so lets the
# compiler inline them as it would without -fPIC (a key's work took a
# quarter longer without it).
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fno-semantic-interposition KORVALEN_HAVE_NO_INTERPOSITION)
if(KORVALEN_HAVE_NO_INTERPOSITION)
  add_compile_options(-fno-semantic-interposition)
endif()

# Some compilers define _FORTIFY_SOURCE themselves; undefine it first so that
# the level is ours and no redefinition warning is given. Fortified in the
# configurations that optimise (the package test asks which these are).
set(KORVALEN_FORTIFIED_CONFIGS Release,RelWithDebInfo,MinSizeRel)
add_compile_options($<$<CONFIG:${KORVALEN_FORTIFIED_CONFIGS}>:-U_FORTIFY_SOURCE>
                    $<$<CONFIG:${KORVALEN_FORTIFIED_CONFIGS}>:-D_FORTIFY_SOURCE=2>
                    -fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)
