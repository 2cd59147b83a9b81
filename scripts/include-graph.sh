#!/usr/bin/env bash
# Prints the folder-to-folder includes of src/, one line per pair with the
# number of include lines behind it ("search -> board (23)"); src/main.cpp
# counts as the folder "main". With --check, also fails when an include
# points sideways or up in the layers below, listing the lines at fault.
#
#   main
#   shell
#   search   params        neither includes the other
#   book     bitbase       started by the shell; the search probes bitbases
#   eval
#   board
#   platform
#
# A folder may include only folders on lower rows, so the graph has no cycle.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
[ "${1:-}" = "--check" ] && check=1

rank_of() {
    case "$1" in
        main) echo 7 ;;
        shell) echo 6 ;;
        search | params) echo 5 ;;
        book | bitbase) echo 4 ;;
        eval) echo 3 ;;
        board) echo 2 ;;
        platform) echo 1 ;;
        *) echo 0 ;;
    esac
}

# "from to file:line" for every include of another folder.
edges=$(grep -rn --include='*.cpp' --include='*.h' '^#include "[a-z_]*/' src |
    sed -E 's|^src/([^:]*):([0-9]+):#include "([a-z_]+)/.*|\1 \3 src/\1:\2|' |
    awk '{ from = $1; if (from ~ /\//) sub(/\/.*/, "", from); else from = "main";
           if (from != $2) print from, $2, $3 }')

echo "$edges" | awk 'NF { n[$1 " -> " $2]++ } END { for (p in n) printf "%s (%d)\n", p, n[p] }' | sort

[ $check = 1 ] || exit 0
bad=0
while read -r from to where; do
    [ -n "$from" ] || continue
    rf=$(rank_of "$from") rt=$(rank_of "$to")
    if [ "$rf" = 0 ] || [ "$rt" = 0 ]; then
        echo "unknown folder: $where includes $to/ from $from/ (add it to scripts/include-graph.sh)"
        bad=1
    elif [ "$rt" -ge "$rf" ]; then
        echo "include against the layers: $where ($from -> $to)"
        bad=1
    fi
done <<<"$edges"
exit $bad
