# Compiler and linker flags that every target of this project shares, as one interface target.
include_guard(GLOBAL)

add_library(ptiolite_build_flags INTERFACE)
target_compile_options(ptiolite_build_flags INTERFACE -Wall -Wextra)
if(PTIOLITE_WARNINGS_AS_ERRORS)
  target_compile_options(ptiolite_build_flags INTERFACE -Werror)
endif()

if(PTIOLITE_SANITIZE)
  target_compile_options(ptiolite_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(ptiolite_build_flags INTERFACE -fsanitize=address,undefined)
endif()

if(PTIOLITE_SANITIZE_THREAD)
  target_compile_options(ptiolite_build_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(ptiolite_build_flags INTERFACE -fsanitize=thread)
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
