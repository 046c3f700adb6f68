# Compiler and linker flags that every target of this project shares, as one interface target.
include_guard(GLOBAL)

add_library(ptiolite_build_flags INTERFACE)
target_compile_options(ptiolite_build_flags INTERFACE -Wall -Wextra)
if(PTIOLITE_WARNINGS_AS_ERRORS)
  target_compile_options(ptiolite_build_flags INTERFACE -Werror)
endif()

# The sanitizer a build carries, as the flag that a program needs to load its library: the tests
# that build hosts of their own against it pass the same flag.
set(PTIOLITE_SANITIZER_FLAG "")
if(PTIOLITE_SANITIZE)
  set(PTIOLITE_SANITIZER_FLAG -fsanitize=address,undefined)
  target_compile_options(ptiolite_build_flags INTERFACE
    ${PTIOLITE_SANITIZER_FLAG} -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(PTIOLITE_SANITIZE_THREAD)
  set(PTIOLITE_SANITIZER_FLAG -fsanitize=thread)
  target_compile_options(ptiolite_build_flags INTERFACE ${PTIOLITE_SANITIZER_FLAG}
    -fno-omit-frame-pointer)
endif()
if(PTIOLITE_SANITIZER_FLAG)
  target_link_options(ptiolite_build_flags INTERFACE ${PTIOLITE_SANITIZER_FLAG})
endif()

if(PTIOLITE_FUZZ_COVERAGE)
  # Line coverage of the library from replaying the fuzz corpora (scripts/fuzz.sh).
  target_compile_options(ptiolite_build_flags INTERFACE -fprofile-instr-generate -fcoverage-mapping)
  target_link_options(ptiolite_build_flags INTERFACE -fprofile-instr-generate)
elseif(PTIOLITE_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Coverage for libFuzzer in every object of the library; the fuzz programs add the driver.
  target_compile_options(ptiolite_build_flags INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(ptiolite_build_flags INTERFACE -fsanitize=address,undefined)
endif()

if(WIN32)
  # The Windows binaries carry libgcc, libstdc++ and winpthread inside, so that they need only
  # system DLLs.
  target_link_options(ptiolite_build_flags INTERFACE -static)
endif()
