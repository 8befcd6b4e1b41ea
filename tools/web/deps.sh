#!/usr/bin/env bash
# Builds the libraries the web build links (SDL2 with video, audio, events and timers only;
# FreeType with its TrueType modules; libpng; zlib; libogg and libvorbis with vorbisfile;
# pugixml; jsoncpp) for WebAssembly from Debian's source packages, into a cache folder
# outside the clone. The folder's name is a hash of the versions below, this script and the
# compiler, so a second run, or CI on the same machine, finds it and builds nothing.
#
#   bash tools/web/deps.sh            prints the folder (building it first when it is missing)
#
# Each library is compiled straight with clang and emscripten's own flags, files in parallel, and
# archived once: no configure step, no per-file compiler wrapper.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
CACHE="${QUILL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillmere-web}"
JOBS="${QUILL_WEB_JOBS:-$(nproc)}"

# Source package versions, pinned to the main archive's (a security update would move them).
PACKAGES=(
    libsdl2=2.26.5+dfsg-1
    freetype=2.12.1+dfsg-5+deb12u4
    libpng1.6=1.6.39-2+deb12u5
    zlib=1:1.2.13.dfsg-1
    pugixml=1.13-0.2
    libjsoncpp=1.9.5-4
    libogg=1.3.5-3
    libvorbis=1.3.7-1
)

say() { echo "web deps: $*" >&2; }

EMCC_VERSION="$(emcc --version | sed -n 1p)" # sed reads it all: no broken pipe
KEY="$( { printf '%s\n' "${PACKAGES[@]}" "$EMCC_VERSION"; cat "$HERE/deps.sh"; } | sha256sum | cut -c1-16)"
OUT="$CACHE/deps-$KEY"
if [ -f "$OUT/.complete" ]; then
    echo "$OUT"
    exit 0
fi

# Sources: one folder per package version, fetched once.
SRC="$CACHE/src"
mkdir -p "$SRC"
source_dir() { # PACKAGE=VERSION -> the unpacked folder
    local name="${1%%=*}" version="${1#*=}"
    version="${version#*:}"          # no epoch in folder names
    local upstream="${version%-*}"   # no Debian revision
    local dir="$SRC/$name-$upstream"
    echo "$dir"
}
missing=()
for p in "${PACKAGES[@]}"; do
    [ -d "$(source_dir "$p")" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    say "fetching sources: ${missing[*]}"
    (cd "$SRC" && apt-get source -q "${missing[@]}" >"$SRC/fetch.log" 2>&1) || {
        say "apt-get source failed (see $SRC/fetch.log); the deb-src lines are added by tools/web.sh's setup"
        exit 1
    }
fi
SDL="$SRC/libsdl2-2.26.5+dfsg"
FT="$SRC/freetype-2.12.1+dfsg"
PNGSRC="$SRC/libpng1.6-1.6.39"
ZSRC="$SRC/zlib-1.2.13.dfsg"
PUGI="$SRC/pugixml-1.13"
JSON="$SRC/libjsoncpp-1.9.5"
OGG="$SRC/libogg-1.3.5"
VORBIS="$SRC/libvorbis-1.3.7"

WORK="$CACHE/work-$KEY"
rm -rf "$WORK" "$OUT"
mkdir -p "$WORK" "$OUT/include/SDL2" "$OUT/lib"

read -r -a EMFLAGS <<<"$(emcc --cflags)"
CLANG="${QUILL_WEB_CLANG:-clang-14}"
COMMON=(-Os -DNDEBUG -w) # for size: the page downloads them

# compile LIB FLAGS... -- FILES...: every file to its own object, in parallel, then one archive.
compile() {
    local lib="$1"
    shift
    local flags=()
    while [ "$1" != "--" ]; do
        flags+=("$1")
        shift
    done
    shift
    local objdir="$WORK/$lib"
    mkdir -p "$objdir"
    printf '%s\n' "$@" | xargs -P "$JOBS" -I{} sh -c '
        f="$1"; shift
        o="$0/$(echo "$f" | sed "s|/|_|g").o"
        exec "$@" -c "$f" -o "$o"' "$objdir" {} "$CLANG" "${EMFLAGS[@]}" "${COMMON[@]}" "${flags[@]}"
    rm -f "$OUT/lib/lib$lib.a"
    emar rcs "$OUT/lib/lib$lib.a" "$objdir"/*.o
    say "$lib: $# files"
}

# zlib, file by file.
cp "$ZSRC"/zlib.h "$ZSRC"/zconf.h "$OUT/include/"
compile z -- "$ZSRC"/{adler32,compress,crc32,deflate,inffast,inflate,inftrees,trees,uncompr,zutil}.c

# libpng with its stock configuration.
cp "$PNGSRC/scripts/pnglibconf.h.prebuilt" "$OUT/include/pnglibconf.h"
cp "$PNGSRC"/png.h "$PNGSRC"/pngconf.h "$OUT/include/"
compile png -I"$OUT/include" -- "$PNGSRC"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c

# FreeType: the TrueType driver, its tables and the smooth rasteriser, nothing compressed.
mkdir -p "$WORK/ftconfig/freetype/config"
cat >"$WORK/ftconfig/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
MODULES
sed -e 's|^#define FT_CONFIG_OPTION_USE_LZW|/* no LZW */|' -e 's|^#define FT_CONFIG_OPTION_USE_ZLIB|/* no zlib */|' \
    -e 's|^#define FT_CONFIG_OPTION_MAC_FONTS|/* no Mac fonts */|' -e 's|^#define FT_CONFIG_OPTION_SVG|/* no SVG */|' \
    -e 's|^#define TT_CONFIG_OPTION_GX_VAR_SUPPORT|/* no variations */|' -e 's|^#define TT_CONFIG_OPTION_BDF|/* no BDF */|' \
    "$FT/include/freetype/config/ftoption.h" >"$WORK/ftconfig/freetype/config/ftoption.h"
cp -r "$FT/include/." "$OUT/include/"
cp "$WORK/ftconfig/freetype/config/"* "$OUT/include/freetype/config/"
compile freetype -DFT2_BUILD_LIBRARY -I"$OUT/include" -- \
    "$FT"/src/base/{ftsystem,ftinit,ftdebug,ftbase,ftbitmap,ftglyph,ftstroke,ftsynth,ftmm}.c \
    "$FT"/src/truetype/truetype.c "$FT"/src/sfnt/sfnt.c "$FT"/src/smooth/smooth.c "$FT"/src/psnames/psnames.c

# SDL2: the browser's video (a 2D canvas), Web Audio, events and timers; no threads, no GL, no
# joysticks, haptics, sensors or shared objects; no YUV formats and no run-length encoded
# surfaces (an acceleration only; the app uses neither), 46 KB less wasm.
cp "$SDL"/include/*.h "$OUT/include/SDL2/"
cat >"$OUT/include/SDL2/SDL_config.h" <<'CONFIG'
#ifndef SDL_config_h_
#define SDL_config_h_
#include "SDL_config_emscripten.h"
#undef SDL_AUDIO_DRIVER_DISK
#undef SDL_JOYSTICK_EMSCRIPTEN
#undef SDL_SENSOR_DUMMY
#undef SDL_LOADSO_DLOPEN
#undef SDL_VIDEO_RENDER_OGL_ES2
#undef SDL_VIDEO_OPENGL_ES2
#undef SDL_VIDEO_OPENGL_EGL
#undef SDL_POWER_EMSCRIPTEN
#define SDL_JOYSTICK_DISABLED 1
#define SDL_SENSOR_DISABLED 1
#define SDL_LOADSO_DISABLED 1
#define SDL_POWER_DISABLED 1
#define SDL_VIDEO_RENDER_SW 1
#endif
CONFIG
s="$SDL/src"
compile SDL2 -I"$OUT/include/SDL2" -I"$s" -DUSING_GENERATED_CONFIG_H -DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0 -- \
    "$s"/SDL.c "$s"/SDL_assert.c "$s"/SDL_dataqueue.c "$s"/SDL_error.c "$s"/SDL_guid.c "$s"/SDL_hints.c \
    "$s"/SDL_list.c "$s"/SDL_log.c "$s"/SDL_utils.c \
    "$s"/atomic/*.c "$s"/audio/*.c "$s"/audio/emscripten/*.c "$s"/audio/dummy/*.c "$s"/cpuinfo/*.c \
    "$s"/dynapi/*.c "$s"/events/*.c "$s"/file/*.c "$s"/filesystem/emscripten/*.c \
    "$s"/haptic/*.c "$s"/haptic/dummy/*.c "$s"/joystick/SDL_joystick.c "$s"/joystick/SDL_gamecontroller.c \
    "$s"/joystick/controller_type.c "$s"/joystick/dummy/*.c "$s"/sensor/*.c "$s"/sensor/dummy/*.c \
    "$s"/loadso/dummy/*.c "$s"/locale/*.c "$s"/locale/emscripten/*.c "$s"/misc/*.c "$s"/misc/emscripten/*.c \
    "$s"/power/*.c "$s"/render/*.c "$s"/render/software/*.c "$s"/stdlib/*.c "$s"/libm/*.c \
    "$s"/thread/*.c "$s"/thread/generic/*.c "$s"/timer/*.c "$s"/timer/unix/*.c \
    "$s"/video/*.c "$s"/video/emscripten/*.c "$s"/video/yuv2rgb/*.c

# libogg (its configure step only writes the integer types) and libvorbis's decoder with
# vorbisfile: the sounds are Ogg Vorbis.
mkdir -p "$OUT/include/ogg" "$OUT/include/vorbis"
cp "$OGG"/include/ogg/ogg.h "$OGG"/include/ogg/os_types.h "$OUT/include/ogg/"
cat >"$OUT/include/ogg/config_types.h" <<'TYPES'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
TYPES
compile ogg -I"$OUT/include" -- "$OGG"/src/{bitwise,framing}.c
cp "$VORBIS"/include/vorbis/codec.h "$VORBIS"/include/vorbis/vorbisfile.h "$OUT/include/vorbis/"
compile vorbis -I"$OUT/include" -I"$VORBIS/lib" -- \
    "$VORBIS"/lib/{analysis,bitrate,block,codebook,envelope,floor0,floor1,info,lookup,lpc,lsp,mapping0,mdct,psy,registry,res0,sharedbook,smallft,synthesis,window}.c
compile vorbisfile -I"$OUT/include" -I"$VORBIS/lib" -- "$VORBIS/lib/vorbisfile.c"

# pugixml and jsoncpp (C++, with exceptions as the app builds them).
cp "$PUGI"/src/pugixml.hpp "$PUGI"/src/pugiconfig.hpp "$OUT/include/"
compile pugixml -fexceptions -std=c++17 -- "$PUGI/src/pugixml.cpp"
mkdir -p "$OUT/include/json"
cp "$JSON"/include/json/*.h "$OUT/include/json/"
compile jsoncpp -fexceptions -std=c++17 -I"$OUT/include" -I"$JSON/src/lib_json" -- \
    "$JSON"/src/lib_json/{json_reader,json_value,json_writer}.cpp

printf '%s\n' "${PACKAGES[@]}" >"$OUT/VERSIONS"
touch "$OUT/.complete"
rm -rf "$WORK"
say "built into $OUT"
echo "$OUT"
