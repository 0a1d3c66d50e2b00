#!/usr/bin/env bash
# The core's folders include downward only, so that each can be read and changed knowing only
# what lies under it:
#   model/                           includes nothing of the program's outside model/
#   files/, curves/, state/, decode/ include nothing from app/ or workspace/
#   everything but qt/               includes no Qt
# Usage: check_includes.sh <source root>
set -u
src="${1:?source root}/src"
status=0

offend() {  # $1: what is wrong, $2: the offending lines
    local lines="$2"
    if [ -n "$lines" ]; then
        echo "$1:"
        echo "$lines"
        status=1
    fi
}

offend "model/ includes from above it" "$(grep -rn '#include "' "$src/model" | grep -v '#include "model/')"
for d in files curves state decode; do
    offend "$d/ includes from app/ or workspace/" "$(grep -rnE '#include "(app|workspace)/' "$src/$d")"
done
offend "the core includes Qt" \
    "$(grep -rnE '#include <Q|#include <qt' "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/qt/")"
exit $status
