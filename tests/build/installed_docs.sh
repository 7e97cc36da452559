#!/bin/sh
# The documentation as installed from this build into a staging directory:
# every relative link of an installed Markdown file, the README's above all,
# leads to an installed file, and a link's #anchor to a heading there; the
# manual pages are gzipped copies of docs/man; the changelog's newest entry
# is for the version the installed programs print; the copyright file is in
# the machine-readable format.
#   installed_docs.sh <cmake> <build dir of the tools> <source dir> <version>
set -eu
cmake=$1
tools_build=$2
source_dir=$3
version=$4

. "$(dirname "$0")/staging.sh"
doc=$stage/share/doc/tabforge-tools
man1=$stage/share/man/man1
test -f "$doc/README.md" || fail "no README.md in $doc"

# The anchors of a file's headings, as Markdown renderers make them: lower
# case, punctuation dropped, spaces as hyphens.
anchors() {
  sed -n 's/^#\{1,6\}[[:space:]]\{1,\}//p' "$1" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

checked=0
for md in "$doc"/*.md; do
  dir=$(dirname "$md")
  grep -o '\]([^)]*)' "$md" | sed 's/^](//; s/)$//' >"$work/links" || true
  while IFS= read -r link; do
    case $link in *://*|mailto:*) continue ;; esac
    path=${link%%#*}
    if [ -z "$path" ]; then target=$md; else target=$dir/$path; fi
    [ -f "$target" ] || fail "${md#"$stage"/}: the link to $link leads to no installed file"
    case $link in
      *'#'*)
        anchor=${link#*#}
        anchors "$target" | grep -qxF "$anchor" ||
          fail "${md#"$stage"/}: the link to $link names no heading of ${target#"$stage"/}" ;;
    esac
    [ "$md" != "$doc/README.md" ] || checked=$((checked + 1))
  done <"$work/links"
done
[ "$checked" -gt 0 ] || fail "found no link in the installed README"

for page in "$source_dir"/docs/man/*.1; do
  name=$(basename "$page")
  [ ! -e "$man1/$name" ] || fail "$name is installed uncompressed"
  gzip -t "$man1/$name.gz" 2>/dev/null || fail "$name.gz is not a whole gzip file"
  gzip -dc "$man1/$name.gz" | cmp -s - "$page" || fail "$name.gz is not docs/man/$name"
done

gzip -dc "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz is not a gzip file"
head -n 1 "$work/changelog" | grep -q "^tabforge-tools ($version) " ||
  fail "the changelog's newest entry is not for $version: $(head -n 1 "$work/changelog")"
for program in tabforge callmend; do
  "$stage/bin/$program" --version | grep -q "^Version $version" ||
    fail "installed $program --version does not print version $version"
done

head -n 1 "$doc/copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "the copyright file is not in the machine-readable format"
