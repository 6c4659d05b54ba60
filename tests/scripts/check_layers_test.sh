#!/bin/sh
# The layer check over small planted trees: each case is one file placed in a tree that holds
# only the real layer table, and the check must fail naming that file, line and include, or
# pass. Usage: check_layers_test.sh CHECKER TABLE
set -u
checker=$1
table=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0
n=0

# plant NAME PATH EXPECT CONTENT: EXPECT is "pass" or text the failure output must contain.
plant() {
  name=$1 path=$2 expect=$3 content=$4
  n=$((n + 1))
  tree=$work/$n
  mkdir -p "$tree/docs" "$tree/$(dirname "$path")"
  cp "$table" "$tree/docs/layers.md"
  printf '%s\n' "$content" >"$tree/$path"
  out=$(sh "$checker" --root "$tree" 2>&1)
  rc=$?
  judge "$name" "$expect" "$rc" "$out"
}

judge() {
  name=$1 expect=$2 rc=$3 out=$4
  if [ "$expect" = pass ]; then
    if [ "$rc" -ne 0 ]; then
      echo "FAIL $name: expected a pass, got rc $rc:"; echo "$out"; failed=1
    fi
  elif [ "$rc" -ne 1 ] || ! printf '%s\n' "$out" | grep -qF -- "$expect"; then
    echo "FAIL $name: expected rc 1 and '$expect', got rc $rc:"; echo "$out"; failed=1
  fi
}

# Layers: a file may use its own folder and the folders of its row.
plant "board uses the window" board/bad.cpp \
  'board/bad.cpp:2: includes "engine/platform/platform.h": board may not use engine/platform' \
  '#include "board/puzzle_piece.h"
#include "engine/platform/platform.h"'
plant "the engine's core reaches up" engine/core/bad.cpp \
  'engine/core/bad.cpp:1: includes "engine/scene/object.h": engine/core may not use engine/scene' \
  '#include "engine/scene/object.h"'
plant "the engine uses the game" engine/ui/bad.cpp \
  'engine/ui/bad.cpp:1: includes "gameplay/hints.h": engine/ui may not use gameplay' \
  '#include "gameplay/hints.h"'
plant "server fills a panel" server/bad.cpp \
  'server/bad.cpp:1: includes "engine/ui/image.h": server may not use engine/ui' \
  '#include "engine/ui/image.h"'
plant "the game runs a tool" app/bad.cpp \
  'app/bad.cpp:1: includes "tools/knob_art.h": app may not use tools' \
  '#include "tools/knob_art.h"'
plant "the reference server uses the engine" gameserver/bad.cpp \
  'gameserver/bad.cpp:1: includes "engine/core/log.h": gameserver may not use engine/core' \
  '#include "engine/core/log.h"'
plant "a folder without a row" newmodule/a.cpp \
  'no row of docs/layers.md holds this folder (newmodule/)' \
  '#include "engine/core/log.h"'
plant "allowed includes, spacing and neighbours" gameplay/ok.cpp pass \
  '#include "gameplay/hints.h"
#  include   "board/puzzle_piece.h"
#include "engine/ui/text.h"
#include "save_controller.h"
#include <nlohmann/json.hpp>'
plant "tests reach into what they test" tests/board/ok_test.cpp pass \
  '#include "engine/platform/platform.h"
#include "tests/support/knob_texture.h"'
# An exception row lets one include through; the real table may hold none, so this tree adds one.
n=$((n + 1))
tree=$work/$n
mkdir -p "$tree/docs" "$tree/engine/io"
cp "$table" "$tree/docs/layers.md"
printf '\n| file | includes | why |\n|---|---|---|\n| engine/io/fetch.h | engine/render/texture2d.h | planted |\n' \
  >>"$tree/docs/layers.md"
printf '#include "engine/render/texture2d.h"\n' >"$tree/engine/io/fetch.h"
out=$(sh "$checker" --root "$tree" 2>&1)
judge "an exception of the table" pass $? "$out"
printf '#include "engine/render/texture2d.h"\n' >"$tree/engine/io/other.h"
out=$(sh "$checker" --root "$tree" 2>&1)
judge "an exception covers its own file only" \
  'engine/io/other.h:1: includes "engine/render/texture2d.h": engine/io may not use engine/render' $? "$out"

# SDL headers: only in the named files.
plant "SDL in a game module" gameplay/bad.cpp \
  'gameplay/bad.cpp:2: includes <SDL.h>: SDL headers belong only in the files docs/layers.md names' \
  '#include "gameplay/hints.h"
#include <SDL.h>'
plant "SDL_ttf by its folder in a header" board/bad.h \
  'board/bad.h:1: includes <SDL2/SDL_ttf.h>' \
  '#include <SDL2/SDL_ttf.h>'
plant "SDL in an unnamed engine file" engine/ui/text.cpp \
  'engine/ui/text.cpp:1: includes "SDL_mixer.h"' \
  '#include "SDL_mixer.h"'
plant "SDL in a board test" tests/board/bad_test.cpp \
  'tests/board/bad_test.cpp:1: includes <SDL.h>' \
  '#include <SDL.h>'
plant "SDL in a named file" engine/audio/audio_clip.cpp pass \
  '#include <SDL.h>
#include <SDL_mixer.h>'

# SDL types in engine headers: code counts, comments and strings do not.
plant "a font header hands out the SDL_ttf font" engine/ui/font_library.h \
  'engine/ui/font_library.h:2: names the SDL type _TTF_Font' \
  'struct _TTF_Font;
static _TTF_Font* Open(int size);'
plant "an audio header with a mixer chunk" engine/audio/clip.h \
  'engine/audio/clip.h:1: names the SDL type Mix_Chunk' \
  'struct Mix_Chunk* chunk();'
plant "after a block comment ends" engine/render/bad.h \
  'engine/render/bad.h:3: names the SDL type SDL_Window' \
  '/* An SDL_Window is made
   by the platform (SDL_CreateWindow) */
void Attach(SDL_Window* w);'
plant "talking about SDL is fine" engine/ui/ok.h pass \
  '// Glyphs come from TTF_RenderGlyph32_Blended; SDL_Surface never leaves the .cpp.
/* Mix_Chunk and IMG_Load stay private */
const char* kDriver = "SDL_VIDEODRIVER";
int MY_SDL_COUNT = 0;'
plant "SDL types outside the engine are another rule" tests/engine/audio/ok.h pass \
  'int Playing(struct Mix_Chunk* c);'

# Compile commands: only the named files' folders may be built with SDL's include path.
commands() {
  name=$1 expect=$2 file=$3 flags=$4
  n=$((n + 1))
  tree=$work/$n
  mkdir -p "$tree/docs"
  cp "$table" "$tree/docs/layers.md"
  if [ -n "$file" ]; then
    cat >"$tree/cc.json" <<EOF
[
{
  "directory": "$tree/build",
  "command": "/usr/bin/c++ -DX=\\"1\\" -I$tree $flags -O2 -c $tree/$file",
  "file": "$tree/$file",
  "output": "x.o"
},
{
  "directory": "$tree/build",
  "command": "/usr/bin/c++ -isystem /usr/include/SDL2 -c $tree/engine/ui/font_library.cpp",
  "file": "$tree/engine/ui/font_library.cpp",
  "output": "y.o"
}
]
EOF
  else
    echo '[]' >"$tree/cc.json"
  fi
  out=$(sh "$checker" --root "$tree" --compile-commands "$tree/cc.json" 2>&1)
  judge "$name" "$expect" $? "$out"
}
commands "a game module sees SDL" \
  "board/a.cpp: is compiled with SDL's include path" board/a.cpp "-isystem /usr/include/SDL2"
commands "a game module sees SDL through -I" \
  "gameplay/b.cpp: is compiled with SDL's include path" gameplay/b.cpp "-I/usr/include/SDL2"
commands "the engine's SDL files see it" pass engine/ui/text_layout.cpp "-isystem /usr/include/SDL2"
commands "a game module without SDL" pass board/a.cpp "-I/usr/include/other"
commands "an empty database proves nothing" "holds no compile commands" "" ""

# The table itself must be there.
n=$((n + 1))
mkdir -p "$work/$n"
out=$(sh "$checker" --root "$work/$n" 2>&1)
[ $? -eq 2 ] || { echo "FAIL a tree without a table: $out"; failed=1; }

[ $failed -eq 0 ] && echo "check_layers: $n planted trees judged as expected"
exit $failed
