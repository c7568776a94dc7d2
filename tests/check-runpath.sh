#!/bin/sh
# Fails when a program or library built in the given tree carries a run
# path (RUNPATH or RPATH) with an empty entry: the loader takes an empty
# entry for the current folder, so a library lying there would be loaded
# instead of the system's.
set -eu
tree="$1"
entries=$(mktemp)
trap 'rm -f "$entries"' EXIT
checked=0
bad=0
for file in $(find "$tree" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) \
                   -not -path '*/CMakeFiles/*'); do
    # ELF files only: scripts and data that happen to be executable are skipped.
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    # One line per run path; the loader splits it at ':' and takes an empty
    # entry (an empty run path included) for the current folder.
    readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p' > "$entries"
    while IFS= read -r path; do
        case ":$path:" in
        *::*)
            echo "$file: run path with an empty entry: [$path]"
            bad=1 ;;
        esac
    done < "$entries"
done
if [ "$checked" -eq 0 ]; then
    echo "no program or library found under $tree"
    exit 1
fi
echo "$checked programs and libraries checked"
exit "$bad"
