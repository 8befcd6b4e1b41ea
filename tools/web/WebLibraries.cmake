# The web page's side of CMakeLists.txt (the `web` preset, Emscripten's toolchain): the libraries
# tools/web/deps.sh built for WebAssembly, under the names the desktop's packages give them, and
# the compiler rule that skips emcc's wrapper for each file.

# The libraries' folder: tools/web.sh passes it; a plain `cmake --preset web` builds it (once).
set(QUILL_WEB_DEPS "" CACHE PATH "The web libraries' folder that tools/web/deps.sh prints")
if(NOT QUILL_WEB_DEPS)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/tools/web/deps.sh
    OUTPUT_VARIABLE deps OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE depsResult)
  if(NOT depsResult EQUAL 0)
    message(FATAL_ERROR "tools/web/deps.sh did not build the web libraries")
  endif()
  set(QUILL_WEB_DEPS ${deps} CACHE PATH "The web libraries' folder that tools/web/deps.sh prints" FORCE)
endif()
if(NOT EXISTS ${QUILL_WEB_DEPS}/.complete)
  message(FATAL_ERROR "no web libraries in '${QUILL_WEB_DEPS}' (tools/web/deps.sh builds them)")
endif()

# Each file compiles with clang and emcc's own flags, read once here: emcc starts Python for
# every file it compiles, which doubled the build. emcc links.
find_program(QUILL_WEB_CLANG NAMES clang-14 clang REQUIRED)
find_program(QUILL_WEB_CLANGXX NAMES clang++-14 clang++ REQUIRED)
# With -fexceptions asked here too: without it emcc's flags say -fignore-exceptions, every catch of
# the app's is compiled away and a thrown error (a refused option) aborts the page.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -fexceptions --cflags
  OUTPUT_VARIABLE emflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(CMAKE_C_COMPILE_OBJECT "${QUILL_WEB_CLANG} ${emflags} <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
set(CMAKE_CXX_COMPILE_OBJECT "${QUILL_WEB_CLANGXX} ${emflags} <DEFINES> <INCLUDES> <FLAGS> -o <OBJECT> -c <SOURCE>")
add_compile_options(-fexceptions $<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>
  -Wno-unused-command-line-argument)
add_link_options(-fexceptions)
# A module's archive needs none of the modules it stands on to be built first (nothing is linked
# into an archive): every module's files compile at once, as the jobs allow.
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

# The toolchain's C++ library lacks a few C++20 pieces the engine uses (tools/web/compat stands
# in); the header-only libraries come from the machine, without the rest of /usr/include.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/sys)
file(CREATE_LINK /usr/include/CLI ${CMAKE_BINARY_DIR}/sys/CLI SYMBOLIC)
file(CREATE_LINK /usr/include/tweeny ${CMAKE_BINARY_DIR}/sys/tweeny SYMBOLIC)
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/tools/web/compat ${QUILL_WEB_DEPS}/include ${CMAKE_BINARY_DIR}/sys)

# whole_archive as wasm-ld spells it (CMake knows it for the desktop's linkers only).
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# quill_web_library(TARGET LIB... [INCLUDE DIRS...]): archives of the cache as imported targets.
function(quill_web_library target)
  cmake_parse_arguments(L "" "" "INCLUDE" ${ARGN})
  add_library(${target} INTERFACE IMPORTED)
  set(files)
  foreach(lib IN LISTS L_UNPARSED_ARGUMENTS)
    list(APPEND files ${QUILL_WEB_DEPS}/lib/lib${lib}.a)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${files}")
  foreach(dir IN LISTS L_INCLUDE)
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${QUILL_WEB_DEPS}/include/${dir})
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${QUILL_WEB_DEPS}/include/${dir})
  endforeach()
endfunction()
quill_web_library(PkgConfig::SDL2 SDL2 INCLUDE SDL2)
quill_web_library(PkgConfig::JSONCPP jsoncpp)
quill_web_library(quill_vorbisfile vorbisfile vorbis ogg)
quill_web_library(pugixml::pugixml pugixml)
quill_web_library(Freetype::Freetype freetype)
quill_web_library(PNG::PNG png)
quill_web_library(ZLIB::ZLIB z)
add_library(Threads::Threads INTERFACE IMPORTED) # one thread: the workers run on it (WorkerThreads.h)
