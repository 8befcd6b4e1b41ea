# The web page's program (the `web` preset): the web host and every module, linked by emcc into
# quillmere.js, which fetches quillmere.wasm and the packed assets quillmere.data (the fonts among
# them: the app's subsets, not the system's faces). They go to build-web/ itself, beside the page.
set(QUILL_WEB_OUT ${CMAKE_BINARY_DIR} CACHE PATH "Where the page's program goes (the preset: build-web/)")
file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/host/web/*.cpp)
add_executable(quillmere ${web_sources} ${CMAKE_SOURCE_DIR}/tools/web/compat/nolibs.c)
target_link_libraries(quillmere PRIVATE quill_host)
# emcc's JavaScript tools need Debian's acorn, which the machine's node (maybe another) may not find.
set_target_properties(quillmere PROPERTIES CXX_LINKER_LAUNCHER "${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs")
set_target_properties(quillmere PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILL_WEB_OUT})
# JavaScript library functions the page script calls, in a file: a '$' on the command line is
# escaped differently by each generator.
file(WRITE ${CMAKE_BINARY_DIR}/library_funcs.json "[\"$autoResumeAudioContext\",\"$dynCall\"]\n")
# The wasm is most of what the page downloads: -Os at the link too.
target_link_options(quillmere PRIVATE -Os -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sTOTAL_STACK=1048576 -sFORCE_FILESYSTEM=1
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library_funcs.json
  -sEXPORTED_FUNCTIONS=_main,_quill_web_back,_quill_web_microphone,_quill_web_locate,_quill_web_frame_ms,_quill_web_write_frame_files,_quill_web_record_finish,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,FS,addRunDependency,removeRunDependency
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets")
# A changed asset packs again.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET quillmere APPEND PROPERTY LINK_DEPENDS ${web_assets})
# EM_ASM's JavaScript names the call's arguments $0, $1...
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/host/web/WebMain.cpp PROPERTIES
  COMPILE_OPTIONS -Wno-dollar-in-identifier-extension)
